// Games run side by side on threads share nothing: each ends exactly as it does alone, screens of
// different shapes included.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "game/flow/fix_aspect_for_2d_camera.h"
#include "tools/trial.h"

namespace {

// The size is in pixels and `play` scales its stroke to it, so the runs differ in input as well as
// in stage.
struct StageRun {
    int stage;
    int width, height;
};

struct Result {
    // Stays 0 if the callback in `play` never runs, which the test's check for a nonzero hash then
    // catches.
    std::uint64_t hash = 0;
    float cameraSize = 0.0f;
    tools::Verdict verdict = tools::Verdict::Undecided;
    long frames = 0;
};

Result play(tools::TrialRunner& runner, const StageRun& r) {
    engine::PointerTrack t;
    t.stage = r.stage;
    t.screenWidth = r.width;
    t.screenHeight = r.height;
    t.frames = 240;
    // One stroke straight across the middle, as a player might try.
    for (int f = 60; f <= 90; ++f) {
        const auto phase = f == 60 ? engine::PointerTrack::Phase::Down
                                   : (f == 90 ? engine::PointerTrack::Phase::Up : engine::PointerTrack::Phase::Held);
        // x goes from a tenth to nine tenths of the width in 30 frames: on a 720 px screen, from
        // 72 at frame 60 to 648 at frame 90.
        t.events.push_back({f, phase, {float(r.width) * (0.1f + 0.8f * float(f - 60) / 30.0f), float(r.height) * 0.5f}});
    }
    Result out;
    // Each call overwrites the hash, so the one compared comes from the last call.
    const auto played = runner.play(t, [&](engine::World& w, long) {
        out.hash = w.system<engine::PhysicsWorld>().stateHash();
        return true;
    });
    out.verdict = played.verdict;
    out.frames = played.frames;
    // A static of the class, not part of the world, so it is read on the playing thread before the
    // next game there starts.
    out.cameraSize = game::FixAspectFor2DCamera::camera_orthographic_size;
    return out;
}

TEST(ParallelWorlds, ThreadsEndAsTheSameGamesDoAlone) {
    const std::vector<StageRun> runs = {{7, 720, 1280}, {17, 1080, 2340}, {24, 720, 1560}, {12, 1536, 2048}};
    std::vector<Result> alone;
    {
        tools::TrialRunner runner(STROKEFALL_SOURCE_DIR "/content");
        for (const StageRun& r : runs) alone.push_back(play(runner, r));
    }
    // Sized before the threads start: each thread writes only its own element, so no lock is
    // needed, but the vector must not grow meanwhile.
    std::vector<Result> together(runs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < runs.size(); ++i)
        threads.emplace_back([&, i] {
            tools::TrialRunner runner(STROKEFALL_SOURCE_DIR "/content");
            // Only the third play is compared, so state carried over from the first two can show
            // up as a difference.
            for (int repeat = 0; repeat < 3; ++repeat) together[i] = play(runner, runs[i]);
        });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_NE(alone[i].hash, 0u) << "stage " << runs[i].stage;
        // The stroke lifts at frame 90, so this also asserts that the game ran on past it.
        EXPECT_GT(alone[i].frames, 100) << "stage " << runs[i].stage;
        EXPECT_EQ(together[i].frames, alone[i].frames) << "stage " << runs[i].stage;
        EXPECT_EQ(together[i].hash, alone[i].hash) << "stage " << runs[i].stage;
        EXPECT_EQ(together[i].verdict, alone[i].verdict) << "stage " << runs[i].stage;
        EXPECT_FLOAT_EQ(together[i].cameraSize, alone[i].cameraSize) << "stage " << runs[i].stage;
    }
}

}  // namespace
