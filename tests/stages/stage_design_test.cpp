// The rules every stage keeps, on the real game: left alone it neither wins nor is lost before a
// newcomer can act, and never stays undecided without a way to win; its winning stroke still wins
// drawn a little early, late or off; and what the solution needs stays on screen, clear of the
// overlay, while it plays out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/pointer_track.h"
#include "engine/scene/content_library.h"
#include "game/actors/bat_code.h"
#include "game/flow/fix_aspect_for_2d_camera.h"
#include "tools/stage_measure.h"
#include "tools/trial.h"
#include "tests/support/shipped_stages.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = STROKEFALL_SOURCE_DIR "/content";
const fs::path kTracks = STROKEFALL_TEST_DIR "/stages";


bool readTrack(const fs::path& file, engine::PointerTrack& out, std::string& error) {
    std::string text;
    if (!engine::ContentLibrary::readFile(file.string(), text)) {
        error = file.string() + " cannot be read";
        return false;
    }
    return engine::PointerTrack::parse(text, out, error);
}

std::string track(int stage, const char* kind) { return "stage" + std::to_string(stage) + "-" + kind + ".json"; }

class StageDesign : public ::testing::TestWithParam<int> {
protected:
    tools::TrialRunner runner{kContent.string()};
};

TEST_P(StageDesign, LeftAloneItIsNeitherWonNorLostTooSoonNorStuck) {
    const int stage = GetParam();
    const tools::IdleEnd end = tools::playIdle(runner, stage, 3600);
    EXPECT_NE(end.verdict, tools::Verdict::Won) << "stage " << stage << " is won by waiting, at " << end.seconds() << " s";
    if (end.verdict == tools::Verdict::Lost) {
        EXPECT_GE(end.seconds(), tools::leastSecondsBeforeAnIdleLoss(stage))
            << "stage " << stage << " is lost by doing nothing after " << end.seconds() << " s";
    }
    if (end.verdict != tools::Verdict::Undecided) return;
    // Left alone it waits for good: a player who waited must still be able to win.
    engine::PointerTrack late;
    std::string error;
    ASSERT_TRUE(readTrack(kTracks / track(stage, "late-win"), late, error))
        << "stage " << stage << " waits for good when left alone, so it needs a winning stroke drawn after half a "
        << "minute of waiting (" << error << ")";
    ASSERT_FALSE(late.events.empty());
    EXPECT_GE(late.events.front().frame, 1800) << track(stage, "late-win") << " starts before half a minute";
}

TEST_P(StageDesign, WinningStrokeStillWinsDrawnALittleOff) {
    const int stage = GetParam();
    engine::PointerTrack win;
    std::string error;
    ASSERT_TRUE(readTrack(kTracks / track(stage, "win"), win, error)) << error;
    const auto variants = tools::smallErrors(win);
    const auto names = tools::smallErrorNames();
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const tools::IdleEnd end = tools::playToVerdict(runner, variants[i]);
        EXPECT_EQ(end.verdict, tools::Verdict::Won)
            << track(stage, "win") << " drawn " << names[i] << ": " << tools::verdictText(end.verdict);
    }
}

TEST_P(StageDesign, WhatTheSolutionNeedsStaysInSight) {
    const int stage = GetParam();
    engine::PointerTrack win;
    std::string error;
    ASSERT_TRUE(readTrack(kTracks / track(stage, "win"), win, error)) << error;
    for (const std::string& f : tools::screenFaults(runner, win)) ADD_FAILURE() << track(stage, "win") << ": " << f;
}

TEST_P(StageDesign, TheBackdropFillsAWindowFourTimesTallerThanWide) {
    // A desktop window can be dragged far taller than a phone: the ground must still reach the
    // bottom edge and the sky the top, with no gap showing the clear colour.
    const int stage = GetParam();
    engine::PointerTrack win;
    std::string error;
    ASSERT_TRUE(readTrack(kTracks / track(stage, "win"), win, error)) << error;
    bool looked = false;
    runner.play(win, [&](engine::World& w, long) {
        engine::Object* camera = w.find("Main Camera");
        engine::Object* ground = w.find("bedrock");
        engine::Object* sky = w.find("BG0");  // the stages take turns with two skies
        if (!sky) sky = w.find("BG1");
        if (!camera || !ground || !sky) return true;
        auto* fit = camera->getComponent<game::FixAspectFor2DCamera>();
        if (!fit || fit->sceneSize() <= 0.0f) return true;
        const float half = game::FixAspectFor2DCamera::fittedSize(0.25f, fit->sceneSize());
        const glm::vec3 eye = camera->transform().position();
        const glm::vec3 g = ground->transform().position(), gs = ground->transform().lossyScale();
        const glm::vec3 b = sky->transform().position(), bs = sky->transform().lossyScale();
        EXPECT_LE(g.y - gs.y / 2.0f, eye.y - half) << "stage " << stage << ": the ground ends above the bottom edge";
        EXPECT_GE(g.x + gs.x / 2.0f, eye.x + half * 0.25f);
        EXPECT_LE(g.x - gs.x / 2.0f, eye.x - half * 0.25f);
        EXPECT_GE(b.y + bs.y / 2.0f, eye.y + half) << "stage " << stage << ": the sky ends below the top edge";
        EXPECT_LE(b.y - bs.y / 2.0f, eye.y - half);
        looked = true;
        return false;
    });
    EXPECT_TRUE(looked) << "stage " << stage << " has no camera, bedrock or sky to look at";
}

INSTANTIATE_TEST_SUITE_P(Stages, StageDesign, ::testing::ValuesIn(testing_support::shippedStages()),
                         [](const auto& p) { return "stage" + std::to_string(p.param); });

TEST(StageFacing, AWalkerKeepsFacingTheWayItGoesAcrossTheWholeBand) {
    // Stage 26 sends the bat from x -1.8 into the gunman, 2.4 units on: it must arrive facing
    // him, not turned round once it has passed a facing target set close ahead of where it set off.
    tools::TrialRunner runner{kContent.string()};
    engine::PointerTrack win;
    std::string error;
    ASSERT_TRUE(readTrack(kTracks / track(26, "win"), win, error)) << error;
    int flying = 0, checked = 0;
    runner.play(win, [&](engine::World& world, long frame) {
        engine::Object* bat = world.find("bat");
        auto* code = bat ? bat->getComponent<game::BatCode>() : nullptr;
        if (!code) return true;
        flying = code->walk_flag && code->walk_direction == 2 ? flying + 1 : 0;
        if (flying > 12) {  // a fifth of a second to turn
            ++checked;
            EXPECT_GT(bat->transform().forward().x, 0.8f) << "frame " << frame << ": the bat flies toward +x facing away";
        }
        return true;
    });
    EXPECT_GT(checked, 5) << "the bat never flew toward +x for long";
}

}  // namespace
