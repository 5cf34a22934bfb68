// Overlay taps: which button a point hits, what blocks or passes a tap, and handler dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_actions.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_world.h"

using engine::Button;
using engine::Object;

namespace {

// 750 x 1334 screen: one canvas unit is one pixel.
const char* kOverlay = R"({"objects": [
  {"name": "MainCode"},
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "ViewArea", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
     "children": [
      {"name": "ButtonFull", "active": false, "components": [
         {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"class": "Image", "color": [0, 0, 0, 0]},
         {"class": "Button", "onClick": "MainCode.pushedFullButton"}]},
      {"name": "ButtonNext", "components": [
         {"class": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [100, 100]},
         {"class": "Image", "icon": "next"},
         {"class": "Button", "onClick": "MainCode.pushedNextButton"}],
       "children": [{"name": "Label", "components": [{"class": "RectTransform", "sizeDelta": [40, 40]},
                                                     {"class": "Image", "color": [1, 1, 1, 1]}]}]},
      {"name": "ButtonRetry", "components": [
         {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [100, 100]},
         {"class": "Image", "icon": "retry"},
         {"class": "Button", "onClick": "MainCode.pushedRetryButton"}]},
      {"name": "Settings", "active": false, "components": [
         {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"class": "Image", "color": [0, 0, 0, 0.6]}],
       "children": [{"name": "ButtonClose", "components": [
         {"class": "RectTransform", "sizeDelta": [120, 120]},
         {"class": "Image", "icon": "close"},
         {"class": "Button", "onClick": "MainCode.pushedCloseButton"}]}]}]}]}]})";

const glm::vec2 kNext(700, 1284), kRetry(50, 1284), kMiddle(375, 667), kEmpty(375, 300);

/// Counts the handlers it has bound.
class Handlers : public engine::Behaviour {
public:
    std::vector<std::string> calls;
    void awake() override {
        auto& a = world().system<engine::UiSystem>().actions();
        for (const char* m : {"pushedNextButton", "pushedRetryButton", "pushedCloseButton", "pushedFullButton"})
            a.bind(*this, std::string("MainCode.") + m, [this, m] { calls.push_back(m); });
    }
};

class UiInput : public ::testing::Test {
protected:
    void SetUp() override {
        tw.world.screen() = {750, 1334};
        tw.load(kOverlay);
        handlers = &tw.find("MainCode")->addComponent<Handlers>();
        ui = &tw.world.system<engine::UiSystem>();
    }
    void press(glm::vec2 at) { step(true, false, true, at); }
    void release(glm::vec2 at) { step(false, true, false, at); }
    void tap(glm::vec2 at) { step(true, true, false, at); }
    void step(bool down, bool up, bool held, glm::vec2 at) {
        auto& p = tw.world.pointer();
        p.wentDown = down;
        p.wentUp = up;
        p.held = held;
        p.position = at;
        tw.frames(1);
        seenDown = seenDown || p.wentDown;
        sceneSeenDown = sceneSeenDown || tw.world.scenePointer().wentDown;
        p.wentDown = p.wentUp = false;
    }
    /// Overlay objects by name, hidden ones included.
    Object* hidden(const char* name) { return tw.find("Canvas")->findChild(std::string("ViewArea/") + name); }
    testing_support::TestWorld tw;
    Handlers* handlers = nullptr;
    engine::UiSystem* ui = nullptr;
    bool seenDown = false;
    bool sceneSeenDown = false;
};

Button* buttonOf(testing_support::TestWorld& tw, const char* name) { return tw.find(name)->getComponent<Button>(); }

TEST_F(UiInput, HitTestFindsTheButtonUnderThePoint) {
    EXPECT_EQ(ui->hitTest(kNext), buttonOf(tw, "ButtonNext"));
    EXPECT_EQ(ui->hitTest(kRetry), buttonOf(tw, "ButtonRetry"));
    // A graphic inside a button belongs to the button.
    EXPECT_EQ(ui->hitTest(glm::vec2(700, 1284)), buttonOf(tw, "ButtonNext"));
    EXPECT_EQ(ui->hitTest(kEmpty), nullptr);
}

TEST_F(UiInput, TapCallsTheNamedHandlerAndStillReachesThePointer) {
    tap(kNext);
    EXPECT_EQ(handlers->calls, std::vector<std::string>{"pushedNextButton"});
    EXPECT_TRUE(seenDown);  // the press is there for the stroke as well
    EXPECT_TRUE(sceneSeenDown);
    press(kRetry);
    EXPECT_TRUE(buttonOf(tw, "ButtonRetry")->pressed());
    EXPECT_EQ(handlers->calls.size(), 1u);
    release(kRetry);
    EXPECT_EQ(handlers->calls.back(), "pushedRetryButton");
    EXPECT_FALSE(buttonOf(tw, "ButtonRetry")->pressed());
}

TEST_F(UiInput, PressThatEndsElsewhereDoesNothing) {
    press(kNext);
    step(false, false, true, kEmpty);
    release(kEmpty);
    press(kEmpty);
    release(kNext);
    EXPECT_TRUE(handlers->calls.empty());
}

TEST_F(UiInput, AnOpenPanelBlocksTheButtonsBelowIt) {
    hidden("Settings")->setActive(true);
    EXPECT_EQ(ui->hitTest(kNext), nullptr);
    tap(kNext);
    tap(kMiddle);
    EXPECT_EQ(handlers->calls, std::vector<std::string>{"pushedCloseButton"});
}

TEST_F(UiInput, CanvasGroupsPassOrRefuseTaps) {
    hidden("Settings")->setActive(true);
    auto& group = hidden("Settings")->addComponent<engine::CanvasGroup>();
    group.blocksRaycasts = false;
    // Nothing in the panel catches taps now, so the button below gets them.
    EXPECT_EQ(ui->hitTest(kNext), buttonOf(tw, "ButtonNext"));
    EXPECT_EQ(ui->hitTest(kMiddle), nullptr);
    group.blocksRaycasts = true;
    group.interactable = false;
    EXPECT_EQ(ui->hitTest(kMiddle), nullptr);
    EXPECT_EQ(ui->hitTest(kNext), nullptr);
}

TEST_F(UiInput, InvisibleFullScreenButtonTakesTapsAnywhere) {
    hidden("ButtonFull")->setActive(true);
    // It lies under the corner buttons in drawing order, so they still win there.
    EXPECT_EQ(ui->hitTest(kNext), buttonOf(tw, "ButtonNext"));
    tap(kEmpty);
    EXPECT_EQ(handlers->calls, std::vector<std::string>{"pushedFullButton"});
}

TEST_F(UiInput, DisabledImageMakesAButtonUntappable) {
    Button* retry = buttonOf(tw, "ButtonRetry");
    retry->setImageEnabled(false);
    EXPECT_FALSE(retry->imageEnabled());
    EXPECT_TRUE(tw.find("ButtonRetry")->activeSelf());
    EXPECT_EQ(ui->hitTest(kRetry), nullptr);
    retry->setImageEnabled(true);
    EXPECT_EQ(ui->hitTest(kRetry), retry);
    retry->interactable = false;
    EXPECT_EQ(ui->hitTest(kRetry), nullptr);
}

TEST_F(UiInput, HandlersLapseWithTheirOwnerAndMissingOnesAreLogged) {
    tw.find("MainCode")->destroy();
    tw.frames(1);
    EXPECT_FALSE(ui->actions().has("MainCode.pushedNextButton"));
    tap(kNext);
    EXPECT_TRUE(tw.world.log().contains("button ButtonNext: no handler bound for \"MainCode.pushedNextButton\""));
}

// An ad's overlay above the game's: a banner strip that keeps its taps, and a full-screen ad (a
// modal canvas of its own) with a close button.
const char* kAdOverlay = R"({"objects": [
  {"name": "Ads", "components": [{"class": "Canvas", "sortingOrder": 10, "takesPresses": true}], "children": [
    {"name": "Banner", "components": [
       {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 100]},
       {"class": "Image", "color": [0, 0, 0, 1]}]},
    {"name": "Fullscreen", "active": false, "components": [{"class": "Canvas", "sortingOrder": 11, "modal": true}],
     "children": [
      {"name": "Backdrop", "components": [
         {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"class": "Image", "color": [0, 0, 0, 1]}]},
      {"name": "Close", "components": [
         {"class": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [100, 100]},
         {"class": "Image", "icon": "close"},
         {"class": "Button", "onClick": "MainCode.pushedCloseButton"}]}]}]}]})";

/// What the scene below the overlay saw of the pointer in one frame: D down, H held, U up, - none.
std::string seen(const engine::Pointer& p) {
    std::string s;
    if (p.wentDown) s += 'D';
    if (p.held) s += 'H';
    if (p.wentUp) s += 'U';
    return s.empty() ? "-" : s;
}

class UiPressOwner : public UiInput {
protected:
    void SetUp() override {
        UiInput::SetUp();
        tw.load(kAdOverlay);
        fullscreen = tw.find("Ads")->findChild("Fullscreen");
    }
    /// Plays the pointer through FRAMES (d down, h held, u up, t a tap in one frame, . nothing) at
    /// AT and returns what the scene saw in each frame, space-separated.
    std::string play(const std::string& frames, glm::vec2 at) {
        std::string out;
        for (char f : frames) {
            if (f == 'd') press(at);
            else if (f == 'h') step(false, false, true, at);
            else if (f == 'u') release(at);
            else if (f == 't') tap(at);
            else step(false, false, false, at);
            out += (out.empty() ? "" : " ") + seen(tw.world.scenePointer());
        }
        return out;
    }
    Object* fullscreen = nullptr;
};

const glm::vec2 kOnBanner(375, 50), kClose(700, 1284);

TEST_F(UiPressOwner, ThePressesABannerOrAFullScreenAdKeepNeverReachTheScene) {
    EXPECT_EQ(play("dhhu", kOnBanner), "- - - -");
    EXPECT_EQ(play("t", kOnBanner), "-");
    EXPECT_EQ(play("dhhu", kEmpty), "DH H H U");  // beside the banner the scene has it
    fullscreen->setActive(true);
    EXPECT_EQ(play("dhu.t", kEmpty), "- - - - -");
    // The close button's tap closes the ad and reaches nothing below it.
    EXPECT_EQ(play("du", kClose), "- -");
    EXPECT_EQ(handlers->calls, std::vector<std::string>{"pushedCloseButton"});
}

TEST_F(UiPressOwner, AFullScreenAdEndsTheScenesPressAndKeepsItsOwnAfterItCloses) {
    EXPECT_EQ(play("dh", kEmpty), "DH H");
    fullscreen->setActive(true);  // comes up under a finger that is drawing
    EXPECT_EQ(play("hhu", kEmpty), "U - -");
    EXPECT_EQ(play("dh", kEmpty), "- -");
    fullscreen->setActive(false);  // goes while its press is still down
    EXPECT_EQ(play("hu", kEmpty), "- -");
    EXPECT_EQ(play("dhu", kEmpty), "DH H U");
}

TEST(UiActions, TargetPicksTheOwnersObject) {
    testing_support::TestWorld tw;
    Object& a = tw.world.createObject("A");
    Object& b = tw.world.createObject("B");
    auto& ca = a.addComponent<engine::Behaviour>();
    auto& cb = b.addComponent<engine::Behaviour>();
    engine::UiActions actions;
    std::string who;
    actions.bind(ca, "X.go", [&] { who = "A"; });
    actions.bind(cb, "X.go", [&] { who = "B"; });
    EXPECT_TRUE(actions.call("X.go"));
    EXPECT_EQ(who, "B");  // newest first
    EXPECT_TRUE(actions.call("X.go", &a));
    EXPECT_EQ(who, "A");
    // Binding again replaces, it does not stack.
    int n = 0;
    actions.bind(ca, "X.go", [&] { ++n; });
    EXPECT_TRUE(actions.call("X.go", &a));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(actions.call("Y.go"));
}

}  // namespace
