// CPU cost of the game's frames: each stage's recorded winning track played headless through the
// real start-up, physics and behaviours (no drawing). Reports the mean cost per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/world.h"
#include "engine/input/track_player.h"
#include "engine/platform/headless/headless_backend.h"
#include "engine/scene/content_library.h"
#include "engine/store/memory_store.h"
#include "game/game_components.h"

namespace {

void stageFrames(benchmark::State& state, const char* trackName) {
    std::string text;
    engine::PointerTrack track;
    std::string error;
    if (!engine::ContentLibrary::readFile(std::string(STROKEFALL_SOURCE_DIR "/tests/stages/") + trackName, text) ||
        !engine::PointerTrack::parse(text, track, error)) {
        state.SkipWithError("track missing or bad");
        return;
    }
    engine::ComponentRegistry registry;
    game::registerAllComponents(registry);
    engine::ContentLibrary content(STROKEFALL_SOURCE_DIR "/content", registry);
    long frames = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::MemoryStore store;
        store.setInt("check", 1);
        store.setInt("data_current_stage", track.stage);
        engine::World world;
        world.log().setEchoToStderr(false);
        world.application().contentDir = STROKEFALL_SOURCE_DIR "/content";
        world.setStore(&store);
        world.setSceneSource(&content);
        engine::HeadlessBackend backend;
        const std::string scene = "stage" + std::to_string(track.stage);
        backend.setTrack(track, [scene](const engine::World& w) { return w.sceneName() == scene; });
        world.setBackend(&backend);
        world.loadSceneNow("intro");
        while (!backend.trackStarted()) world.runFrame();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < track.frames; ++i) world.runFrame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        frames += track.frames;
    }
    state.counters["us_per_frame"] = frames ? seconds * 1e6 / double(frames) : 0.0;
}

BENCHMARK_CAPTURE(stageFrames, stage1, "stage1-win.json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stageFrames, stage2, "stage2-win.json")->Unit(benchmark::kMillisecond);

}  // namespace
