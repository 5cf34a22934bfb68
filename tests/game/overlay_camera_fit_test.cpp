// The camera's aspect fit, its class-wide sizes and log lines, and the stage label placed from
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "overlay_fixture.h"

using game::FixAspectFor2DCamera;

namespace {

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
        EXPECT_NEAR(FixAspectFor2DCamera::camera_orthographic_size, c.size, 2e-6f);
        EXPECT_NEAR(FixAspectFor2DCamera::getCameraorthographicSizeWidth(), c.halfWidth, 2e-6f);
        EXPECT_FLOAT_EQ(FixAspectFor2DCamera::getCameraorthographicSizeHeight(),
                        FixAspectFor2DCamera::camera_orthographic_size);
        EXPECT_TRUE(o.tw.world.log().contains(c.sizeLine)) << c.width << "x" << c.height;
        EXPECT_TRUE(o.tw.world.log().contains(c.widthLine)) << c.width << "x" << c.height;

        o.main->setStatus();
        glm::vec3 p = o.stage().transform().position();
        EXPECT_NEAR(p.y, c.labelY, 2e-6f);
        EXPECT_FLOAT_EQ(p.x, 0.5f);  // x and z stay
        EXPECT_FLOAT_EQ(p.z, 2.0f);
        EXPECT_TRUE(o.stage().activeSelf());
        EXPECT_EQ(o.label(), "Stage 1");
    }
}

TEST(OverlayCameraFit, WideScreensKeepTheSceneSize) {
    std::string scene = overlay_testing::kOverlayScene;
    const std::string size = "\"orthographicSize\": 5";
    scene.replace(scene.find(size), size.size(), "\"orthographicSize\": 7");
    overlay_testing::Overlay o(1536, 2048, scene.c_str());
    EXPECT_FLOAT_EQ(FixAspectFor2DCamera::camera_orthographic_size, 7.0f);
    EXPECT_FLOAT_EQ(FixAspectFor2DCamera::camera_orthographic_size_width, 5.25f);
}

TEST(OverlayCameraFit, BeforeAnyCameraTheLabelUsesTheInitialSize) {
    std::string scene = overlay_testing::kOverlayScene;
    const std::string fitter = ", {\"class\": \"FixAspectFor2DCamera\"}";
    scene.replace(scene.find(fitter), fitter.size(), "");
    overlay_testing::Overlay o(1080, 2340, scene.c_str());
    EXPECT_FLOAT_EQ(FixAspectFor2DCamera::camera_orthographic_size, 5.0f);
    EXPECT_FLOAT_EQ(FixAspectFor2DCamera::camera_orthographic_size_width, 2.8f);
    o.main->current_stage = 12;
    o.main->setStatus();
    EXPECT_NEAR(o.stage().transform().position().y, 4.25f, 1e-6f);
    EXPECT_EQ(o.label(), "Stage 12");
}

TEST(OverlayCameraFit, ASizelessScreenKeepsTheLastSizes) {
    overlay_testing::Overlay o(1080, 2340);
    const float size = FixAspectFor2DCamera::camera_orthographic_size;
    // A second camera starting on a screen that has no size yet (a window being laid out).
    o.tw.world.screen().width = 0;
    o.tw.world.screen().height = 0;
    engine::Object& cam = o.tw.world.createObject("Camera2");
    cam.addComponent<engine::Camera>();
    cam.addComponent<FixAspectFor2DCamera>();
    o.tw.frames(1);
    EXPECT_FLOAT_EQ(FixAspectFor2DCamera::camera_orthographic_size, size);
    EXPECT_TRUE(std::isfinite(FixAspectFor2DCamera::camera_orthographic_size_width));
}

}  // namespace
