// The camera's aspect fit, its class-wide sizes and log lines, and the stage label placed from
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "overlay_fixture.h"

using game::FixAspectFor2DCamera;

namespace {

// The view must be at least as wide as a 640 by 1136 screen shows at size 5, a half width of 5 *
// 640 / 1136 = 2.8169. A narrower 1080 by 2340 screen needs 2.8169 * 2340 / 1080 = 6.1033. The
// 1536 by 2048 tablet is wide enough, so it keeps 5 and gets 5 * 0.75 = 3.75. The label's height
// is 0.85 of the size: 5.1878 or 4.25.
TEST(OverlayCameraFit, FiguresForPhoneAndTabletScreens) {
    struct Case {
        int width, height;
        float size, halfWidth, labelY;
        const char* sizeLine;
        const char* widthLine;
    } cases[] = {
        {1080, 2340, 6.103287f, 2.816902f, 5.187794f, "### camera_orthographic_size...6.103287",
         "### camera_orthographic_size_width...2.816902"},
        {640, 1136, 5.0f, 2.816901f, 4.25f, "### camera_orthographic_size...5",
         "### camera_orthographic_size_width...2.816901"},
        {1536, 2048, 5.0f, 3.75f, 4.25f, "### camera_orthographic_size...5",
         "### camera_orthographic_size_width...3.75"},
    };
    for (const Case& c : cases) {
        overlay_testing::Overlay o(c.width, c.height);
        auto* camera = o.root("Camera").getComponent<engine::Camera>();
        EXPECT_NEAR(camera->orthographicSize, c.size, 2e-6f) << c.width << "x" << c.height;
        // The fitter writes its result both to the camera and to the class-wide fields. The label
        // is placed from the latter, so the two must agree.
        EXPECT_NEAR(FixAspectFor2DCamera::camera_orthographic_size, c.size, 2e-6f);
        EXPECT_NEAR(FixAspectFor2DCamera::getCameraorthographicSizeWidth(), c.halfWidth, 2e-6f);
        EXPECT_FLOAT_EQ(FixAspectFor2DCamera::getCameraorthographicSizeHeight(),
                        FixAspectFor2DCamera::camera_orthographic_size);
        EXPECT_TRUE(o.tw.world.log().contains(c.sizeLine)) << c.width << "x" << c.height;
        EXPECT_TRUE(o.tw.world.log().contains(c.widthLine)) << c.width << "x" << c.height;

        // The label is placed by setStatus from the class-wide sizes, so this has to come after
        // the fixture's first frame, in which the camera was fitted.
        o.main->setStatus();
        glm::vec3 p = o.stage().transform().position();
        EXPECT_NEAR(p.y, c.labelY, 2e-6f);
        EXPECT_FLOAT_EQ(p.x, 0.5f);  // x and z stay
        EXPECT_FLOAT_EQ(p.z, 2.0f);
        EXPECT_TRUE(o.stage().activeSelf());
        EXPECT_EQ(o.label(), "Stage 1");
    }
}

// The fit only ever enlarges the view. A size of 7 gives a half width of 7 * 0.75 = 5.25, well
// above the minimum, so the scene's value is kept and not pulled down to 5.
TEST(OverlayCameraFit, WideScreensKeepTheSceneSize) {
    std::string scene = overlay_testing::kOverlayScene;
    const std::string size = "\"orthographicSize\": 5";
    // If the scene text no longer held this exact piece, find would give npos and replace would
    // throw, so a change to the fixture's layout cannot quietly turn this into a test of size 5.
    scene.replace(scene.find(size), size.size(), "\"orthographicSize\": 7");
    overlay_testing::Overlay o(1536, 2048, scene.c_str());
    EXPECT_FLOAT_EQ(FixAspectFor2DCamera::camera_orthographic_size, 7.0f);
    EXPECT_FLOAT_EQ(FixAspectFor2DCamera::camera_orthographic_size_width, 5.25f);
}

TEST(OverlayCameraFit, BeforeAnyCameraTheLabelUsesTheInitialSize) {
    std::string scene = overlay_testing::kOverlayScene;
    const std::string fitter = ", {\"class\": \"FixAspectFor2DCamera\"}";
    // With the fitter cut out of the scene nothing writes the class-wide sizes, so they keep the
    // values the fixture sets. On this tall screen a fit would have given about 6.1033.
    scene.replace(scene.find(fitter), fitter.size(), "");
    overlay_testing::Overlay o(1080, 2340, scene.c_str());
    EXPECT_FLOAT_EQ(FixAspectFor2DCamera::camera_orthographic_size, 5.0f);
    EXPECT_FLOAT_EQ(FixAspectFor2DCamera::camera_orthographic_size_width, 2.8f);
    o.main->current_stage = 12;
    o.main->setStatus();
    // 0.85 * 5 = 4.25, from the initial size.
    EXPECT_NEAR(o.stage().transform().position().y, 4.25f, 1e-6f);
    EXPECT_EQ(o.label(), "Stage 12");
}

TEST(OverlayCameraFit, ASizelessScreenKeepsTheLastSizes) {
    overlay_testing::Overlay o(1080, 2340);
    // Taken after the first camera's fit, so it is about 6.1033 and cannot be confused with the
    // initial 5.
    const float size = FixAspectFor2DCamera::camera_orthographic_size;
    // A second camera starting on a screen that has no size yet (a window being laid out).
    o.tw.world.screen().width = 0;
    o.tw.world.screen().height = 0;
    engine::Object& cam = o.tw.world.createObject("Camera2");
    cam.addComponent<engine::Camera>();
    // Both fitters share the class-wide fields, so a bad result from this one would reach the
    // label and the first camera's users too. With both sides 0 the aspect would be 0 / 0, which
    // is not a number.
    cam.addComponent<FixAspectFor2DCamera>();
    o.tw.frames(1);
    EXPECT_FLOAT_EQ(FixAspectFor2DCamera::camera_orthographic_size, size);
    EXPECT_TRUE(std::isfinite(FixAspectFor2DCamera::camera_orthographic_size_width));
}

// A window resized or a phone turned mid-stage: the fit is made again from the scene's own size
// (so a narrow-then-wide screen does not stay zoomed out) and the stage label follows.
TEST(OverlayCameraFit, ResizedScreenIsFittedAgainAndTheLabelFollows) {
    // The order of the steps matters, since each one starts from the result of the one before. The
    // last goes from landscape to portrait with the size at 5 both times, so only the half width
    // changes.
    struct Step {
        int width, height;
        float size, halfWidth, labelY;
    } steps[] = {
        {1080, 2340, 6.103287f, 2.816902f, 5.187794f},  // taller: wider view
        {1536, 2048, 5.0f, 3.75f, 4.25f},               // wide: back to the scene's size
        {720, 1560, 6.103287f, 2.816902f, 5.187794f},
        {1280, 720, 5.0f, 8.888889f, 4.25f},            // turned to landscape
        {640, 1136, 5.0f, 2.816901f, 4.25f},
    };
    // This starting shape is slightly narrower than 640 by 1136, so the first fit is about 5.008
    // and the first step already has to replace a fitted value.
    overlay_testing::Overlay o(720, 1280);
    o.main->current_stage = 3;
    o.main->setStatus();
    auto* camera = o.root("Camera").getComponent<engine::Camera>();
    for (const Step& s : steps) {
        const std::string where = std::to_string(s.width) + "x" + std::to_string(s.height);
        o.tw.world.screen().width = s.width;
        o.tw.world.screen().height = s.height;
        // Cleared before the frame so that the count below covers this resize alone.
        o.tw.world.log().clearCaptured();
        // One frame has to be enough for both the new fit and the label. Nothing calls setStatus
        // again, so the label follows the resize by itself.
        o.tw.frames(1);
        EXPECT_NEAR(camera->orthographicSize, s.size, 2e-6f) << where;
        EXPECT_NEAR(FixAspectFor2DCamera::camera_orthographic_size, s.size, 2e-6f) << where;
        EXPECT_NEAR(FixAspectFor2DCamera::camera_orthographic_size_width, s.halfWidth, 2e-5f) << where;
        EXPECT_NEAR(o.stage().transform().position().y, s.labelY, 2e-6f) << where;
        EXPECT_FLOAT_EQ(o.stage().transform().position().x, 0.5f) << where;
        EXPECT_EQ(o.label(), "Stage 3") << where;
        EXPECT_EQ(o.tw.world.log().captured().size(), 2u) << where;  // the two size lines, once

        // Nothing more happens while the size stays.
        o.tw.world.log().clearCaptured();
        // The fit runs on a change of screen size and not once a frame. Otherwise these three
        // frames would log the sizes again.
        o.tw.frames(3);
        EXPECT_TRUE(o.tw.world.log().captured().empty()) << where;
    }
}

}  // namespace
