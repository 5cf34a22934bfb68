#include "engine/scene/settings_file.h"

#include <nlohmann/json.hpp>

#include "engine/scene/content_library.h"
#include "engine/scene/json_limits.h"

namespace engine {

namespace {

using json = nlohmann::json;

bool flatten(const json& value, const std::string& key, const std::string& path,
             std::map<std::string, std::string>& out, std::string& error) {
    if (value.is_object()) {
        for (auto& [k, v] : value.items())
            if (!flatten(v, key.empty() ? k : key + "." + k, path + "." + k, out, error)) return false;
        return true;
    }
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (!flatten(value[i], key + "." + std::to_string(i), path + "[" + std::to_string(i) + "]", out, error))
                return false;
        return true;
    }
    if (value.is_null()) {
        error = path + ": a setting cannot be null";
        return false;
    }
    out[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return true;
}

}  // namespace

bool parseSettings(const std::string& text, const std::string& name, std::map<std::string, std::string>& out,
                   std::string& error) {
    auto doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = name + ": expected a JSON object of settings";
        return false;
    }
    if (std::string why; !checkJsonNesting(doc, why)) {
        error = name + ": " + why;
        return false;
    }
    // Flattened into a copy first, so a faulty file changes nothing.
    std::map<std::string, std::string> read;
    std::string fault;
    if (!flatten(doc, "", "$", read, fault)) {
        error = name + ": " + fault;
        return false;
    }
    for (auto& [k, v] : read) out[k] = v;
    return true;
}

bool readSettingsFile(const std::string& path, std::map<std::string, std::string>& out, std::string& error) {
    std::string text;
    if (!ContentLibrary::readFile(path, text)) {
        error = path + ": cannot be read";
        return false;
    }
    return parseSettings(text, path, out, error);
}

}  // namespace engine
