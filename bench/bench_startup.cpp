// Headless start-up to the first physics step, as the game's entry point runs it: settings, the
// progress store (a first launch, in a temporary folder), the content, the entry scene, then
// frames until the simulation has stepped once. The route through the ad service and the consent
// scene waits on outside services, so it is left out as replays leave it out: the entry scene
// goes straight on to the launch stage. The process's own start (loading the program
// and its libraries) is not part of it. The floor it is measured against: a world that holds
// nothing but one falling box, stepped once.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/headless/headless_backend.h"
#include "engine/scene/content_library.h"
#include "engine/scene/settings_file.h"
#include "engine/store/sqlite_store.h"
#include "game/game_components.h"
#include "game/services/start_route.h"

namespace {

namespace fs = std::filesystem;

void toFirstPhysicsStep(benchmark::State& state) {
    std::string dir = (fs::temp_directory_path() / "strokefall-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string contentDir = STROKEFALL_SOURCE_DIR "/content";
    fs::create_directories(dir + "/data");
    long frames = 0;
    for (auto _ : state) {
        {
            engine::World world;
            world.log().setEchoToStderr(false);
            world.log().attachFile(dir + "/data/strokefall.log");
            world.application().dataDir = dir + "/data";
            world.application().contentDir = contentDir;
            std::string error;
            if (!engine::readSettingsFile(contentDir + "/settings.json", world.application().settings, error)) {
                state.SkipWithError(error.c_str());
                break;
            }
            auto store = engine::SqliteStore::open(dir + "/data/progress.db", world.log(), error);
            if (!store) {
                state.SkipWithError(error.c_str());
                break;
            }
            world.setStore(store.get());
            engine::ComponentRegistry registry;
            game::registerAllComponents(registry);
            engine::ContentLibrary content(contentDir, registry);
            world.setSceneSource(&content);
            engine::HeadlessBackend backend;
            world.setBackend(&backend);
            world.loadSceneNow("intro");
            game::enterLaunchStageDirectly(world);
            for (int i = 0; i < 600; ++i) {
                world.runFrame();
                ++frames;
                const auto* physics = world.findSystem<engine::PhysicsWorld>();
                if (physics && physics->stepCount() > 0) break;
            }
            state.PauseTiming();  // taking the world and the store down is not start-up
        }
        fs::remove_all(dir + "/data");
        fs::create_directories(dir + "/data");
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(toFirstPhysicsStep)->Unit(benchmark::kMillisecond);

void oneBoxWorld(benchmark::State& state) {
    for (auto _ : state) {
        {
            engine::World world;
            engine::Object& box = world.createObject("box");
            box.addComponent<engine::Rigidbody>();
            box.addComponent<engine::BoxCollider>();
            world.system<engine::PhysicsWorld>().fixedStep(0.02f);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(oneBoxWorld)->Unit(benchmark::kMillisecond);

}  // namespace
