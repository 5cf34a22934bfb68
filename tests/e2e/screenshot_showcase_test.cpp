// A stage-like picture with the full overlay look: round icon buttons with backdrops and
// shadows, the stage label, a success card, particles. Checks that a disabled button image hides
// its whole round button and that pressing a button shrinks it. STROKEFALL_KEEP_SCREENSHOT=FILE
// keeps the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/platform/sdl2/sdl_backend.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_world.h"

namespace {

// The tests load this scene afresh for each run and probe pixels of two of its buttons,
// ButtonRetry and ButtonNext; the rest fills out the picture. Each round button has a radius of
// half its size (50 for 100, 45 for 90), which makes its backdrop a full circle. The canvas
// matches on width alone, so one unit is window width / 750 pixels. The probes lean on these
// sizes, the 20-unit margin around ViewArea and the contrast between backdrop and sky, so a change
// to any of them means checking the thresholds below.
const char* kScene = R"json({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10],
   "components": [{"class": "Camera", "orthographicSize": 5, "backgroundColor": [0.45, 0.72, 0.95, 1], "backgroundGradient": [0.98, 0.93, 0.82, 1]}]},
  {"name": "ground", "position": [0, -3.5, 0], "scale": [5, 0.6, 1.5],
   "components": [{"class": "MeshRenderer", "mesh": "box", "materials": [{"color": [0.45, 0.75, 0.35]}]}]},
  {"name": "block", "position": [-1.2, -2.7, 0], "scale": [1, 1, 1],
   "components": [{"class": "MeshRenderer", "mesh": "box", "materials": [{"color": [0.95, 0.6, 0.25]}]}]},
  {"name": "block2", "position": [1.2, -2.7, 0], "scale": [1, 1, 1],
   "components": [{"class": "MeshRenderer", "mesh": "box", "materials": [{"color": [0.95, 0.35, 0.35]}]}]},
  {"name": "ball", "position": [0, -1.0, 0], "scale": [0.9, 0.9, 0.9],
   "components": [{"class": "MeshRenderer", "mesh": "sphere", "materials": [{"color": [1, 0.85, 0.3]}]}]},
  {"name": "pill", "position": [-1.2, -1.2, 0], "scale": [0.5, 0.5, 0.5],
   "components": [{"class": "MeshRenderer", "mesh": "capsule", "materials": [{"color": [0.4, 0.5, 0.95]}]}]},
  {"name": "fx", "position": [1.2, -2.2, -1],
   "components": [{"class": "ParticleEffect", "count": 30, "lifetime": 3, "playOnAwake": true, "gravity": 0.05, "speed": 1.2, "spread": 180, "color": [1, 0.5, 0.3, 1], "color2": [1, 0.9, 0.4, 1]}]},
  {"name": "Stage", "position": [0, 4.25, 0],
   "components": [{"class": "TextMesh", "text": "Stage 12", "size": 0.7, "shadowColor": [0, 0, 0.2, 0.35]}]},
  {"name": "Canvas", "components": [{"class": "Canvas", "referenceResolution": [750, 1334], "matchWidthOrHeight": 0}],
   "children": [
    {"name": "ViewArea", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]}],
     "children": [
      {"name": "ButtonSettings", "components": [
        {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [100, 100]},
        {"class": "Image", "icon": "settings", "iconScale": 0.62, "radius": 50, "backdrop": [1, 1, 1, 0.92], "color": [0.25, 0.3, 0.4, 1], "shadow": 8},
        {"class": "Button", "onClick": "MainCode.pushedSettingButton"}]},
      {"name": "ButtonRetry", "components": [
        {"class": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [100, 100]},
        {"class": "Image", "icon": "retry", "iconScale": 0.62, "radius": 50, "backdrop": [1, 1, 1, 0.92], "color": [0.25, 0.3, 0.4, 1], "shadow": 8},
        {"class": "Button", "onClick": "MainCode.pushedRetryButton"}]},
      {"name": "ButtonNext", "components": [
        {"class": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [0, -120], "sizeDelta": [100, 100]},
        {"class": "Image", "icon": "next", "iconScale": 0.58, "radius": 50, "backdrop": [0.3, 0.75, 0.4, 1], "color": [1, 1, 1, 1], "shadow": 8},
        {"class": "Button", "onClick": "MainCode.pushedNextButton"}]},
      {"name": "ButtonFinger", "components": [
        {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [90, 90]},
        {"class": "Image", "icon": "finger", "iconScale": 0.62, "radius": 45, "backdrop": [1, 1, 1, 0.85], "color": [0.25, 0.3, 0.4, 1], "shadow": 6},
        {"class": "Button", "onClick": "MainCode.pushedFingerButton"}]},
      {"name": "ButtonHide", "components": [
        {"class": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "sizeDelta": [90, 90]},
        {"class": "Image", "icon": "eye", "iconScale": 0.62, "radius": 45, "backdrop": [1, 1, 1, 0.85], "color": [0.25, 0.3, 0.4, 1], "shadow": 6},
        {"class": "Button", "onClick": "MainCode.pushedHideButton"}]},
      {"name": "Good", "components": [
        {"class": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "anchoredPosition": [0, 260], "sizeDelta": [560, 170]},
        {"class": "Image", "color": [1, 1, 1, 0.95], "radius": 40, "shadow": 14}],
       "children": [
        {"name": "text", "components": [
          {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -30]},
          {"class": "Text", "text": "GOOD JOB!", "fontSize": 92, "bold": true, "color": [1, 0.55, 0.2, 1]}]},
        {"name": "check", "components": [
          {"class": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "sizeDelta": [90, 90]},
          {"class": "Image", "icon": "check", "iconScale": 0.6, "radius": 45, "backdrop": [0.3, 0.75, 0.4, 1], "color": [1, 1, 1, 1], "shadow": 6}]}]},
      {"name": "hint", "components": [
        {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 120], "sizeDelta": [-240, 60]},
        {"class": "Text", "text": "Draw a line to cut the blocks", "fontSize": 34, "color": [0.2, 0.25, 0.35, 1]}]}]}]}]}
)json";

// One captured picture: four bytes per pixel, top row first.
struct Frame {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    glm::ivec3 at(int x, int y) const {  // y from the bottom
        // The row is flipped because the rows are stored from the top. At 720 x 1280, at(0, 0)
        // reads row 1279, so i is 1279 * 720 * 4 = 3683520. Nothing checks the range: x must lie
        // in 0..w-1 and y in 0..h-1.
        const std::size_t i = (std::size_t(h - 1 - y) * w + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

class ScreenshotShowcase : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp returns at once and keeps the test body from running, so no test touches
        // a window that was never opened. A failed ASSERT below has the same effect.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
        engine::SdlWindowOptions wo;  // the default portrait 720 x 1280
        std::string error;
        ASSERT_TRUE(window.open(wo, error)) << error;
        // Capture is switched on before the first frame runs, since draw() reads its picture back
        // through lastFrame.
        window.setCaptureFrames(true);
        tw.world.setBackend(&window);
        tw.load(kScene);
    }
    // Runs the world for the given number of frames and returns the last picture. The check inside
    // is an EXPECT because a gtest ASSERT can't be used in a function that returns a value.
    Frame draw(int frames = 2) {
        tw.world.runFrames(frames);
        Frame f;
        EXPECT_TRUE(window.lastFrame(f.rgba, f.w, f.h));
        return f;
    }
    // The path starts below Canvas, as in "ViewArea/ButtonRetry". Callers use the result without a
    // check, so it has to name an object of kScene.
    engine::Object* overlay(const char* path) { return tw.find("Canvas")->findChild(path); }
    // Declared before tw so that it is destroyed after it: the world is given this object's
    // address.
    engine::SdlBackend window;
    testing_support::TestWorld tw;
};

TEST_F(ScreenshotShowcase, RoundButtonsSitWhereTheLayoutPutsThemAndHideWhole) {
    Frame f = draw();
    // The pixel figures below hold only for a 720-wide picture, so another width ends the test
    // here.
    ASSERT_EQ(f.w, 720);
    auto& ui = tw.world.system<engine::UiSystem>();
    engine::Rect r;
    ASSERT_TRUE(ui.rectOf(*overlay("ViewArea/ButtonRetry"), r));
    // 720 wide against a 750 reference: 0.96 pixels per unit; 20 units of margin, 100 wide.
    EXPECT_NEAR(r.max.x, 720 - 19.2f, 0.01);
    EXPECT_NEAR(r.size().x, 96.0f, 0.01);
    // The backdrop is near white just inside its rim, the sky shows just outside its corner.
    const int inX = int(r.min.x + 10), inY = int(r.center().y);
    // Ten pixels in from the left edge at mid height, where the circle is at its widest.
    glm::ivec3 rim = f.at(inX, inY);
    EXPECT_GT(rim.r, 220);
    EXPECT_GT(rim.g, 220);
    // Three pixels in from both sides of the 96-pixel box is 45 * 1.41, about 64 pixels from its
    // centre, well outside the 48-pixel radius.
    glm::ivec3 corner = f.at(int(r.min.x + 3), int(r.max.y - 3));
    EXPECT_LT(corner.r, 200) << "the round backdrop leaves its square corner to the sky";

    // Saved before the button is hidden below, so the kept picture shows all of them.
    if (const char* keep = std::getenv("STROKEFALL_KEEP_SCREENSHOT")) {
        std::string error;
        EXPECT_TRUE(window.saveScreenshot(keep, &error)) << error;
    }

    // The same pixel is read again after the change: red above 220 was the backdrop, red under 200
    // is the sky behind it.
    overlay("ViewArea/ButtonRetry")->getComponent<engine::Button>()->setImageEnabled(false);
    Frame hidden = draw();
    glm::ivec3 gone = hidden.at(inX, inY);
    EXPECT_LT(gone.r, 200) << "a disabled image takes its backdrop with it";
}

TEST_F(ScreenshotShowcase, PressedButtonShrinksWhileHeld) {
    auto& ui = tw.world.system<engine::UiSystem>();
    engine::Rect r;
    ASSERT_TRUE(ui.rectOf(*overlay("ViewArea/ButtonNext"), r));
    Frame before = draw();
    // Taken from the rectangle at rest and used for both pictures, so only the drawing can change
    // what is found there.
    const int x = int(r.min.x + 2), y = int(r.center().y);
    // Blue tells the two apart: the backdrop's is 0.4 * 255 = 102, while the sky's runs from 209
    // to 242.
    EXPECT_LT(before.at(x, y).b, 150) << "the green backdrop reaches its rim";
    // Press it without a window event: the world's pointer is set for one frame by hand.
    tw.world.setBackend(nullptr);
    // A reference, so the writes below land in the world's own pointer state.
    auto& p = tw.world.pointer();
    p.wentDown = true;
    p.held = true;
    p.position = r.center();
    // Steps the world once by a fixed 1/60 s, in which the button sees the pointer go down at its
    // centre.
    tw.world.frame(1.0 / 60.0);
    // The window has to be back before draw(), which takes its picture from it.
    tw.world.setBackend(&window);
    ASSERT_TRUE(overlay("ViewArea/ButtonNext")->getComponent<engine::Button>()->pressed());
    // No release comes from the window, so the press holds while the next frame is drawn.
    Frame after = draw(1);
    // The probe sits only about two pixels inside the resting edge, so a slight shrink about the
    // centre is enough to bare it.
    EXPECT_GT(after.at(x, y).b, 170) << "the pressed button is drawn smaller, uncovering the sky";
}

}  // namespace
