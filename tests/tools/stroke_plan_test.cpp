// The solver's stroke geometry: points along a path at a finger's pace, tracks moved in time and
// place, and the forecast of which pieces a stroke's tip enters.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "tools/stroke_plan.h"

namespace {

using tools::Box2;
using tools::Stroke;

tools::StageSurvey twoBlocks() {
    tools::StageSurvey s;
    s.stage = 2;
    s.pixelOrigin = glm::vec2(360, 640);
    s.pixelsPerUnit = 100.0f;
    s.markRadius = 0.2f;
    for (float x : {-1.0f, 1.0f}) {
        tools::Piece p;
        p.name = "block";
        p.trigger = {Box2{{x - 0.5f, -0.5f}, {x + 0.5f, 0.5f}}};
        s.pieces.push_back(p);
    }
    s.frames = 1;
    return s;
}

TEST(StrokePlan, PointsAreOneStepApartAndEndOnTheLastWaypoint) {
    const auto pts = tools::samplePath({{0, 0}, {1, 0}, {1, 0.55f}}, 0.25f);
    ASSERT_EQ(pts.size(), 8u);  // 1.55 long: seven steps and the end
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) EXPECT_NEAR(glm::length(pts[i] - pts[i - 1]), 0.25f, 0.06f);
    EXPECT_FLOAT_EQ(pts.back().x, 1.0f);
    EXPECT_FLOAT_EQ(pts.back().y, 0.55f);
    EXPECT_EQ(tools::samplePath({{2, 3}}, 0.1f).size(), 1u);
}

TEST(StrokePlan, TrackHasADownHeldFramesAndAnUpInScreenPixels) {
    const auto s = twoBlocks();
    Stroke st;
    st.points = {{-1, 1}, {-1, 0}, {-1, -1}};
    st.down = 30;
    const auto t = tools::toTrack(s, st, 100);
    ASSERT_EQ(t.events.size(), 3u);
    EXPECT_EQ(t.events[0].phase, engine::PointerTrack::Phase::Down);
    EXPECT_EQ(t.events[1].phase, engine::PointerTrack::Phase::Held);
    EXPECT_EQ(t.events[2].phase, engine::PointerTrack::Phase::Up);
    EXPECT_EQ(t.events[2].frame, 32);
    EXPECT_FLOAT_EQ(t.events[0].position.x, 260.0f);
    EXPECT_FLOAT_EQ(t.events[0].position.y, 740.0f);
    EXPECT_EQ(t.frames, 100);

    // Moved later and right: every event keeps its phase; moved before frame 0, the stroke starts
    // with the first event left.
    const auto later = tools::shifted(t, 5, 10, 0);
    EXPECT_EQ(later.events[0].frame, 35);
    EXPECT_FLOAT_EQ(later.events[0].position.x, 270.0f);
    EXPECT_EQ(later.frames, 105);
    const auto cut = tools::shifted(t, -31, 0, 0);
    ASSERT_EQ(cut.events.size(), 2u);
    EXPECT_EQ(cut.events[0].phase, engine::PointerTrack::Phase::Down);
    EXPECT_EQ(cut.events[0].frame, 0);
}

TEST(StrokePlan, ForecastTellsSureMaybeAndClearPieces) {
    const auto s = twoBlocks();
    struct Case {
        std::vector<glm::vec2> points;
        tools::PieceSet sure, maybe;
    };
    const Case cases[] = {
        // Straight down through the left block, lifted below it.
        {{{-1, 1}, {-1, 0.5f}, {-1, 0}, {-1, -0.5f}, {-1, -1}}, 1, 0},
        // Through both.
        {{{-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}}, 3, 0},
        // Grazing the right block's edge: within the margin of the tip's reach.
        {{{1, 1.2f}, {1, 0.7f}, {1, 1.2f}}, 0, 2},
        // The lift point itself marks nothing: the tip is parked before physics sees it there.
        {{{0, 2}, {1, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        Stroke st;
        st.points = c.points;
        st.down = 0;
        const auto f = tools::forecastMarks(s, st, 0.08f);
        EXPECT_EQ(f.sure, c.sure) << c.points.size();
        EXPECT_EQ(f.maybe, c.maybe) << c.points.size();
    }
}

TEST(StrokePlan, DrawableKeepsOffTheEdgesAndTheButtons) {
    auto s = twoBlocks();
    s.buttons.push_back(engine::Rect{{600, 1100}, {700, 1200}});
    Stroke st;
    st.points = {{0, 0}, {0.5f, 0.5f}};
    EXPECT_TRUE(tools::drawable(s, st, 10));
    st.points.push_back({3.5f, 0});  // x = 710 px
    EXPECT_FALSE(tools::drawable(s, st, 14));
    st.points = {{0, 0}, {2.9f, 4.9f}};  // 650, 1130: on the button
    EXPECT_FALSE(tools::drawable(s, st, 0));
}

TEST(PointerTrackText, FormatReadsBackTheSameTrack) {
    engine::PointerTrack t;
    t.stage = 7;
    t.screenWidth = 720;
    t.screenHeight = 1560;
    t.frames = 300;
    t.events = {{30, engine::PointerTrack::Phase::Down, {142.7f, 640.0f}},
                {31, engine::PointerTrack::Phase::Held, {148.2f, 633.1f}},
                {32, engine::PointerTrack::Phase::Up, {153.6f, 620.5f}}};
    engine::PointerTrack back;
    std::string error;
    ASSERT_TRUE(engine::PointerTrack::parse(t.format(), back, error)) << error;
    EXPECT_EQ(back.stage, 7);
    EXPECT_EQ(back.screenHeight, 1560);
    EXPECT_EQ(back.frames, 300);
    ASSERT_EQ(back.events.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.events[i].frame, t.events[i].frame);
        EXPECT_EQ(back.events[i].phase, t.events[i].phase);
        EXPECT_FLOAT_EQ(back.events[i].position.x, t.events[i].position.x);
        EXPECT_FLOAT_EQ(back.events[i].position.y, t.events[i].position.y);
    }
}

}  // namespace
