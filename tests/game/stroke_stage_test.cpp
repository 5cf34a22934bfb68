// The verb end to end on the test stage with the real physics: a drag across two of three blocks
// breaks exactly those two at the release, and what stood on them falls.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/pointer_track.h"
#include "engine/platform/headless/headless_backend.h"
#include "tests/game/stroke_fixture.h"

using stroke_testing::StrokeStage;

namespace {

int countNamed(engine::World& world, const std::string& name) {
    int n = 0;
    for (auto& r : world.roots())
        if (r->name() == name && !r->destroying()) ++n;
    return n;
}

TEST_F(StrokeStage, DragAcrossTwoOfThreeBlocksBreaksExactlyThoseTwo) {
    tw.frames(30);  // the crates settle on their blocks
    const float restY = crate(2).transform().position().y;

    drag({-2.9f, 0.1f}, {0.9f, 0.1f});
    EXPECT_EQ(block(0).status, 1);
    EXPECT_EQ(block(1).status, 1);
    EXPECT_EQ(block(2).status, 0);
    EXPECT_GT(ray->point, 30);
    EXPECT_GT(builder->vecs_count, 0);

    release({0.9f, 0.1f});
    EXPECT_EQ(block(0).status, 2);
    EXPECT_EQ(block(1).status, 2);
    EXPECT_EQ(block(2).status, 0);
    EXPECT_EQ(bridge(0).status, 0);
    EXPECT_EQ(countNamed(tw.world, "fx_break"), 2);
    EXPECT_FALSE(block(0).body->activeSelf());
    EXPECT_FALSE(block(0).trigger->activeSelf());

    tw.frames(60);
    EXPECT_LT(crate(0).transform().position().y, -1.0f);
    EXPECT_LT(crate(1).transform().position().y, -1.0f);
    EXPECT_NEAR(crate(2).transform().position().y, restY, 0.02f);
    EXPECT_EQ(countNamed(tw.world, "fx_break"), 0);  // the effects remove themselves
    EXPECT_TRUE(tw.world.log().contains("*** name:trigger"));
}

TEST_F(StrokeStage, RecordedTrackThroughTheHeadlessBackendBreaksTheCrossedBlocks) {
    // A track in the replay format: a press left of the first block, a slow drag to the gap after
    // the second, a lift there.
    std::string text = R"({"screen": [720, 1280], "frames": 200, "pointer": [)";
    const glm::vec2 from(-2.9f, -0.2f), to(0.95f, 0.2f);
    const int steps = 110;
    for (int i = 0; i <= steps; ++i) {
        const glm::vec2 at = px(from + (to - from) * (float(i) / float(steps)));
        const char* phase = i == 0 ? "down" : i == steps ? "up" : "held";
        text += (i ? "," : "") + std::string(R"({"frame": )") + std::to_string(i + 5) + R"(, ")" + phase +
                R"(": [)" + std::to_string(at.x) + ", " + std::to_string(at.y) + "]}";
    }
    text += "]}";
    engine::PointerTrack track;
    std::string error;
    ASSERT_TRUE(engine::PointerTrack::parse(text, track, error)) << error;
    engine::HeadlessBackend backend;
    backend.setTrack(track);
    tw.world.setBackend(&backend);
    tw.world.runFrames(5 + steps);
    EXPECT_EQ(block(0).status, 1);
    EXPECT_EQ(block(1).status, 1);
    tw.world.runFrames(1);  // the lift
    EXPECT_EQ(block(0).status, 2);
    EXPECT_EQ(block(1).status, 2);
    EXPECT_EQ(block(2).status, 0);
    EXPECT_EQ(ray->count, 1);
    tw.world.runFrames(60);
    EXPECT_LT(crate(0).transform().position().y, -1.0f);
    EXPECT_LT(crate(1).transform().position().y, -1.0f);
    EXPECT_GT(crate(2).transform().position().y, 0.8f);
    tw.world.setBackend(nullptr);
}

TEST_F(StrokeStage, CrossedBridgeVanishesWithEverythingUnderIt) {
    drag({-2.0f, -2.5f}, {0.0f, -2.5f});
    EXPECT_EQ(bridge(0).status, 1);
    release({0.0f, -2.5f});
    EXPECT_EQ(bridge(0).status, 2);
    EXPECT_FALSE(bridge(0).object().activeSelf());
    EXPECT_FALSE(bridge(0).trigger->activeInHierarchy());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block(i).status, 0);
}

TEST_F(StrokeStage, MarkingShowsTheSecondMaterialAndTouchingTwicePlaysOnce) {
    int pulses = 0;
    tw.world.application().hapticPulse = [&] { ++pulses; };
    // In, out, and in again across block 2 in one stroke.
    drag({2.9f, 0.1f}, {2.2f, 0.1f});
    for (int i = 1; i <= 20; ++i) hold({2.2f + 0.04f * float(i), 0.1f});
    for (int i = 1; i <= 20; ++i) hold({3.0f - 0.04f * float(i), 0.1f});
    EXPECT_EQ(block(2).status, 1);
    EXPECT_EQ(pulses, 1);
    const auto* look = block(2).body->getComponent<engine::MeshRenderer>();
    EXPECT_EQ(look->material().color, block(2).materials[1].color);
}

// --- the stroke marks exactly what its drawn ribbon crosses ----------------------------------

// Blocks are 1 wide at y = 0; the ribbon reaches 0.1 to each side of the finger's path (12.8
// pixels on the 720x1280 screen). A line along the blocks' top edge, GAP above the ribbon's edge.
class RibbonEdge : public StrokeStage, public ::testing::WithParamInterface<float> {};

TEST_P(RibbonEdge, MarksTheBlocksOnlyWhenTheRibbonReachesThem) {
    const float gap = GetParam();
    const float y = 0.5f + builder->ribbonHalfWidth() + gap;
    drag({-2.9f, y}, {0.9f, y});
    const int expected = gap < 0.0f ? 1 : 0;
    EXPECT_EQ(block(0).status, expected) << "gap " << gap;
    EXPECT_EQ(block(1).status, expected) << "gap " << gap;
    EXPECT_EQ(block(2).status, 0);
    release({0.9f, y});
    EXPECT_EQ(block(0).status, 2 * expected);
}

// 2.5 px into the blocks, 2.5 px clear, and 19 px clear (once wrongly broken by the tip's wider
// reach).
INSTANTIATE_TEST_SUITE_P(Gaps, RibbonEdge, ::testing::Values(-0.02f, 0.02f, 0.15f));

TEST_F(StrokeStage, LineInsideOneBlockOfATouchingRowBreaksOnlyThatBlock) {
    block(0).object().transform().setPosition({-1.0f, 0.0f, 0.0f});
    block(2).object().transform().setPosition({1.0f, 0.0f, 0.0f});
    tw.frames(2);
    // 0.15 from the edge it shares with block 2: the ribbon stays 0.05 inside block 1.
    drag({0.35f, -0.4f}, {0.35f, 0.4f});
    release({0.35f, 0.4f});
    EXPECT_EQ(block(0).status, 0);
    EXPECT_EQ(block(1).status, 2);
    EXPECT_EQ(block(2).status, 0);
}

TEST_F(StrokeStage, FastStrokeBreaksWhatItsRibbonCrossesBetweenTwoFrames) {
    press({-2.9f, 0.0f});
    hold({2.9f, 0.0f});  // one frame's jump across the whole row
    release({2.9f, 0.0f});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block(i).status, 2) << i;
}

TEST_F(StrokeStage, TapShowsNoRibbonAndBreaksNothing) {
    press({0.0f, 0.0f});
    release({0.0f, 0.0f});
    EXPECT_EQ(block(1).status, 0);
    EXPECT_EQ(ray->count, 1);
}

TEST_F(StrokeStage, AFullStrokeStillBreaksWhatItsTipGoesOnToCross) {
    // Winding in the empty sky until the stroke holds all its points...
    press({-2.5f, 3.0f});
    for (int i = 1; i <= 300; ++i) hold({-2.5f + 0.06f * float(i % 80), 3.0f + 0.006f * float(i)});
    ASSERT_EQ(ray->point, 255);
    // ...then down through the middle block only.
    for (int i = 0; i <= 80; ++i) hold({0.0f, 2.0f - 0.04f * float(i)});
    EXPECT_EQ(ray->point, 255) << "a full stroke stops growing";
    release({0.0f, -1.2f});
    EXPECT_EQ(block(0).status, 0);
    EXPECT_EQ(block(1).status, 2);
    EXPECT_EQ(block(2).status, 0);
}

}  // namespace
