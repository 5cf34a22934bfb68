// CPU cost of the game's frames, one benchmark per stage: the stage's recorded winning track is
// played headless through the real start-up, physics, behaviours and progress store (SQLite in a
// temporary folder), from the frame that builds the stage to the one that leaves it (no drawing).
//
// Counters:
//   overhead        steady frames' CPU time over the time of the solver steps they call (1.0:
//                   the runtime adds nothing to the physics); steady frames load no scene
//   overhead_loads  the same with the frame that builds the stage and the one that leaves it
//   worst_cpu_ms    the costliest frame of the stage, its load and its saves included (thread
//                   CPU time); worst_wall_ms the same in wall-clock time (waits on the disk too)
//   us_per_frame    mean wall-clock cost of a steady frame
//   allocs_idle, allocs_drawing   heap allocations per frame before the finger goes down, and
//                   while it is down
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/core/world.h"
#include "engine/input/track_player.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/headless/headless_backend.h"
#include "engine/scene/content_library.h"
#include "engine/store/sqlite_store.h"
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

namespace fs = std::filesystem;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// What reading the thread's CPU clock itself costs (a system call here), taken off every frame.
double cpuClockCost() {
    static const double cost = [] {
        const double t0 = threadCpuSeconds();
        for (int i = 0; i < 1000; ++i) threadCpuSeconds();
        return (threadCpuSeconds() - t0) / 1001.0;
    }();
    return cost;
}

/// The parts of a frame, as measured.
struct FrameCost {
    double wall = 0.0, cpu = 0.0, solver = 0.0;
    long allocations = 0;
};

engine::ComponentRegistry& registry() {
    static engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        game::registerAllComponents(reg);
        return reg;
    }();
    return r;
}

// One content library for the whole run, as the game keeps one for its whole session.
engine::ContentLibrary& content() {
    static engine::ContentLibrary c(STROKEFALL_SOURCE_DIR "/content", registry());
    return c;
}

void wholeStage(benchmark::State& state, const std::string& trackFile) {
    std::string text, error;
    engine::PointerTrack track;
    if (!engine::ContentLibrary::readFile(trackFile, text) || !engine::PointerTrack::parse(text, track, error)) {
        state.SkipWithError("track missing or bad");
        return;
    }
    // Frames of the track before the finger goes down (idle) and while it is down (drawing).
    int downAt = track.frames, upAt = track.frames;
    for (const auto& e : track.events) {
        if (e.phase == engine::PointerTrack::Phase::Down && downAt == track.frames) downAt = e.frame;
        if (e.phase == engine::PointerTrack::Phase::Up && upAt == track.frames) upAt = e.frame;
    }
    const std::string scene = "stage" + std::to_string(track.stage);
    std::string dir = (fs::temp_directory_path() / "strokefall-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }

    FrameCost steady, loads, idle, drawing;
    long steadyFrames = 0, idleFrames = 0, drawingFrames = 0;
    double worstCpu = 0.0, worstWall = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir + "/progress.db");
        engine::World world;
        world.log().setEchoToStderr(false);
        world.application().contentDir = STROKEFALL_SOURCE_DIR "/content";
        auto store = engine::SqliteStore::open(dir + "/progress.db", world.log(), error);
        if (!store) {
            state.SkipWithError(error.c_str());
            break;
        }
        store->setInt("check", 1);
        store->setInt("data_current_stage", track.stage);
        store->commit();
        world.setStore(store.get());
        world.setSceneSource(&content());
        content().setPrepareAhead(true);  // as the game does
        engine::HeadlessBackend backend;
        backend.setTrack(track, [scene](const engine::World& w) { return w.sceneName() == scene; });
        world.setBackend(&backend);
        world.screen().width = track.screenWidth;
        world.screen().height = track.screenHeight;
        engine::AnimationLibrary& animations = world.system<engine::AnimationSystem>().library();
        animations.readAhead();
        world.loadSceneNow("intro");
        game::enterLaunchStageDirectly(world);
        // What the game's launch frames (the intro, the consent gate) give the workers time for.
        world.prepareSceneAhead(world.application().setting("launch_scene", "stage1"));
        world.prepareSceneAhead(scene);
        content().finishPreparingAhead();
        animations.finishReadingAhead();
        state.ResumeTiming();

        bool inStage = false;
        // The track, then as long as it takes the stage to end (a verdict's overlay and advance).
        constexpr long kAfterTrack = 600;
        for (long frame = 0; frame < 20000 && !world.quitRequested(); ++frame) {
            auto solverSeconds = [&world] {
                const auto* physics = world.findSystem<engine::PhysicsWorld>();
                return physics ? physics->solverSeconds() : 0.0;
            };
            const double solver0 = solverSeconds();
            const long alloc0 = gAllocations.load();
            const std::string before = world.sceneName();
            const auto wall0 = std::chrono::steady_clock::now();
            const double cpu0 = threadCpuSeconds();
            world.runFrame();
            const double cpu1 = threadCpuSeconds();
            FrameCost f;
            f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
            f.cpu = std::max(0.0, cpu1 - cpu0 - cpuClockCost());
            f.solver = solverSeconds() - solver0;
            f.allocations = gAllocations.load() - alloc0;
            const bool entered = !inStage && world.sceneName() == scene;
            const bool left = inStage && world.sceneName() != before;
            if (!entered && !inStage) continue;  // start-up, the consent scene, the first stage
            worstCpu = std::max(worstCpu, f.cpu);
            worstWall = std::max(worstWall, f.wall);
            FrameCost& into = entered || left ? loads : steady;
            into.wall += f.wall;
            into.cpu += f.cpu;
            into.solver += f.solver;
            if (!entered && !left) {
                ++steadyFrames;
                const long t = backend.trackFrame();
                if (t > 0 && t < downAt) idle.allocations += f.allocations, ++idleFrames;
                if (t > downAt && t < upAt) drawing.allocations += f.allocations, ++drawingFrames;
            }
            inStage = true;
            if (left || backend.trackFrame() > track.frames + kAfterTrack) break;
        }
    }
    fs::remove_all(dir);
    const double steadySolver = std::max(steady.solver, 1e-12);
    state.counters["overhead"] = steady.cpu / steadySolver;
    state.counters["overhead_loads"] = (steady.cpu + loads.cpu) / std::max(steady.solver + loads.solver, 1e-12);
    state.counters["worst_cpu_ms"] = worstCpu * 1e3;
    state.counters["worst_wall_ms"] = worstWall * 1e3;
    state.counters["us_per_frame"] = steadyFrames ? steady.wall * 1e6 / double(steadyFrames) : 0.0;
    state.counters["allocs_idle"] = idleFrames ? double(idle.allocations) / double(idleFrames) : 0.0;
    state.counters["allocs_drawing"] = drawingFrames ? double(drawing.allocations) / double(drawingFrames) : 0.0;
}

// One benchmark per stage, on its own winning track (stageN-win.json, not the other plays kept
// beside it), in stage order.
const bool registered = [] {
    std::vector<std::pair<int, std::string>> tracks;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(STROKEFALL_SOURCE_DIR "/tests/stages", ec)) {
        const std::string name = e.path().filename().string();
        const std::size_t digits = name.find_first_not_of("0123456789", 5);
        if (name.rfind("stage", 0) != 0 || digits == 5 || digits == std::string::npos ||
            name.compare(digits, std::string::npos, "-win.json") != 0)
            continue;
        tracks.emplace_back(std::atoi(name.c_str() + 5), e.path().string());
    }
    std::sort(tracks.begin(), tracks.end());
    for (auto& [stage, path] : tracks)
        benchmark::RegisterBenchmark(("wholeStage/stage" + std::to_string(stage)).c_str(),
                                     [path = path](benchmark::State& s) { wholeStage(s, path); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    return true;
}();

}  // namespace
