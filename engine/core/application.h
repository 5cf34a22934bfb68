#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace net {
class HttpClient;
}

/// Facts and services of the running application that the platform supplies.
struct Application {
    /// The application's version string (the build's project version).
    std::string version;
    /// Folder of the store, the log and other durable files; empty keeps everything in memory.
    std::string dataDir;
    /// Folder of the content (scenes, templates, settings).
    std::string contentDir;
    /// The operating system's description, as the platform reports it.
    std::string operatingSystem;
    /// Settings (publisher addresses, keys, launch options) from the settings files, nested keys
    /// flattened with dots ("consent.developers.0.endpoint").
    std::map<std::string, std::string> settings;
    /// The setting under KEY, or FALLBACK.
    std::string setting(const std::string& key, const std::string& fallback = "") const {
        auto it = settings.find(key);
        return it == settings.end() ? fallback : it->second;
    }
    /// Opens a web address outside the game; returns false when refused or it failed.
    std::function<bool(const std::string&)> openUrl;
    /// Asks the device for a short haptic pulse; empty where there is none.
    std::function<void()> hapticPulse;
    /// The network client (see engine/net/http_client.h); null where the game may not fetch.
    std::shared_ptr<net::HttpClient> http;
    /// Deep links (addresses the application was opened with or has been handed since), oldest
    /// first; the game's deep-link receiver takes them out.
    std::vector<std::string> deeplinks;
};

}  // namespace engine
