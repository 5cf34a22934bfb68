// Vertical layouts and scroll views: stacking, fitting text, dragging the content or turning a
// mouse wheel over it within its ends, and taps clipped to the view.
#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/vertical_layout.h"
#include "tests/support/test_world.h"

namespace {

// 750 x 1334 screen, one unit per pixel. The view is 400 tall, from y 467 to 867.
const char* kDialog = R"({"objects": [
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "View", "components": [
      {"class": "RectTransform", "sizeDelta": [600, 400]},
      {"class": "Image", "color": [1, 1, 1, 1]},
      {"class": "ScrollView", "content": {"ref": "Canvas/View/Content"}}],
     "children": [
      {"name": "Content", "components": [
        {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 10]},
        {"class": "VerticalLayout", "spacing": 10, "padding": [20, 20, 30, 30]}],
       "children": [
        {"name": "A", "components": [{"class": "RectTransform", "sizeDelta": [0, 200]}, {"class": "Image"}]},
        {"name": "Hidden", "active": false, "components": [{"class": "RectTransform", "sizeDelta": [0, 999]}]},
        {"name": "B", "components": [{"class": "RectTransform", "sizeDelta": [0, 300]},
                                     {"class": "Image"}, {"class": "Button", "onClick": "Dialog.ok"}]},
        {"name": "Words", "components": [{"class": "RectTransform"},
          {"class": "RichText", "fontSize": 40, "text": "one\ntwo\nthree"}]}]}]}]}]})";

// Loads the dialog into a fresh world for each test and plays the player's part. The pointer
// helper feeds one frame of input at a time, rect reads back where things ended up, and oks counts
// the clicks that reached button B.
class UiScroll : public ::testing::Test {
protected:
    void SetUp() override {
        tw.world.screen() = {750, 1334};
        tw.load(kDialog);
        // The click binding needs a Behaviour as its owner, and a plain one on the canvas serves.
        // The pointer only refers to it.
        owner = &tw.find("Canvas")->addComponent<engine::Behaviour>();
        // The name must match B's onClick in kDialog, or a tap would never be counted.
        ui().actions().bind(*owner, "Dialog.ok", [this] { ++oks; });
        // Lets the layout run once, so that tests start from settled rects.
        tw.frames(1);
    }
    engine::UiSystem& ui() { return tw.world.system<engine::UiSystem>(); }
    engine::Rect rect(const char* name) {
        engine::Rect r;
        EXPECT_TRUE(ui().rectOf(*tw.find(name), r)) << name;
        return r;
    }
    // Runs one frame with the given edges. A press sets held, a call with neither edge keeps it,
    // and a release clears it, so a drag is (true, false), any number of (false, false), then
    // (false, true).
    void pointer(bool down, bool up, glm::vec2 at) {
        auto& p = tw.world.pointer();
        p.wentDown = down;
        p.wentUp = up;
        p.held = down || (!up && p.held);
        p.position = at;
        tw.frames(1);
        // The edges last for one frame; left set, the next frame would see a second press or
        // release.
        p.wentDown = p.wentUp = false;
    }
    testing_support::TestWorld tw;
    engine::Behaviour* owner = nullptr;
    int oks = 0;
};

// The inactive child of height 999 must add neither its height nor a gap. The total is 724, of
// which the text gives 3 x 40 x 1.2 = 144.
TEST_F(UiScroll, LayoutStacksShownChildrenAndFitsText) {
    auto* layout = tw.find("Content")->getComponent<engine::VerticalLayout>();
    // 30 + 200 + 10 + 300 + 10 + three lines of 48 + 30.
    EXPECT_NEAR(layout->contentHeight(), 30 + 200 + 10 + 300 + 10 + 3 * 48 + 30, 1e-3);
    const engine::Rect view = rect("View"), a = rect("A"), b = rect("B");
    // Padding is 30 at the top and 20 at the sides, so A spans 637 to 837 and B starts 10 below
    // it, at 627.
    EXPECT_NEAR(a.max.y, view.max.y - 30, 1e-3);
    EXPECT_NEAR(a.min.x, view.min.x + 20, 1e-3);
    EXPECT_NEAR(a.max.x, view.max.x - 20, 1e-3);
    EXPECT_NEAR(b.max.y, a.min.y - 10, 1e-3);
    // The content's own height of 10 from the scene is replaced by the fitted height, which the
    // scroll range depends on.
    EXPECT_NEAR(rect("Content").size().y, layout->contentHeight(), 1e-3);
}

TEST_F(UiScroll, DragMovesTheContentWithinItsEndsAndIsNotATap) {
    auto* view = tw.find("View")->getComponent<engine::ScrollView>();
    const float range = view->range();
    // What can be scrolled is the content height less the view height, 324 here.
    EXPECT_NEAR(range, 724 - 400, 1e-3);
    // Taken before the drag, because B moves with the content. B spans 327 to 627, so its centre
    // at 477 is just inside the view, which starts at 467.
    const glm::vec2 onB = rect("B").center();
    pointer(true, false, onB);
    pointer(false, false, onB + glm::vec2(0, 100));
    pointer(false, true, onB + glm::vec2(0, 150));
    // The offset is the whole way from press to release, so the last 50 pixels, which arrive in
    // the release frame, count too.
    EXPECT_NEAR(view->offset(), 150, 1e-3);
    EXPECT_EQ(oks, 0) << "a drag that started on the button is a scroll";
    // Far past the end stops at the end.
    pointer(true, false, {375, 500});
    // 150 + 800 would be 950, so the offset is held at 324. The move comes in the release frame
    // alone.
    pointer(false, true, {375, 1300});
    EXPECT_NEAR(view->offset(), range, 1e-3);
    pointer(true, false, {375, 860});
    pointer(false, true, {375, 0});
    EXPECT_NEAR(view->offset(), 0, 1e-3);
}

TEST_F(UiScroll, AMouseWheelOverTheViewOrItsPanelScrollsItWithinItsEnds) {
    auto* view = tw.find("View")->getComponent<engine::ScrollView>();
    // Turns the wheel for one frame, then clears it so that later frames do not scroll again.
    auto wheel = [&](float notches, glm::vec2 at) {
        tw.world.pointer().position = at;
        tw.world.desktopInput().wheel = notches;
        tw.frames(1);
        tw.world.desktopInput().wheel = 0.0f;
    };
    const glm::vec2 onView = rect("View").center();
    wheel(-1.0f, onView);  // toward the player: on down the text
    EXPECT_NEAR(view->offset(), engine::UiSystem::kWheelNotch, 1e-3);
    wheel(-10.0f, onView);
    EXPECT_NEAR(view->offset(), view->range(), 1e-3);
    // Well below the view, whose bottom edge is at 467, so the offset must stay as it was.
    wheel(1.0f, {375, 100});  // over nothing of the overlay
    EXPECT_NEAR(view->offset(), view->range(), 1e-3);
    wheel(10.0f, onView);
    EXPECT_NEAR(view->offset(), 0, 1e-3);
    EXPECT_EQ(oks, 0);

    // Put in a panel with a margin: over the margin the wheel scrolls the view inside.
    tw.load(R"({"objects": [{"name": "PanelCanvas", "components": [{"class": "Canvas", "sortingOrder": 1}],
      "children": [{"name": "Panel", "components": [{"class": "RectTransform", "sizeDelta": [700, 600]},
                                                    {"class": "Image", "color": [1, 1, 1, 1]}]}]}]})");
    // The view keeps its 600 x 400 size, centred in the 700 x 600 panel, which leaves 100 pixels
    // of panel below it.
    tw.find("View")->setParent(tw.find("Panel"));
    tw.frames(1);
    const engine::Rect panel = rect("Panel"), v = rect("View");
    // Makes sure there is a margin to aim at, so the point halfway down it is outside the view and
    // the next check really tests the panel.
    ASSERT_GT(v.min.y, panel.min.y + 50);
    wheel(-1.0f, {panel.center().x, (panel.min.y + v.min.y) * 0.5f});
    EXPECT_NEAR(view->offset(), engine::UiSystem::kWheelNotch, 1e-3);
}

TEST_F(UiScroll, TapsAreClippedToTheView) {
    // B starts at the view's top part; once scrolled fully up its upper part lies above the view.
    auto* view = tw.find("View")->getComponent<engine::ScrollView>();
    // Far beyond the range, so scrollTo has to clamp it to 324. B then spans 651 to 951 while the
    // view ends at 867.
    view->scrollTo(1e6f);
    EXPECT_NEAR(view->offset(), view->range(), 1e-3);
    const engine::Rect v = rect("View"), b = rect("B");
    ASSERT_GT(b.max.y, v.max.y);
    // This point is within B's rect but above the view, so only clipping can keep the button from
    // being hit.
    EXPECT_EQ(ui().hitTest({b.center().x, v.max.y + 5}), nullptr);
    // Five pixels below the lower of the two tops, so it is inside both B and the view.
    const glm::vec2 inside{b.center().x, std::min(b.max.y, v.max.y) - 5};
    EXPECT_EQ(ui().hitTest(inside), tw.find("B")->getComponent<engine::Button>());
    // Press and release in the same frame, with no movement, make a tap and not a drag.
    pointer(true, true, inside);
    EXPECT_EQ(oks, 1);
}

}  // namespace
