// The game's entry point: wires settings, the store, the content and a backend into one world,
// then plays in a window, runs headless, replays a track or dumps the store.
#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>


#include "app/options.h"
#include "app/replay.h"
#include "app/url_opener.h"
#include "engine/anim/animation_system.h"
#include "engine/audio/audio_system.h"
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
#include "game/known_settings.h"
#include "game/stages/stage_scene_check.h"
#include "tools/commands.h"
#ifndef __EMSCRIPTEN__
#include "tools/editor/editor_app.h"
#include "tools/editor/replay_gif.h"
#endif

#ifdef __EMSCRIPTEN__
#include "engine/platform/web/fetch_http_client.h"
#include "engine/platform/web/web_backend.h"
#include "engine/platform/web/web_page.h"
#else
#include "engine/net/threaded_http_client.h"
#include "engine/platform/sdl2/sdl_backend.h"
#endif

namespace fs = std::filesystem;

namespace {

std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/strokefall";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/strokefall";
    return "strokefall-data";
}

/// A data folder of its own for a run that plays as a player but must leave the player's
/// progress alone; removed with everything in it when the run ends.
struct ScratchDataDir {
    std::string path;
    ScratchDataDir() = default;
    ScratchDataDir(const ScratchDataDir&) = delete;
    ScratchDataDir& operator=(const ScratchDataDir&) = delete;
    ~ScratchDataDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    bool make(std::string& error) {
        std::error_code ec;
        std::string name = (fs::temp_directory_path(ec) / "strokefall-replay-XXXXXX").string();
        if (ec || !mkdtemp(name.data())) {
            error = "cannot make a folder for the replay (" + (ec ? ec.message() : std::string(std::strerror(errno))) +
                    "); give it one with --data-dir";
            return false;
        }
        path = name;
        return true;
    }
};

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

/// Checks a settings file against the game's known settings, scene names against CONTENT.
void checkSettingsFile(const std::string& file, const engine::ContentLibrary& content, engine::SettingsReport& report) {
    std::string text;
    if (!engine::ContentLibrary::readFile(file, text)) return;  // reading reports it
    engine::checkSettings(text, file, game::knownSettings(),
                          [&](const std::string& scene) { return content.has(scene); }, report);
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

/// What one run owns. In the browser it outlives main: the page's animation frames go on running
/// the world after main has returned.
struct Session {
    std::unique_ptr<engine::DataDirLock> dataLock;  // held while the game runs
    engine::World world;
    engine::ComponentRegistry registry;
    std::unique_ptr<engine::ContentLibrary> content;
    std::unique_ptr<engine::SqliteStore> store;
    engine::HeadlessBackend headless;
#ifdef __EMSCRIPTEN__
    engine::WebBackend page;
#endif
};

}  // namespace

int main(int argc, char** argv) {
    app::Options opt;
    std::string error;
    if (!app::parseOptions(argc, argv, opt, error)) {
        std::cerr << "strokefall: " << error << "\n(strokefall --help lists the options)\n";
        return 2;
    }
    if (opt.help) {
        std::cout << app::usage();
        return 0;
    }
    if (opt.solveStage > 0 || !opt.assessStages.empty() || !opt.stageTableTracks.empty()) {
#ifdef __EMSCRIPTEN__
        // They play many worlds side by side on threads, which the browser build has not.
        std::cerr << "strokefall: --solve, --assess and --stage-table are desktop only\n";
        return 2;
#else
        tools::ToolOptions t;
        t.contentDir = opt.contentDir.empty() ? defaultContentDir(argv[0]) : opt.contentDir;
        t.outFile = opt.outFile;
        t.seconds = opt.seconds;
        t.threads = opt.threads;
        if (!opt.stageTableTracks.empty()) return tools::stageTableCommand(opt.stageTableTracks, t);
        return opt.solveStage > 0 ? tools::solveCommand(opt.solveStage, t) : tools::assessCommand(opt.assessStages, t);
#endif
    }

#ifndef __EMSCRIPTEN__
    if (!opt.editScene.empty()) {
        editor::EditorWindowOptions e;
        e.session.scene = opt.editScene;
        e.session.contentDir = opt.contentDir.empty() ? defaultContentDir(argv[0]) : opt.contentDir;
        e.session.dataDir = opt.dataDir.empty() ? defaultDataDir() : opt.dataDir;
        e.screenshot = opt.screenshotFile;
        e.frames = opt.frames;
        if (opt.windowWidth != 720 || opt.windowHeight != 1280) {
            e.width = opt.windowWidth;
            e.height = opt.windowHeight;
        }
        return editor::runEditor(e);
    }
    if (!opt.exportReplay.empty()) {
        editor::ExportOptions x;
        x.trackFile = opt.exportReplay;
        x.outFile = opt.outFile;
        x.contentDir = opt.contentDir.empty() ? defaultContentDir(argv[0]) : opt.contentDir;
        x.frames = opt.frames;
        return editor::exportReplay(x);
    }
#endif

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

    // A replay plays as a player resuming at the track's stage, and saves as one: without a
    // folder named for it, it plays in one of its own rather than in the player's.
    ScratchDataDir scratch;
    if (opt.dataDir.empty() && !opt.replayFile.empty() && !opt.dumpStore && !scratch.make(error)) {
        std::cerr << "strokefall: " << error << "\n";
        return 2;
    }
    const std::string dataDir = !opt.dataDir.empty() ? opt.dataDir : !scratch.path.empty() ? scratch.path : defaultDataDir();
    if (opt.dumpStore) return dumpStore(dataDir);

    auto session = std::make_unique<Session>();
    engine::World& world = session->world;
    engine::Application& appInfo = world.application();
    appInfo.version = STROKEFALL_VERSION;
    appInfo.operatingSystem = operatingSystem();
    appInfo.dataDir = dataDir;
    appInfo.contentDir = opt.contentDir.empty() ? defaultContentDir(argv[0]) : opt.contentDir;
    appInfo.openUrl = [](const std::string& url) { return app::openUrl(url); };
#ifdef __EMSCRIPTEN__
    appInfo.http = std::make_shared<engine::net::FetchHttpClient>();
#else
    appInfo.http = std::make_shared<engine::net::ThreadedHttpClient>("strokefall/" + appInfo.version);
#endif

    game::registerAllComponents(session->registry);
    session->content = std::make_unique<engine::ContentLibrary>(appInfo.contentDir, session->registry);
    engine::ContentLibrary& content = *session->content;
    const std::string shippedSettings = appInfo.contentDir + "/settings.json";

    if (opt.checkContent) {
        world.log().setEchoToStderr(false);
        auto faults = engine::checkAllContent(world, content);
        for (auto& f : game::checkStageScenes(world, content)) faults.push_back(f);
        // The shipped settings must be known to the game, each of the right kind.
        engine::SettingsReport report;
        checkSettingsFile(shippedSettings, content, report);
        for (auto& f : report.errors) faults.push_back(f);
        for (auto& f : report.warnings) faults.push_back(f);
        if (!report.warnings.empty()) faults.push_back("(the settings the game knows are listed in game/known_settings.cpp)");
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
    switch (engine::DataDirLock::acquire(dataDir, session->dataLock, error)) {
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
    // Where the player's things are, first; in a window the game's own diagnostics then stay in
    // the log file unless asked for.
    if (!scratch.path.empty())
        std::cerr << "Strokefall " << STROKEFALL_VERSION << ": the replay plays in a folder of its own, removed when it "
                  << "ends (--data-dir DIR keeps one)\n";
    else
        std::cerr << "Strokefall " << STROKEFALL_VERSION << ": progress is saved in " << dataDir
                  << "/progress.db\nThe log is kept in " << dataDir << "/strokefall.log\n";
    if (!opt.headless && !opt.verbose) world.log().setEchoToStderr(false);
    {
        engine::SettingsReport report;
        for (const std::string& file : {shippedSettings, opt.configFile}) {
            if (file.empty()) continue;
            if (!engine::readSettingsFile(file, appInfo.settings, error)) {
                std::cerr << "strokefall: " << error << "\n";
                return 2;
            }
            checkSettingsFile(file, content, report);
        }
        for (auto& w : report.warnings) {
            world.log().line("settings: warning: " + w);
            if (!world.log().echoesToStderr()) std::cerr << "settings: warning: " << w << "\n";
        }
        if (!report.errors.empty()) {
            for (auto& e : report.errors) std::cerr << "strokefall: " << e << "\n";
            return 2;
        }
    }

    auto& store = session->store;
    store = engine::SqliteStore::open(dataDir + "/progress.db", world.log(), error);
    if (!store) {
        std::cerr << "strokefall: " << error << "\n";
        return 2;
    }
    world.setStore(store.get());

    world.setSceneSource(&content);
    // The next stage is read and prepared on a worker while this one plays, and the clips and
    // controllers are read on a worker while the launch runs.
    content.setPrepareAhead(true);
    world.system<engine::AnimationSystem>().library().readAhead();
#ifndef __EMSCRIPTEN__
    // A designer editing scenes or templates by hand sees the change at the next stage load.
    content.setReloadChangedFiles(!opt.headless);
#endif

    engine::HeadlessBackend& headless = session->headless;
#ifdef __EMSCRIPTEN__
    // In a page the canvas is the window; under node every run is headless.
    if (!engine::web::inBrowser()) opt.headless = true;
    engine::WebBackend& page = session->page;
    std::unique_ptr<engine::Backend> window;  // pictures come from the page, not from a window
    if (opt.headless) {
        world.setBackend(&headless);
    } else {
        if (!page.open(world, error)) {
            engine::web::showPageMessage("Strokefall needs WebGL 2, which this browser does not offer.");
            std::cerr << "strokefall: " << error << "\n";
            return 1;
        }
        world.setBackend(&page);
        appInfo.operatingSystem = engine::web::browserDescription();
        store->setAfterCommit(engine::web::persistData);
    }
#else
    std::unique_ptr<engine::SdlBackend> window;
    if (opt.headless) {
        world.setBackend(&headless);
    } else {
        window = std::make_unique<engine::SdlBackend>();
        engine::SdlWindowOptions wo;
        wo.width = opt.windowWidth;
        wo.height = opt.windowHeight;
        // A player's window fits the monitor; a screenshot keeps its exact size, and is drawn
        // even where there is no display.
        wo.fitDisplay = wo.needsDisplay = opt.screenshotFile.empty();
        if (!window->open(wo, error)) {
            std::cerr << "strokefall: " << error << "\n";
            return 1;
        }
        window->setKeepLastFrame(!opt.screenshotFile.empty());
        world.setBackend(window.get());
    }
#endif
    // The last frame drawn, when a screenshot was asked for.
    auto saveScreenshot = [&] {
#ifndef __EMSCRIPTEN__
        if (!window || opt.screenshotFile.empty() || window->saveScreenshot(opt.screenshotFile)) return true;
        std::cerr << "strokefall: could not write " << opt.screenshotFile << "\n";
        return false;
#else
        return true;
#endif
    };

    game::runLaunchSteps(world);
    if (!opt.deeplink.empty()) appInfo.deeplinks.push_back(opt.deeplink);

    if (!opt.replayFile.empty()) {
        // A replay with a window shows the play; --frames cuts it short (for screenshots).
        if (opt.frames >= 0 && opt.frames < track.frames) track.frames = opt.frames;
        const int status = app::runReplay(world, *store, track, window.get(), opt.verbose);
        return saveScreenshot() ? status : 1;
    }

    if (!world.loadSceneNow("intro")) {
        std::cerr << "strokefall: the entry scene could not be loaded: " << world.sceneLoadError() << "\n";
        return 1;
    }
    // Sound in a window only: headless runs stay silent and reproducible.
    if (!opt.headless) world.system<engine::AudioSystem>().openDevice();
#ifdef __EMSCRIPTEN__
    if (opt.frames < 0 && !opt.headless) {
        page.run(world);
        (void)session.release();  // the page runs it from now on
        return 0;
    }
#endif
    // A scene that exists but cannot be built is broken content: say so and stop rather than
    // go on showing a scene that cannot lead on. A name that no scene has (one made from a
    // damaged saved stage, say) is only refused, and the scene on screen plays on.
    for (long frame = 0; (opt.frames < 0 || frame < opt.frames) && !world.quitRequested(); ++frame) {
        world.runFrame();
        if (!world.sceneLoadError().empty() && !world.sceneLoadFoundNoScene()) {
            world.shutdown();
            std::cerr << "strokefall: " << world.sceneLoadError() << " (the content is broken; see the log)\n";
            return 1;
        }
    }
    const bool shot = saveScreenshot();
    world.shutdown();
    return shot ? 0 : 1;
}
