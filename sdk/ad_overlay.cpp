/*
 * Builds the test ads' screens as UI objects under one root that outlives scene changes, and
 * updates them as ads are shown, timed and closed. The constructor makes both full-screen layouts
 * and the debugger once, hidden; banners and MRECs are built at their first showAdView and reused
 * after that. Buttons carry only handler names, which the constructor binds on the root canvas to
 * calls back into AdMediation. Showing a full-screen ad stores it in shown_, and updateFullscreen
 * works on that object until hideFullscreen clears it. Once the root is gone, lookups through part
 * yield null and the calls relying on them do nothing.
 */
#include "sdk/ad_overlay.h"

#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace sdk {

namespace {

using glm::vec2;
using glm::vec4;

// Above every canvas of the game and its scenes; a full-screen ad above the banner and MREC.
constexpr int kSortingOrder = 1000;
// Shared by the debugger, which is also made with fullscreen(), so it has the same order as a
// full-screen ad.
constexpr int kFullscreenSortingOrder = 1001;

// Colours are RGBA from 0 to 1. kInk and kMuted are for text on light panels, kWhite and kSoft for
// text on dark ones. kBadge also colours the stars and the earned-reward text, so changing it
// affects more than the badge.
const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const vec4 kInk{0.1f, 0.13f, 0.22f, 1.0f};
const vec4 kMuted{0.45f, 0.5f, 0.6f, 1.0f};
const vec4 kSoft{0.72f, 0.77f, 0.87f, 1.0f};
const vec4 kBadge{1.0f, 0.8f, 0.2f, 1.0f};
const vec4 kAction{0.2f, 0.47f, 0.95f, 1.0f};
const vec4 kGo{0.16f, 0.72f, 0.45f, 1.0f};

// Adds a child with a rectangle set relative to its parent. Anchors are fractions of the parent,
// with y = 1 at the top, and size is added to the span between them: where both anchors are equal
// it is the plain size, and where they differ a negative value leaves margins. In the banner's
// title, anchors 0 to 1 with width -330 give the parent's width less 330.
engine::Object& node(engine::Object& parent, const std::string& name, vec2 anchorMin, vec2 anchorMax, vec2 pivot,
                     vec2 position, vec2 size) {
    engine::Object& o = parent.createChild(name);
    auto& rt = o.addComponent<engine::RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return o;
}

/// A fixed-size element pinned to ANCHOR of its parent.
engine::Object& pinned(engine::Object& parent, const std::string& name, vec2 anchor, vec2 pivot, vec2 position,
                       vec2 size) {
    return node(parent, name, anchor, anchor, pivot, position, size);
}

// Anchors at opposite corners with a zero size make the child exactly as large as its parent, and
// it follows when the parent is resized.
engine::Object& stretched(engine::Object& parent, const std::string& name) {
    return node(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

/// A screen of its own over everything, as a phone shows a full-screen ad: while it is up no
/// press reaches the game.
engine::Object& fullscreen(engine::Object& parent, const std::string& name) {
    engine::Object& o = parent.createChild(name);
    auto& c = o.addComponent<engine::Canvas>();
    c.sortingOrder = kFullscreenSortingOrder;
    c.modal = true;
    return o;
}

// Gives O its visible shape. The image is returned so that callers can add an icon or turn off
// raycastTarget, which decorations do so that a press goes to what lies beneath them. A radius of
// half the side makes a square a circle, as with 65 on the 130 wide play mark.
engine::Image& fill(engine::Object& o, vec4 color, float radius = 0.0f, float shadow = 0.0f) {
    auto& img = o.addComponent<engine::Image>();
    img.color = color;
    img.radius = radius;
    img.shadow = shadow;
    return img;
}

// Puts the text on O itself, unlike caption, which is used where O already holds an image. textOf
// copes with both arrangements.
engine::Text& label(engine::Object& o, const std::string& text, float size, vec4 color, bool bold,
                    engine::Text::Align align = engine::Text::Align::Center) {
    auto& t = o.addComponent<engine::Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.bold = bold;
    t.alignment = align;
    return t;
}

/// A text filling its own new child of O.
engine::Text& caption(engine::Object& o, const std::string& text, float size, vec4 color, bool bold) {
    return label(stretched(o, "label"), text, size, color, bold);
}

// Stores a name and not a function, so a button can be built before its handler is bound and
// several buttons can share one handler.
void button(engine::Object& o, const char* handler) { o.addComponent<engine::Button>().onClick = handler; }

/// The yellow mark that every test ad carries.
void badge(engine::Object& parent, vec2 anchor, vec2 pivot, vec2 position, vec2 size, const char* text, float fontSize) {
    engine::Object& b = pinned(parent, "Badge", anchor, pivot, position, size);
    fill(b, kBadge, 10.0f).raycastTarget = false;
    caption(b, text, fontSize, kInk, true);
}

// Looks on the object first, for texts made by label such as the debugger's Body, then among its
// children, for those made by caption such as Countdown. Null passes through, so the result of
// findChild can be handed in directly.
engine::Text* textOf(engine::Object* o) {
    if (!o) return nullptr;
    if (auto* t = o->getComponent<engine::Text>()) return t;
    return o->getComponentInChildren<engine::Text>();
}

}  // namespace

// The tree is completed while detached and only then adopted, so the world never holds a
// half-built overlay. root_ has to be set before showAdView, since buildAdView attaches new views
// to it.
AdMediation::Overlay::Overlay(AdMediation& ads, engine::World& world) {
    auto tree = world.makeDetached(kRootName);
    engine::Object& root = *tree;
    auto& canvas = root.addComponent<engine::Canvas>();
    canvas.sortingOrder = kSortingOrder;
    canvas.takesPresses = true;  // a banner's or MREC's tap is the ad's, not the game's
    buildFullscreen(root, "Interstitial", false);
    buildFullscreen(root, "Rewarded", true);
    buildDebugger(root);
    root_ = &world.adopt(std::move(tree));
    world.keepAcrossScenes(*root_.get());

    engine::UiActions& actions = world.system<engine::UiSystem>().actions();
    // The handlers hold a bare pointer to the mediation object, which therefore has to outlive
    // every press these bindings can deliver.
    AdMediation* self = &ads;
    actions.bind(canvas, kClose, [self] { self->closeShownAd(); });
    // One binding serves the action buttons of all formats: which ad was tapped is not passed
    // along, so clickShownAd has to find that out itself.
    actions.bind(canvas, kClick, [self] { self->clickShownAd(); });
    actions.bind(canvas, kCloseDebugger, [self] { self->closeMediationDebugger(); });
}

AdMediation::Overlay::~Overlay() {
    // The root may already have been destroyed, so it is looked up through the reference before it
    // is told to go.
    if (engine::Object* r = root_.get()) r->destroy();
}

// Accepts a path with slashes, such as "Panel/Body" below the debugger. The lookup is by name, so
// renaming an object in a build method also means changing the strings that search for it.
engine::Object* AdMediation::Overlay::part(const std::string& path) const {
    engine::Object* r = root_.get();
    return r ? r->findChild(path) : nullptr;
}

// ---- banner and MREC ------------------------------------------------------------------------

engine::Object& AdMediation::Overlay::buildAdView(const std::string& id, bool mrec) {
    // The views hang below the root, so destroying the root takes them along.
    engine::Object& root = *root_.must();
    const std::string name = (mrec ? "MRec:" : "Banner:") + id;
    if (!mrec) {
        // A full-width bar, 112 high, built at the bottom edge; showAdView moves it to the top
        // when asked.
        engine::Object& b = node(root, name, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 112});
        fill(b, vec4(0, 0, 0, 1));
        badge(b, {0, 0.5f}, {0, 0.5f}, {22, 0}, {70, 44}, "Ad", 26);
        // The text begins at 110, which is 18 past the badge (22 + 70 = 92). Being 330 narrower
        // than the bar, it ends 220 before the right edge, 18 short of the button's 202 (180 +
        // 22). Changing one of these widths means adjusting the others.
        label(node(b, "Title", {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {110, 16}, {-330, 44}), "Test Ad", 32, kWhite, true,
              engine::Text::Align::Left);
        // The literal is split after \x97 because a hex escape takes in every hex digit that
        // follows; joined, the 5 and 0 would become part of the escape. The MREC's subtitle is
        // split for the same reason.
        label(node(b, "Subtitle", {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {110, -22}, {-330, 34}),
              "Banner 320\xC3\x97" "50 \xC2\xB7 test mode", 24, kSoft, false, engine::Text::Align::Left);
        engine::Object& action = pinned(b, "Action", {1, 0.5f}, {1, 0.5f}, {-22, 0}, {180, 68});
        fill(action, kAction, 34.0f);
        button(action, kClick);
        caption(action, "Open", 30, kWhite, true);
        return b;
    }
    // The picture takes the upper 300 of the 500 and the texts and button share the lower 200.
    // Counted from the bottom, the button spans 18 to 82, the subtitle 92 to 126 and the title 128
    // to 174.
    engine::Object& m = pinned(root, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 500});
    fill(m, kWhite, 26.0f, 10.0f);
    engine::Object& art = node(m, "Art", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 300});
    fill(art, vec4(0.12f, 0.55f, 0.62f, 1), 26.0f).raycastTarget = false;
    engine::Object& play = pinned(art, "Play", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 14}, {130, 130});
    auto& icon = fill(play, kWhite, 65.0f);
    icon.icon = "play";
    icon.iconScale = 0.5f;
    icon.backdrop = vec4(0, 0, 0, 0.25f);
    icon.raycastTarget = false;
    label(pinned(art, "Stars", {0.5f, 0}, {0.5f, 0}, {0, 18}, {400, 44}), "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85",
          36, kBadge, false);
    badge(m, {0, 1}, {0, 1}, {18, -18}, {130, 42}, "Test Ad", 22);
    label(node(m, "Title", {0, 0}, {1, 0}, {0.5f, 0}, {0, 128}, {-52, 46}), "Medium Rectangle", 34, kInk, true,
          engine::Text::Align::Left);
    label(node(m, "Subtitle", {0, 0}, {1, 0}, {0.5f, 0}, {0, 92}, {-52, 34}), "Test ad \xC2\xB7 300\xC3\x97" "250", 24,
          kMuted, false, engine::Text::Align::Left);
    engine::Object& action = node(m, "Action", {0, 0}, {1, 0}, {0.5f, 0}, {0, 18}, {-52, 64});
    fill(action, kAction, 32.0f);
    button(action, kClick);
    caption(action, "Learn more", 30, kWhite, true);
    return m;
}

void AdMediation::Overlay::showAdView(const std::string& id, const AdView& view) {
    // The format is part of the key, so one id can have both a banner and an MREC. A new key
    // yields an empty reference, which makes the next line build the view; later calls find it and
    // only move, recolour or toggle it.
    engine::Ref<engine::Object>& slot = views_[(view.mrec ? "MRec:" : "Banner:") + id];
    if (!slot) slot = &buildAdView(id, view.mrec);
    engine::Object& o = *slot.get();
    auto& rt = *o.getComponent<engine::RectTransform>();
    const bool top = view.position == AdViewPosition::TopCenter;
    const bool center = view.position == AdViewPosition::Centered;
    // A banner's anchors and pivot share the same y, which keeps it flush with its edge: 1 for
    // TopCenter, 0 for any other position. Its offset stays at the zero set when it was built.
    if (!view.mrec) {
        rt.anchorMin = {0, top ? 1.0f : 0.0f};
        rt.anchorMax = {1, top ? 1.0f : 0.0f};
        rt.pivot = {0.5f, top ? 1.0f : 0.0f};
        if (auto* img = o.getComponent<engine::Image>())
            img->color = vec4(view.background.r, view.background.g, view.background.b, view.background.a);
    } else {
        const float y = center ? 0.5f : top ? 1.0f : 0.0f;
        rt.anchorMin = rt.anchorMax = {0.5f, y};
        rt.pivot = {0.5f, y};
        // The pivot moves with the anchor, so the sign has to flip: -40 at the top and 40 at the
        // bottom both leave a gap of 40 inside the edge.
        rt.anchoredPosition = {0, center ? 0.0f : top ? -40.0f : 40.0f};
    }
    // Done last, so a view appears already in place. A hidden view is still built and positioned.
    o.setActive(view.shown);
}

// ---- full screen -------------------------------------------------------------------------------

void AdMediation::Overlay::buildFullscreen(engine::Object& root, const char* name, bool rewarded) {
    engine::Object& f = fullscreen(root, name);
    fill(stretched(f, "Backdrop"), vec4(0.04f, 0.06f, 0.11f, 1));  // catches every tap
    engine::Object& art = pinned(f, "Art", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 130}, {620, 620});
    fill(art, rewarded ? vec4(0.55f, 0.3f, 0.9f, 1) : vec4(0.16f, 0.42f, 0.9f, 1), 40.0f, 14.0f).raycastTarget = false;
    engine::Object& play = pinned(art, "Play", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 30}, {200, 200});
    auto& icon = fill(play, kWhite, 100.0f);
    icon.icon = "play";
    icon.iconScale = 0.5f;
    icon.backdrop = vec4(0, 0, 0, 0.22f);
    icon.raycastTarget = false;
    label(pinned(art, "Stars", {0.5f, 0}, {0.5f, 0}, {0, 40}, {500, 60}),
          "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85", 48, kBadge, false);
    label(pinned(f, "Title", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -250}, {660, 72}), "Test Ad", 60, kWhite, true);
    label(pinned(f, "Subtitle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -318}, {660, 44}),
          rewarded ? "Rewarded \xC2\xB7 watch to the end for the reward" : "Interstitial \xC2\xB7 nothing here is real", 30,
          kSoft, false);
    engine::Object& action = pinned(f, "Action", {0.5f, 0}, {0.5f, 0}, {0, 150}, {520, 104});
    fill(action, kGo, 52.0f, 6.0f);
    button(action, kClick);
    caption(action, "Learn more", 40, kWhite, true);
    badge(f, {0, 1}, {0, 1}, {28, -44}, {160, 52}, "TEST AD", 28);

    // Countdown and Close have the same rectangle on purpose: updateFullscreen keeps exactly one
    // of them active, so the number turns into the close button in place.
    engine::Object& countdown = pinned(f, "Countdown", {1, 1}, {1, 1}, {-28, -40}, {88, 88});
    fill(countdown, vec4(1, 1, 1, 0.16f), 44.0f).raycastTarget = false;
    caption(countdown, "", 40, kWhite, true);
    engine::Object& close = pinned(f, "Close", {1, 1}, {1, 1}, {-28, -40}, {88, 88});
    auto& x = fill(close, kWhite, 44.0f);
    x.icon = "close";
    x.iconScale = 0.45f;
    x.backdrop = vec4(1, 1, 1, 0.22f);
    button(close, kClose);
    if (rewarded) {
        engine::Object& reward = pinned(f, "Reward", {0.5f, 1}, {0.5f, 1}, {0, -44}, {330, 80});
        fill(reward, vec4(0, 0, 0, 0.45f), 40.0f).raycastTarget = false;
        caption(reward, "", 32, kWhite, true);
    }
    f.setActive(false);
}

void AdMediation::Overlay::showFullscreen(const std::string& /*id*/, bool rewarded) {
    // Whatever was up is hidden first, since shown_ can track only one screen and an earlier one
    // would stay on top with nothing to hide it.
    hideFullscreen();
    shown_ = part(rewarded ? "Rewarded" : "Interstitial");
    shownRewarded_ = rewarded;
    // A phase is between 0 and 3, so -1 forces the next updateFullscreen to redraw. Without it, a
    // screen reused with the same values could keep the texts and close button of its last
    // showing.
    lastSeconds_ = lastPhase_ = -1;
    if (engine::Object* o = shown_.get()) o->setActive(true);
}

void AdMediation::Overlay::hideFullscreen() {
    if (engine::Object* o = shown_.get()) o->setActive(false);
    shown_ = nullptr;
}

void AdMediation::Overlay::updateFullscreen(float secondsLeft, bool canClose, bool rewardGranted) {
    engine::Object* f = shown_.get();
    if (!f) return;
    // Rounded up, so 4.2 seconds left reads 5 and 0 appears only when the time is over.
    const int seconds = static_cast<int>(std::ceil(secondsLeft));
    // Packs both flags into one number for the comparison: closable alone is 1, reward alone is 2,
    // both together 3.
    const int phase = (canClose ? 1 : 0) | (rewardGranted ? 2 : 0);
    if (seconds == lastSeconds_ && phase == lastPhase_) return;
    lastSeconds_ = seconds;
    lastPhase_ = phase;
    if (engine::Object* c = f->findChild("Close")) c->setActive(canClose);
    if (engine::Object* c = f->findChild("Countdown")) {
        c->setActive(!canClose);
        if (engine::Text* t = textOf(c)) t->setText(std::to_string(seconds));
    }
    // An interstitial has no Reward child, so textOf returns null and this step is skipped.
    if (engine::Text* t = textOf(f->findChild("Reward"))) {
        t->setText(rewardGranted ? "Reward earned \xE2\x98\x85" : "Reward in " + std::to_string(seconds) + " s");
        t->color = rewardGranted ? kBadge : kWhite;
    }
}

// ---- debugger ----------------------------------------------------------------------------------

void AdMediation::Overlay::buildDebugger(engine::Object& root) {
    engine::Object& d = fullscreen(root, "Debugger");
    fill(stretched(d, "Backdrop"), vec4(0.02f, 0.04f, 0.1f, 0.72f));
    engine::Object& panel = pinned(d, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {660, 840});
    fill(panel, vec4(0.97f, 0.97f, 1.0f, 1), 36.0f, 12.0f);
    label(node(panel, "Title", {0, 1}, {0, 1}, {0, 1}, {44, -40}, {460, 60}), "Mediation Debugger", 40, kInk, true,
          engine::Text::Align::Left);
    label(node(panel, "Mode", {0, 1}, {0, 1}, {0, 1}, {44, -100}, {500, 40}), "Test mode \xC2\xB7 no real ads are served", 26,
          kMuted, false, engine::Text::Align::Left);
    // Fills the panel below the two headings: 240 less height shifted down by 80 leaves 200 free
    // at the top and 40 at the bottom, with 44 on either side.
    auto& body = label(node(panel, "Body", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -80}, {-88, -240}), "", 28, kInk, false,
                       engine::Text::Align::Left);
    body.verticalAlignment = engine::Text::VAlign::Top;
    engine::Object& close = pinned(panel, "Close", {1, 1}, {1, 1}, {-22, -22}, {88, 88});
    auto& x = fill(close, kWhite, 44.0f);
    x.icon = "close";
    x.iconScale = 0.5f;
    x.backdrop = kInk;
    button(close, kCloseDebugger);
    d.setActive(false);
}

void AdMediation::Overlay::showDebugger(const std::string& text) {
    engine::Object* d = part("Debugger");
    if (!d) return;
    // The text is replaced before the panel is activated, so it never opens with the previous
    // report.
    if (engine::Text* t = textOf(d->findChild("Panel/Body"))) t->setText(text);
    d->setActive(true);
}

void AdMediation::Overlay::hideDebugger() {
    if (engine::Object* d = part("Debugger")) d->setActive(false);
}

bool AdMediation::Overlay::debuggerShown() const {
    engine::Object* d = part("Debugger");
    return d && d->activeSelf();
}

}  // namespace sdk
