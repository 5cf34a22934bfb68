// A long session in one launch: every stage's winning track played in turn, the game moving on
// to the next stage by itself, round the whole loop several times, in one world with its
// SQLite store (as a player who keeps on playing). What the session holds must not grow with
// its length: scenes, templates, animations and caches are bounded by the content, not by the
// number of stages played.
//
// Counters:
//   heap_kb              heap in use after the first loop
//   growth_kb_per_loop   what each later loop added to it (about 0: nothing piles up)
//   frames_per_loop      frames one loop of the 27 stages took
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/core/world.h"
#include "engine/input/track_player.h"
#include "engine/platform/headless/headless_backend.h"
#include "engine/scene/content_library.h"
#include "engine/store/sqlite_store.h"
#include "game/game_components.h"
#include "game/services/start_route.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStages = 27;

double heapKb() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1024.0;
}

void session(benchmark::State& state) {
    const int loops = int(state.range(0));
    // One arena for every thread (set before any starts), so that the heap counted holds what
    // the workers read ahead too.
    mallopt(M_ARENA_MAX, 1);
    engine::ComponentRegistry registry;
    game::registerAllComponents(registry);
    std::vector<engine::PointerTrack> tracks(kStages + 1);
    for (int s = 1; s <= kStages; ++s) {
        std::string text, error;
        const std::string file = STROKEFALL_SOURCE_DIR "/tests/stages/stage" + std::to_string(s) + "-win.json";
        if (!engine::ContentLibrary::readFile(file, text) || !engine::PointerTrack::parse(text, tracks[s], error)) {
            state.SkipWithError(("track missing or bad: " + file).c_str());
            return;
        }
    }
    std::string dir = (fs::temp_directory_path() / "strokefall-session-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    double heapAfterFirst = 0.0, heapAfterLast = 0.0;
    long frames = 0;
    for (auto _ : state) {
        engine::ContentLibrary content(STROKEFALL_SOURCE_DIR "/content", registry);
        content.setPrepareAhead(true);
        engine::World world;
        world.log().setEchoToStderr(false);
        world.application().contentDir = STROKEFALL_SOURCE_DIR "/content";
        std::string error;
        auto store = engine::SqliteStore::open(dir + "/progress.db", world.log(), error);
        if (!store) {
            state.SkipWithError(error.c_str());
            break;
        }
        world.setStore(store.get());
        world.setSceneSource(&content);
        engine::HeadlessBackend backend;
        world.setBackend(&backend);
        world.system<engine::AnimationSystem>().library().readAhead();
        world.loadSceneNow("intro");
        game::enterLaunchStageDirectly(world);
        for (int loop = 0; loop < loops && !world.quitRequested(); ++loop) {
            for (int s = 1; s <= kStages; ++s) {
                const std::string scene = "stage" + std::to_string(s);
                const engine::PointerTrack& track = tracks[s];
                backend.setTrack(track, [scene](const engine::World& w) { return w.sceneName() == scene; });
                world.screen().width = track.screenWidth;
                world.screen().height = track.screenHeight;
                // Until the stage is entered and then left: its win moves the game on by itself.
                bool entered = false, left = false;
                for (long f = 0; f < 20000 && !left && !world.quitRequested(); ++f, ++frames) {
                    world.runFrame();
                    if (world.sceneName() == scene) entered = true;
                    else if (entered) left = true;
                }
                if (!left) {
                    state.SkipWithError(("the session stuck on " + scene + " in loop " + std::to_string(loop + 1)).c_str());
                    fs::remove_all(dir);
                    return;
                }
            }
            if (loop == 0) heapAfterFirst = heapKb();
            heapAfterLast = heapKb();
        }
    }
    fs::remove_all(dir);
    state.counters["heap_kb"] = heapAfterFirst;
    state.counters["growth_kb_per_loop"] = loops > 1 ? (heapAfterLast - heapAfterFirst) / double(loops - 1) : 0.0;
    state.counters["frames_per_loop"] = double(frames) / double(loops) / double(state.iterations());
}

BENCHMARK(session)->Arg(2)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
