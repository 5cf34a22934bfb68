// The game's entry point: wires settings, the store, the content and a backend into one world,
// then plays in a window, runs headless, replays a track or dumps the store.
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>


#include "app/options.h"
#include "app/replay.h"
#include "app/url_opener.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/headless/headless_backend.h"
#include "engine/scene/content_check.h"
#include "engine/scene/content_library.h"
#include "engine/scene/settings_file.h"
#include "engine/store/data_dir_lock.h"
#include "engine/store/key_value_store.h"
#include "engine/store/sqlite_store.h"
#include "game/game_components.h"

#include "engine/platform/sdl2/sdl_backend.h"

namespace fs = std::filesystem;

namespace {

std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/strokefall";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/strokefall";
    return "strokefall-data";
}

std::string defaultContentDir(const char* argv0) {
    if (const char* env = std::getenv("STROKEFALL_CONTENT"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
    for (fs::path p : {exe.parent_path() / "content", exe.parent_path().parent_path() / "content"})
        if (fs::exists(p / "scenes", ec)) return p.string();
    return STROKEFALL_SOURCE_DIR "/content";
}

std::string operatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release;
}

// A second game on the same data folder stops with this status, having touched nothing.
constexpr int kExitAlreadyRunning = 3;

/// Prints every saved key. Reads the store as it is, while a game may be playing on it: takes
/// no lock, creates nothing and writes nothing (not even the log file).
int dumpStore(const std::string& dataDir) {
    engine::Log log;
    std::string error;
    auto store = engine::SqliteStore::openForReading(dataDir + "/progress.db", log, error);
    if (!store) {
        std::cerr << "strokefall: " << error << "\n";
        return 2;
    }
    store->forEach([](const std::string& key, engine::KeyValueStore::Type type, int i, const std::string& s) {
        if (type == engine::KeyValueStore::Type::Int) std::cout << key << "\tint\t" << i << "\n";
        else std::cout << key << "\tstring\t" << s << "\n";
    });
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    app::Options opt;
    std::string error;
    if (!app::parseOptions(argc, argv, opt, error)) {
        std::cerr << "strokefall: " << error << "\n" << app::usage();
        return 2;
    }
    if (opt.help) {
        std::cout << app::usage();
        return 0;
    }

    engine::PointerTrack track;
    if (!opt.replayFile.empty()) {
        std::string text;
        if (!engine::ContentLibrary::readFile(opt.replayFile, text)) {
            std::cerr << "strokefall: cannot read track " << opt.replayFile << "\n";
            return 2;
        }
        if (!engine::PointerTrack::parse(text, track, error)) {
            std::cerr << "strokefall: " << opt.replayFile << ": " << error << "\n";
            return 2;
        }
    }

    const std::string dataDir = opt.dataDir.empty() ? defaultDataDir() : opt.dataDir;
    if (opt.dumpStore) return dumpStore(dataDir);

    engine::World world;
    engine::Application& appInfo = world.application();
    appInfo.version = STROKEFALL_VERSION;
    appInfo.operatingSystem = operatingSystem();
    appInfo.dataDir = dataDir;
    appInfo.contentDir = opt.contentDir.empty() ? defaultContentDir(argv[0]) : opt.contentDir;
    appInfo.openUrl = [](const std::string& url) { return app::openUrl(url); };

    if (opt.checkContent) {
        engine::ComponentRegistry registry;
        game::registerAllComponents(registry);
        engine::ContentLibrary content(appInfo.contentDir, registry);
        world.log().setEchoToStderr(false);
        auto faults = engine::checkAllContent(world, content);
        for (auto& f : faults) std::cerr << f << "\n";
        std::cout << (faults.empty() ? "content: all files load\n" : "content: faults found\n");
        return faults.empty() ? 0 : 1;
    }

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        std::cerr << "strokefall: cannot create the data folder " << dataDir << ": " << ec.message() << "\n";
        return 2;
    }
    // Before anything in the folder is touched: the log, the store, the events.
    std::unique_ptr<engine::DataDirLock> dataLock;
    switch (engine::DataDirLock::acquire(dataDir, dataLock, error)) {
        case engine::DataDirLock::Result::Acquired:
            break;
        case engine::DataDirLock::Result::Held:
            std::cerr << "strokefall: the game is already running with the data folder " << dataDir
                      << (error.empty() ? "" : " (" + error + ")")
                      << "; close it first, or give this one another --data-dir\n";
            return kExitAlreadyRunning;
        case engine::DataDirLock::Result::Failed:
            std::cerr << "strokefall: " << error << "\n";
            return 2;
    }
    world.log().attachFile(dataDir + "/strokefall.log");
    if (!engine::readSettingsFile(appInfo.contentDir + "/settings.json", appInfo.settings, error) ||
        (!opt.configFile.empty() && !engine::readSettingsFile(opt.configFile, appInfo.settings, error))) {
        std::cerr << "strokefall: " << error << "\n";
        return 2;
    }

    auto store = engine::SqliteStore::open(dataDir + "/progress.db", world.log(), error);
    if (!store) {
        std::cerr << "strokefall: " << error << "\n";
        return 2;
    }
    world.setStore(store.get());

    engine::ComponentRegistry registry;
    game::registerAllComponents(registry);
    engine::ContentLibrary content(appInfo.contentDir, registry);
    world.setSceneSource(&content);

    engine::HeadlessBackend headless;
    std::unique_ptr<engine::SdlBackend> window;
    if (opt.headless) {
        world.setBackend(&headless);
    } else {
        window = std::make_unique<engine::SdlBackend>();
        engine::SdlWindowOptions wo;
        wo.width = opt.windowWidth;
        wo.height = opt.windowHeight;
        if (!window->open(wo, error)) {
            std::cerr << "strokefall: " << error << "\n";
            return 1;
        }
        window->setCaptureFrames(!opt.screenshotFile.empty());
        world.setBackend(window.get());
    }
    // The last frame drawn, when a screenshot was asked for.
    auto saveScreenshot = [&] {
        if (!window || opt.screenshotFile.empty() || window->saveScreenshot(opt.screenshotFile)) return true;
        std::cerr << "strokefall: could not write " << opt.screenshotFile << "\n";
        return false;
    };

    if (!opt.replayFile.empty()) {
        // A replay with a window shows the play; --frames cuts it short (for screenshots).
        if (opt.frames > 0 && opt.frames < track.frames) track.frames = opt.frames;
        const int status = app::runReplay(world, *store, track, window.get());
        return saveScreenshot() ? status : 1;
    }

    if (!world.loadSceneNow("intro")) {
        std::cerr << "strokefall: the entry scene could not be loaded (see the log)\n";
        return 1;
    }
    if (opt.frames >= 0) world.runFrames(opt.frames);
    else
        while (!world.quitRequested()) world.runFrame();
    const bool shot = saveScreenshot();
    world.shutdown();
    return shot ? 0 : 1;
}
