// Drawing with the mouse in a real window on the small stroke scene: the ribbon shows under the
// pointer in the frame that moved it, and vanishes when the button is released.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/platform/sdl2/sdl_backend.h"
#include "tests/support/test_world.h"

namespace {

struct Frame {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    // X from the left, Y from the top, as window events give them.
    bool white(int x, int y) const {
        const std::size_t i = (std::size_t(y) * w + x) * 4;
        return rgba[i] > 235 && rgba[i + 1] > 235 && rgba[i + 2] > 235;
    }
};

void push(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

TEST(ScreenshotStroke, RibbonFollowsTheMouseInTheSameFrame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
    engine::SdlBackend window;
    engine::SdlWindowOptions wo;
    wo.width = 360;
    wo.height = 640;
    std::string error;
    ASSERT_TRUE(window.open(wo, error)) << error;
    window.setCaptureFrames(true);
    testing_support::TestWorld tw;
    if (!tw.library().has("stroke_test")) GTEST_SKIP() << "no stroke scene in the content";
    tw.world.setBackend(&window);
    ASSERT_TRUE(tw.world.loadSceneNow("stroke_test"));
    tw.world.runFrames(3);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    // Drag along a line in the empty sky above the blocks.
    const int y = 90;
    push(SDL_MOUSEBUTTONDOWN, 60, y);
    tw.world.runFrame();
    for (int x = 80; x <= 300; x += 20) {
        push(SDL_MOUSEMOTION, x, y);
        tw.world.runFrame();
    }
    Frame held;
    ASSERT_TRUE(window.lastFrame(held.rgba, held.w, held.h));
    if (const char* keep = std::getenv("STROKEFALL_KEEP_SCREENSHOT")) window.saveScreenshot(keep);
    int under = 0;
    for (int x = 80; x <= 290; x += 10) under += held.white(x, y);
    EXPECT_GE(under, 18) << "the ribbon lies under the stroke";
    EXPECT_TRUE(held.white(298, y)) << "drawn up to where the pointer is in this very frame";
    EXPECT_FALSE(held.white(180, y + 40)) << "and not far off the stroke";

    push(SDL_MOUSEBUTTONUP, 300, y);
    tw.world.runFrame();
    tw.world.runFrame();
    Frame after;
    ASSERT_TRUE(window.lastFrame(after.rgba, after.w, after.h));
    int left = 0;
    for (int x = 80; x <= 290; x += 10) left += after.white(x, y);
    EXPECT_EQ(left, 0) << "the ribbon goes when the finger lifts";
}

}  // namespace
