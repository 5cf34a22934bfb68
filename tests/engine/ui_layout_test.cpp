// Overlay layout: canvas scaling from the reference phone, anchors, pivots, offsets, scale.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_world.h"

using engine::Rect;
using engine::RectTransform;

namespace {

// With match 0 the factor is the width ratio, with 1 the height ratio, and in between a geometric
// blend. For 1080 x 2340 the ratios are 1.44 and about 1.754, so a match of 0.5 gives the square
// root of their product, about 1.589. A screen of no size must give 1, not 0, so later sizes do
// not collapse.
TEST(UiCanvas, ScaleFactorFollowsWidthHeightOrBoth) {
    struct Case {
        int w, h;
        float match;
        float expect;
    };
    const Case cases[] = {
        {750, 1334, 0.5f, 1.0f},
        {1500, 2668, 0.5f, 2.0f},
        {1080, 2340, 0.0f, 1080.0f / 750.0f},
        {1080, 2340, 1.0f, 2340.0f / 1334.0f},
        {1080, 2340, 0.5f, std::sqrt((1080.0f / 750.0f) * (2340.0f / 1334.0f))},
        {1536, 2048, 1.0f, 2048.0f / 1334.0f},
        {0, 0, 0.5f, 1.0f},
    };
    for (const auto& c : cases) {
        // Only the match is set, so the expected numbers hold only while a new Canvas defaults to
        // a 750 x 1334 reference.
        engine::Canvas canvas;
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.scaleFactor(c.w, c.h), c.expect, 1e-4) << c.w << "x" << c.h << " match " << c.match;
    }
}

// Rects are min and max corners with y growing upward. The size is the anchor span plus sizeDelta,
// and the pivot says which point of the rect sits at the anchor plus anchoredPosition. In the
// top-right row that point is (750 - 20, 1334 - 30) = (730, 1304), and as the pivot is (1, 1) it
// is the max corner, so 120 off each side gives the min corner (610, 1184).
TEST(UiRectTransform, PlacementTable) {
    const Rect parent{{0, 0}, {750, 1334}};
    struct Case {
        const char* what;
        glm::vec2 aMin, aMax, pivot, pos, size;
        // Pixels per canvas unit. It multiplies both offset and size: at 2, an offset of 10 and a
        // size of 50 give 20 to 120.
        float unit;
        Rect expect;
    };
    const Case cases[] = {
        {"centred fixed size", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, 1, {{325, 642}, {425, 692}}},
        {"stretched with margins", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -40}, 1, {{20, 20}, {730, 1314}}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {120, 120}, 1, {{610, 1184}, {730, 1304}}},
        {"bottom-left at double scale", {0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}, 2, {{20, 20}, {120, 120}}},
        {"top strip", {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 200}, 1, {{0, 1134}, {750, 1334}}},
    };
    for (const auto& c : cases) {
        RectTransform rt;
        rt.anchorMin = c.aMin;
        rt.anchorMax = c.aMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.pos;
        rt.sizeDelta = c.size;
        // The last three arguments stay at one, zero and one in every row, so rows differ only by
        // the transform's own fields and the unit.
        Rect r = rt.place(parent, c.unit, glm::vec2(1), glm::vec2(0), glm::vec2(1));
        EXPECT_NEAR(r.min.x, c.expect.min.x, 1e-3) << c.what;
        EXPECT_NEAR(r.min.y, c.expect.min.y, 1e-3) << c.what;
        EXPECT_NEAR(r.max.x, c.expect.max.x, 1e-3) << c.what;
        EXPECT_NEAR(r.max.y, c.expect.max.y, 1e-3) << c.what;
    }
}

// The canvas matches width alone, so one unit is the screen width over 750 pixels. ViewArea's
// sizeDelta of -40 leaves 20 units free on each side. Logo and Star leave out some anchors and
// pivots, and the tests rely on the defaults being the centre.
const char* kOverlay = R"({"objects": [
  {"name": "Canvas", "components": [{"class": "Canvas", "referenceResolution": [750, 1334], "matchWidthOrHeight": 0}],
   "children": [
    {"name": "ViewArea", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                          "sizeDelta": [-40, -40]}],
     "children": [
      {"name": "ButtonSettings", "components": [
         {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [110, 110]},
         {"class": "Image", "icon": "settings"}]},
      {"name": "Logo", "scale": [2, 2, 1], "components": [
         {"class": "RectTransform", "sizeDelta": [200, 100]}],
       "children": [
        {"name": "Star", "components": [{"class": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
                                          "sizeDelta": [20, 20], "anchoredPosition": [10, 0]}]}]}]}]}]})";

TEST(UiLayout, ScreenRectsOfASmallOverlay) {
    testing_support::TestWorld tw;
    tw.world.screen() = {1500, 2668};  // twice the reference phone
    tw.load(kOverlay);
    auto& ui = tw.world.system<engine::UiSystem>();
    Rect r;
    ASSERT_TRUE(ui.rectOf(*tw.find("ButtonSettings"), r));
    // 20 units of margin at 2 pixels per unit, pinned to the top left.
    EXPECT_NEAR(r.min.x, 40, 1e-3);
    // The top edge is max.y, so the margin is taken off the screen height.
    EXPECT_NEAR(r.max.y, 2668 - 40, 1e-3);
    EXPECT_NEAR(r.size().x, 220, 1e-3);

    // The logo's scale doubles it about its centre, and its child goes with it.
    ASSERT_TRUE(ui.rectOf(*tw.find("Logo"), r));
    // 200 units x 2 pixels per unit x the logo's own scale of 2.
    EXPECT_NEAR(r.size().x, 800, 1e-3);
    // Half the screen width of 1500: scaling about the centre must not shift it.
    EXPECT_NEAR(r.center().x, 750, 1e-3);
    Rect star;
    ASSERT_TRUE(ui.rectOf(*tw.find("Star"), star));
    EXPECT_NEAR(star.size().x, 80, 1e-3);
    // The star's offset of 10 units is scaled by both the canvas and the logo, so it is 40 pixels.
    // The logo ends at 750 + 400 = 1150, which puts the star's centre at 1190.
    EXPECT_NEAR(star.center().x, r.max.x + 10 * 2 * 2, 1e-3);
    // With no vertical offset, the star's centre lies right on the logo's top edge.
    EXPECT_NEAR(star.center().y, r.max.y, 1e-3);

    // A clip moving the object's local position moves the element in canvas units.
    tw.find("ButtonSettings")->transform().setLocalPosition({5, -5, 0});
    // No frame has run since the move, so rectOf must work from the current transform and not from
    // the places of the last frame. Five units are 10 pixels, taking the left edge from 40 to 50.
    ASSERT_TRUE(ui.rectOf(*tw.find("ButtonSettings"), r));
    EXPECT_NEAR(r.min.x, 50, 1e-3);
    EXPECT_NEAR(r.max.y, 2668 - 50, 1e-3);

    // Fetched before its parent is hidden, so the check does not depend on whether find reaches
    // objects below an inactive one.
    engine::Object* button = tw.find("ButtonSettings");
    tw.find("ViewArea")->setActive(false);
    // The button itself is still active; a hidden ancestor alone is enough to leave it without a
    // rect.
    EXPECT_FALSE(ui.rectOf(*button, r));
}

// The screen changes after the load and again between two queries with no frame run, so the scale
// cannot be fixed at load time. The button goes from 110 to 158.4 pixels wide, a ratio of 1.44,
// and the height ratio plays no part.
TEST(UiLayout, FollowsTheScreenWhenItChanges) {
    testing_support::TestWorld tw;
    tw.load(kOverlay);
    auto& ui = tw.world.system<engine::UiSystem>();
    Rect a, b;
    tw.world.screen() = {750, 1334};
    ASSERT_TRUE(ui.rectOf(*tw.find("ButtonSettings"), a));
    tw.world.screen() = {1080, 2340};
    ASSERT_TRUE(ui.rectOf(*tw.find("ButtonSettings"), b));
    EXPECT_NEAR(b.size().x / a.size().x, 1080.0f / 750.0f, 1e-4);
    // The 20 unit margin grows with the scale too: 28.8 pixels below the top.
    EXPECT_NEAR(b.max.y, 2340 - 20 * 1080.0f / 750.0f, 1e-3);
}

// A dialog panel hugs its content, within a floor and the room its parent leaves.
TEST(UiLayout, FitHeightHugsTheContentWithinItsBounds) {
    // One line needs 48 + 200 = 248 and is raised to the floor of 400. Eight need 584, which lies
    // within the bounds. Sixty need 3080 and are cut to the parent's 1334 less the margin of 100.
    struct Case {
        int lines;
        float expect;
    };
    // 750 x 1334: one unit one pixel. Each line of the label is 40 x 1.2 = 48 units; 200 around.
    const Case cases[] = {{1, 400.0f}, {8, 8 * 48.0f + 200.0f}, {60, 1334.0f - 100.0f}};
    for (const Case& c : cases) {
        testing_support::TestWorld tw;
        tw.world.screen() = {750, 1334};
        // The panel's sizeDelta height of 10 is a placeholder that FitHeight must replace, while
        // its width stays with the anchors.
        tw.load(R"({"objects": [{"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
          {"name": "Panel", "components": [
            {"class": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [1, 0.5], "sizeDelta": [-60, 10]},
            {"class": "FitHeight", "content": {"ref": "Canvas/Panel/Contents"}, "extra": 200, "minHeight": 400, "margin": 100}],
           "children": [{"name": "Contents", "components": [
             {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1]},
             {"class": "VerticalLayout"}],
             "children": [{"name": "Label", "components": [{"class": "RectTransform"}, {"class": "Text", "fontSize": 40}]}]}]}]}]})");
        std::string text = "line";
        // Starts at 1 because the text already holds the first line.
        for (int i = 1; i < c.lines; ++i) text += "\nline";
        tw.find("Label")->getComponent<engine::Text>()->setText(text);
        // One frame has to carry the new text height from the label through Contents to the panel.
        tw.frames(1);
        Rect r;
        ASSERT_TRUE(tw.world.system<engine::UiSystem>().rectOf(*tw.find("Panel"), r));
        EXPECT_NEAR(r.size().y, c.expect, 0.01) << c.lines << " lines";
        // The panel is anchored at half the parent's height, so it grows evenly up and down and
        // its centre stays at 1334 / 2.
        EXPECT_NEAR(r.center().y, 667.0f, 0.01);
    }
}

}  // namespace

// A stack of fitted cards (a vertical layout of vertical layouts): hiding a row of the first card
// moves the second card up in the very frame, with no frame drawn at the old places.
TEST(UiVerticalLayout, NestedFittedLayoutsSettleInTheSameFrame) {
    testing_support::TestWorld tw;
    tw.world.screen() = {750, 1334};
    // The heights of 10 on Stack and Card are placeholders that their layouts must replace with
    // the height of their rows.
    tw.load(R"({"objects": [{"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"name": "Stack", "components": [{"class": "RectTransform", "sizeDelta": [600, 10]},
                                       {"class": "VerticalLayout", "spacing": 20, "childrenFitText": false}],
       "children": [
        {"name": "Card", "components": [{"class": "RectTransform", "sizeDelta": [0, 10]},
                                        {"class": "VerticalLayout", "spacing": 10, "padding": [0, 0, 20, 20]}],
         "children": [
          {"name": "Row1", "components": [{"class": "RectTransform", "sizeDelta": [0, 100]}]},
          {"name": "Row2", "components": [{"class": "RectTransform", "sizeDelta": [0, 100]}]}]},
        {"name": "Under", "components": [{"class": "RectTransform", "sizeDelta": [0, 50]}]}]}]}]})");
    auto& ui = tw.world.system<engine::UiSystem>();
    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. After
    // a failure the returned number means nothing, but the name is reported.
    auto top = [&](const char* name) {
        Rect r;
        EXPECT_TRUE(ui.rectOf(*tw.find(name), r)) << name;
        return r.max.y;
    };
    tw.frames(1);
    const float stackTop = top("Stack");
    EXPECT_NEAR(stackTop - top("Under"), 250 + 20, 1e-3);  // the card: 20 + 100 + 10 + 100 + 20
    engine::Object* row2 = tw.find("Row2");
    row2->setActive(false);
    // A single frame is the point of the test: Card has to shrink before Stack places Under, or
    // Under would lag one frame behind.
    tw.frames(1);
    // The hidden row takes its spacing with it, leaving the card at 20 + 100 + 20. The stack's top
    // is measured again, since it may move when the stack's height changes.
    EXPECT_NEAR(top("Stack") - top("Under"), 140 + 20, 1e-3);
    row2->setActive(true);
    tw.frames(1);
    EXPECT_NEAR(top("Stack") - top("Under"), 250 + 20, 1e-3);
}
