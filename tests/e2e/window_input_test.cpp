// The window backend's input and window events, fed as real SDL events into a real window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/platform/sdl2/sdl_backend.h"

namespace {

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
        engine::SdlWindowOptions wo;
        wo.width = 360;
        wo.height = 640;
        std::string error;
        ASSERT_TRUE(window.open(wo, error)) << error;
        world.log().setEchoToStderr(false);
        world.setBackend(&window);
        world.time().targetFrameRate = -1;
        world.time().vSyncCount = 0;
        world.runFrames(2);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = 0;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        }
        SDL_PushEvent(&e);
    }
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }
    engine::SdlBackend window;
    engine::World world;
};

TEST_F(WindowInput, MouseGivesThePointerWithTheOriginAtTheBottomLeft) {
    mouse(SDL_MOUSEBUTTONDOWN, 100, 40);
    world.runFrame();
    const engine::Pointer& p = world.pointer();
    EXPECT_TRUE(p.wentDown);
    EXPECT_TRUE(p.held);
    EXPECT_EQ(p.position, glm::vec2(100, 600));
    mouse(SDL_MOUSEMOTION, 120, 60);
    world.runFrame();
    EXPECT_FALSE(p.wentDown);
    EXPECT_TRUE(p.held);
    EXPECT_EQ(p.position, glm::vec2(120, 580));
    mouse(SDL_MOUSEBUTTONUP, 130, 70);
    world.runFrame();
    EXPECT_TRUE(p.wentUp);
    EXPECT_FALSE(p.held);
    EXPECT_EQ(p.position, glm::vec2(130, 570));
}

TEST_F(WindowInput, MouseWheelNotchesAddUpForOneFrame) {
    for (int y : {-1, -2}) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    }
    world.runFrame();
    EXPECT_EQ(world.desktopInput().wheel, -3.0f);
    world.runFrame();
    EXPECT_EQ(world.desktopInput().wheel, 0.0f);
}

TEST_F(WindowInput, TypedTextAddsUpForOneFrameInOrderWithTheKeys) {
    // A desktop window takes text from the start (no screen keyboard to ask for).
    EXPECT_TRUE(SDL_IsTextInputActive());
    for (const char* t : {"ab", "", "\xc3\xa9"}) {
        SDL_Event e{};
        if (*t) {
            e.type = SDL_TEXTINPUT;
            std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
        } else {
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_LEFT;
        }
        SDL_PushEvent(&e);
    }
    world.runFrame();
    EXPECT_EQ(world.desktopInput().text, "ab\xc3\xa9");
    ASSERT_EQ(world.desktopInput().pressed.size(), 1u);
    EXPECT_EQ(world.desktopInput().pressed[0].textBefore, 2u) << "the key came after \"ab\"";
    world.runFrame();
    EXPECT_EQ(world.desktopInput().text, "");
}

TEST_F(WindowInput, CtrlVPastesTheClipboardAsTypedTextInItsPlaceAmongTheKeys) {
    ASSERT_EQ(SDL_SetClipboardText("two\r\nlines\there"), 0) << SDL_GetError();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "a ");
    SDL_PushEvent(&text);
    SDL_Event paste{};
    paste.type = SDL_KEYDOWN;
    paste.key.keysym.sym = SDLK_v;
    paste.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&paste);
    world.runFrame();
    EXPECT_EQ(world.desktopInput().text, "a two lines here");
    ASSERT_EQ(world.desktopInput().pressed.size(), 1u);
    EXPECT_TRUE(world.desktopInput().pressed[0].ctrl);
    EXPECT_EQ(world.desktopInput().pressed[0].textBefore, 2u);
}

TEST_F(WindowInput, TapWithinOneFrameIsADownAndAnUp) {
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    mouse(SDL_MOUSEBUTTONUP, 10, 10);
    world.runFrame();
    EXPECT_TRUE(world.pointer().wentDown);
    EXPECT_TRUE(world.pointer().wentUp);
    EXPECT_FALSE(world.pointer().held);
    world.runFrame();
    EXPECT_FALSE(world.pointer().wentDown);
    EXPECT_FALSE(world.pointer().wentUp);
}

TEST_F(WindowInput, APressThatMovesOnWithinItsFrameIsReadWhereItWentDown) {
    // A quick stroke: the button goes down and the mouse is already further on when the frame
    // reads its events. The stroke must start at the press.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 40);
    mouse(SDL_MOUSEMOTION, 150, 40);
    world.runFrame();
    const engine::Pointer& p = world.pointer();
    EXPECT_TRUE(p.wentDown);
    EXPECT_EQ(p.position, glm::vec2(100, 600));
    world.runFrame();
    EXPECT_FALSE(p.wentDown);
    EXPECT_TRUE(p.held);
    EXPECT_EQ(p.position, glm::vec2(150, 600));
}

TEST_F(WindowInput, FirstFingerIsThePointerAndMouseCopiesOfTouchesAreIgnored) {
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    mouse(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger is not the pointer
    world.runFrame();
    const engine::Pointer& p = world.pointer();
    EXPECT_TRUE(p.wentDown);
    EXPECT_EQ(p.position, glm::vec2(180, 480));
    finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
    finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f);
    world.runFrame();
    EXPECT_EQ(p.position, glm::vec2(90, 320));
    finger(SDL_FINGERUP, 8, 0.1f, 0.1f);
    world.runFrame();
    EXPECT_TRUE(p.held);
    mouse(SDL_MOUSEBUTTONUP, 300, 300, SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERUP, 7, 0.25f, 0.5f);
    world.runFrame();
    EXPECT_TRUE(p.wentUp);
    EXPECT_FALSE(p.held);
}

/// Notes the pause call-ins it gets.
class PauseProbe : public engine::Behaviour {
public:
    std::string heard;
    void onApplicationPause(bool paused) override { heard += paused ? "P" : "R"; }
};

TEST_F(WindowInput, MinimisePausesRestoreResumesFocusChangesNothingCloseQuits) {
    // The display's own focus events for the new window come in at their own pace: take them
    // first, then start from a focused, running window.
    for (int i = 0; i < 5; ++i) {
        SDL_Delay(10);
        world.runFrame();
    }
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    world.runFrame();
    ASSERT_FALSE(world.paused());
    auto& probe = world.createObject("probe").addComponent<PauseProbe>();
    // Minimised, the frame waits in the event queue, using no processor time, until the window
    // is restored; the focus coming back meanwhile does not end the wait. The frame after it
    // lasts a sixtieth, so the stage goes on where it was.
    const long framesBefore = world.time().frameCount;
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    std::thread restorer([&] {
        SDL_Delay(150);
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        SDL_Delay(150);
        windowEvent(SDL_WINDOWEVENT_RESTORED);
    });
    const double cpuBefore = processSeconds();
    const Uint64 start = SDL_GetPerformanceCounter();
    world.runFrame();
    const double wall = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    const double cpu = processSeconds() - cpuBefore;
    restorer.join();
    EXPECT_GT(wall, 0.28);
    EXPECT_LT(cpu, 0.1);
    EXPECT_EQ(world.time().frameCount, framesBefore + 1);
    EXPECT_NEAR(world.time().unscaledDeltaTime, 1.0f / 60.0f, 1e-6);
    EXPECT_FALSE(world.paused());
    EXPECT_EQ(probe.heard, "PR");
    // Another window taking the focus leaves the stage running in view, sound and all.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    world.runFrame();
    EXPECT_FALSE(world.paused());
    EXPECT_TRUE(world.frameDrawn());
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    world.runFrame();
    EXPECT_EQ(probe.heard, "PR");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    world.runFrame();
    EXPECT_TRUE(world.quitRequested());
}

TEST_F(WindowInput, FramesArePacedToTheTargetRate) {
    world.time().targetFrameRate = 30;
    world.runFrame();
    const Uint64 start = SDL_GetPerformanceCounter();
    world.runFrames(6);
    const double seconds = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    // Six frames at 30 per second take a fifth of a second, give or take the machine.
    EXPECT_GT(seconds, 0.17);
    EXPECT_EQ(world.screen().width, 360);
    EXPECT_EQ(world.screen().height, 640);
}

TEST(WindowFirstFrame, LastsASixtiethNotTheLoadingBeforeIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
    engine::SdlBackend window;
    engine::SdlWindowOptions wo;
    wo.width = 200;
    wo.height = 300;
    std::string error;
    ASSERT_TRUE(window.open(wo, error)) << error;
    engine::World world;
    world.setBackend(&window);
    SDL_Delay(150);  // a slow scene load
    world.runFrame();
    EXPECT_NEAR(world.time().unscaledDeltaTime, 1.0f / 60.0f, 1e-6);
}

TEST(WindowFit, APortraitWindowTallerThanTheDisplayShrinksKeepingItsShape) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
    // The suite's display is 1280 high: a 720 x 1280 window and its title bar do not fit on it.
    engine::SdlBackend window;
    engine::SdlWindowOptions wo;
    wo.fitDisplay = true;
    std::string error;
    ASSERT_TRUE(window.open(wo, error)) << error;
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    const glm::ivec2 size = window.drawableSize();
    if (usable.h - 48 >= 1280 && usable.w >= 720) {
        EXPECT_EQ(size, glm::ivec2(720, 1280)) << "room enough: the size asked for";
    } else {
        EXPECT_LE(size.y, usable.h - 48);
        EXPECT_LE(size.x, usable.w);
        EXPECT_NEAR(float(size.x) / float(size.y), 720.0f / 1280.0f, 0.005f);
    }
}

}  // namespace
