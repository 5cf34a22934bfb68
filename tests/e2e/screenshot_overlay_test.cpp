// Draws a tiny scene with an overlay in a real window (under Xvfb in the test suite) and probes
// the pixels where the camera and the layout put things.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/fx/particle_effect.h"
#include "engine/platform/sdl2/sdl_backend.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_world.h"

#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wshadow=local"
#endif
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// 360 x 640 window; the canvas reference is the same size, so one unit is one pixel.
const char* kScene = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10],
   "components": [{"class": "Camera", "orthographicSize": 5, "backgroundColor": [0.2, 0.4, 0.8, 1]}]},
  {"name": "block", "position": [0, 0, 0], "scale": [2, 2, 2],
   "components": [{"class": "MeshRenderer", "mesh": "box", "materials": [{"color": [1, 0, 0], "lit": false}]}]},
  {"name": "shaded", "position": [0, -3, 0], "scale": [2, 1, 1], "rotation": [20, 30, 0],
   "components": [{"class": "MeshRenderer", "mesh": "box", "materials": [{"color": [0.9, 0.9, 0.9]}]}]},
  {"name": "ribbon", "components": [{"class": "MeshRenderer", "materials": [{"color": [1, 1, 0], "lit": false}]}]},
  {"name": "Canvas", "components": [{"class": "Canvas", "referenceResolution": [360, 640], "matchWidthOrHeight": 0}],
   "children": [
    {"name": "Panel", "components": [
       {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "anchoredPosition": [10, 10], "sizeDelta": [100, 60]},
       {"class": "Image", "color": [0, 1, 0, 1], "radius": 12}]},
    {"name": "ButtonSettings", "components": [
       {"class": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
        "anchoredPosition": [-10, -10], "sizeDelta": [80, 80]},
       {"class": "Image", "icon": "settings", "color": [1, 1, 1, 1]},
       {"class": "Button", "onClick": "Test.settings"}]},
    {"name": "Clip", "components": [
       {"class": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
        "anchoredPosition": [-10, 10], "sizeDelta": [60, 60]},
       {"class": "ScrollView"}],
     "children": [{"name": "Tall", "components": [
       {"class": "RectTransform", "sizeDelta": [40, 200]},
       {"class": "Image", "color": [1, 0, 1, 1]}]}]},
    {"name": "Title", "components": [
       {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
        "anchoredPosition": [0, -120], "sizeDelta": [0, 60]},
       {"class": "Text", "text": "Stage 1", "fontSize": 48, "bold": true, "color": [1, 1, 1, 1]}]}]}]})";

struct Pixels {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    // X from the left, Y from the bottom, like the pointer.
    glm::ivec3 at(int x, int y) const {
        const std::size_t i = (std::size_t(h - 1 - y) * w + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

void expectColor(const Pixels& p, int x, int y, glm::ivec3 want, const char* what) {
    glm::ivec3 got = p.at(x, y);
    EXPECT_NEAR(got.r, want.r, 6) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, 6) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, 6) << what << " at " << x << "," << y;
}

// Shown on screen and hidden (as an off-screen screenshot run may be), the picture is the same.
class ScreenshotOverlay : public ::testing::TestWithParam<bool> {};

TEST_P(ScreenshotOverlay, SceneAndOverlayLandWhereTheLayoutPutsThem) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
    engine::SdlBackend window;
    engine::SdlWindowOptions wo;
    wo.width = 360;
    wo.height = 640;
    wo.hidden = GetParam();
    std::string error;
    ASSERT_TRUE(window.open(wo, error)) << error;
    window.setCaptureFrames(true);

    testing_support::TestWorld tw;
    tw.world.setBackend(&window);
    tw.load(kScene);
    // A run-time mesh without normals, as the stroke's ribbon is: one quad high on the screen.
    auto ribbon = std::make_shared<engine::Mesh>();
    ribbon->setPositions({{-2, 2.5f, 0}, {2, 2.5f, 0}, {2, 3.5f, 0}, {-2, 3.5f, 0}});
    ribbon->setIndices({0, 1, 2, 0, 2, 3});
    tw.find("ribbon")->getComponent<engine::MeshRenderer>()->setMesh(ribbon);
    tw.world.runFrames(3);
    ASSERT_FALSE(tw.world.quitRequested());

    Pixels px;
    ASSERT_TRUE(window.lastFrame(px.rgba, px.w, px.h));
    ASSERT_EQ(px.w, 360);
    ASSERT_EQ(px.h, 640);
    EXPECT_EQ(tw.world.screen().width, 360);

    expectColor(px, 5, 320, {51, 102, 204}, "background");
    // The 2-unit block fills 128 x 128 pixels about the centre (64 pixels per unit).
    expectColor(px, 180, 320, {255, 0, 0}, "block centre");
    expectColor(px, 180 + 60, 320 + 60, {255, 0, 0}, "block near its corner");
    expectColor(px, 180 + 70, 320, {51, 102, 204}, "beside the block");
    // The ribbon spans y 2.5..3.5: pixels 480..544; both sides drawn.
    expectColor(px, 180, 512, {255, 255, 0}, "ribbon");
    // Panel: 10..110 x 10..70 from the bottom left; its rounded corner leaves the very corner.
    expectColor(px, 60, 40, {0, 255, 0}, "panel");
    expectColor(px, 11, 11, {51, 102, 204}, "outside the panel's rounded corner");
    // The scroll view at 290..350 x 10..70 shows its tall child only inside itself.
    expectColor(px, 320, 40, {255, 0, 255}, "inside the scroll view");
    expectColor(px, 320, 90, {51, 102, 204}, "the same child, clipped above the view");
    // The lit box is neither black nor pure white: shaded by the light.
    glm::ivec3 shaded = px.at(180, 128);
    EXPECT_GT(shaded.r, 90);
    EXPECT_LT(shaded.r, 250);

    // Settings icon in its 80 x 80 box at the top right: white ink inside, none outside.
    int ink = 0;
    for (int y = 640 - 90; y < 640 - 10; ++y)
        for (int x = 360 - 90; x < 360 - 10; ++x) ink += px.at(x, y).r > 240 && px.at(x, y).b > 240;
    EXPECT_GT(ink, 800);
    EXPECT_LT(ink, 80 * 80);
    // The title text is white ink around its centre line, 120..180 from the top.
    int textInk = 0;
    for (int x = 100; x < 260; ++x) textInk += px.at(x, 640 - 150).r > 240 && px.at(x, 640 - 150).g > 240;
    EXPECT_GT(textInk, 10);

    // The PNG holds what the player saw.
    const std::string png = ::testing::TempDir() + "strokefall_screenshot_test.png";
    ASSERT_TRUE(window.saveScreenshot(png, &error)) << error;
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + std::size_t(w) * h * 4), px.rgba);
    stbi_image_free(data);
    if (const char* keep = std::getenv("STROKEFALL_KEEP_SCREENSHOT"); keep && !GetParam()) std::rename(png.c_str(), keep);
    else std::remove(png.c_str());
}

INSTANTIATE_TEST_SUITE_P(ShownAndHidden, ScreenshotOverlay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Hidden" : "Shown"; });

}  // namespace
