// CPU cost of the game's frames: each stage's recorded winning track played headless through the
// real start-up, physics and behaviours (no drawing). Reports the mean cost per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/core/world.h"
#include "engine/input/track_player.h"
#include "engine/platform/headless/headless_backend.h"
#include "engine/scene/content_library.h"
#include "engine/store/memory_store.h"
#include "game/game_components.h"
#include "game/services/start_route.h"

// Counts heap allocations, so the report shows how many a frame makes. The replaced new and
// delete pair malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> gAllocations{0};

void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
    // Frames before the finger goes down (idle) and while it is down (drawing).
    int downAt = track.frames, upAt = track.frames;
    for (const auto& e : track.events) {
        if (e.phase == engine::PointerTrack::Phase::Down && downAt == track.frames) downAt = e.frame;
        if (e.phase == engine::PointerTrack::Phase::Up && upAt == track.frames) upAt = e.frame;
    }
    long frames = 0, idleFrames = 0, drawFrames = 0;
    long allocations = 0, idleAllocations = 0, drawAllocations = 0;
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
        game::enterLaunchStageDirectly(world);
        while (!backend.trackStarted()) world.runFrame();
        state.ResumeTiming();
        const long before = gAllocations.load();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < track.frames; ++i) {
            const long a = gAllocations.load();
            world.runFrame();
            const long made = gAllocations.load() - a;
            // The first frame of the stage and the press frame set things up once.
            if (i > 0 && i < downAt) idleAllocations += made, ++idleFrames;
            if (i > downAt && i < upAt) drawAllocations += made, ++drawFrames;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        allocations += gAllocations.load() - before;
        frames += track.frames;
    }
    state.counters["us_per_frame"] = frames ? seconds * 1e6 / double(frames) : 0.0;
    state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
    state.counters["allocs_idle"] = idleFrames ? double(idleAllocations) / double(idleFrames) : 0.0;
    state.counters["allocs_drawing"] = drawFrames ? double(drawAllocations) / double(drawFrames) : 0.0;
}

BENCHMARK_CAPTURE(stageFrames, stage1, "stage1-win.json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stageFrames, stage2, "stage2-win.json")->Unit(benchmark::kMillisecond);

}  // namespace
