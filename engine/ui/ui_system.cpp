/*
 * Lays out, paints and hit-tests the overlay canvases and shares the pointer between them and the
 * scene. Painting, hit tests and place queries go through one recursive walk that hands each
 * visited object its rectangle, scale, clip and group state, so they work from the same geometry.
 * beginFrame decides which side owns a press and gives the scene its own version of the pointer.
 * lateUpdate then rebuilds the layouts and handles presses, drags, the wheel and clicks against
 * the new places. The pressed button, the pressed object, the dragged scroll view and the
 * ownership flags carry a press from one frame to the next.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/painter.h"
#include "engine/render/render_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/fit_height.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_click_handler.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/vertical_layout.h"

namespace engine {

// Systems die together with their world and no render runs then, so the hook is never removed.
UiSystem::UiSystem(World& world) : System(world) { world.system<RenderSystem>().addHook(this); }

// Adding the same pointer again changes nothing. The lists do not own what they point to, so a
// component must be removed before it is destroyed.
void UiSystem::add(Canvas* c) {
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}
void UiSystem::remove(Canvas* c) { std::erase(canvases_, c); }
void UiSystem::add(VerticalLayout* l) {
    if (std::find(layouts_.begin(), layouts_.end(), l) == layouts_.end()) layouts_.push_back(l);
}
void UiSystem::remove(VerticalLayout* l) { std::erase(layouts_, l); }
void UiSystem::add(ScrollView* v) {
    if (std::find(scrollViews_.begin(), scrollViews_.end(), v) == scrollViews_.end()) scrollViews_.push_back(v);
}
void UiSystem::remove(ScrollView* v) { std::erase(scrollViews_, v); }
void UiSystem::add(FitHeight* f) {
    if (std::find(fits_.begin(), fits_.end(), f) == fits_.end()) fits_.push_back(f);
}
void UiSystem::remove(FitHeight* f) { std::erase(fits_, f); }

// Returns one shared buffer that the next call refills, so a caller must not trigger another call
// while iterating over it. The stable sort keeps canvases of equal order in the order they were
// added.
const std::vector<Canvas*>& UiSystem::sortedCanvases() const {
    sorted_.clear();
    for (Canvas* c : canvases_)
        if (c->shown()) sorted_.push_back(c);
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return sorted_;
}

template <class Fn>
void UiSystem::visit(Object& o, const Node& parent, bool visual, Fn& fn) const {
    // An inactive or dying object takes its whole subtree out of painting and hit tests.
    if (!o.activeSelf() || o.destroying()) return;
    // A canvas inside another is laid out and drawn on its own.
    if (o.getComponent<Canvas>()) return;
    // Works on a copy, so changes reach the children but not the siblings. An object without a
    // RectTransform keeps its parent's rectangle.
    Node n = parent;
    if (const RectTransform* rt = o.getComponent<RectTransform>()) {
        const Transform& t = o.transform();
        const glm::vec2 own(t.localScale());
        n.rect = rt->place(parent.rect, parent.unit, parent.scale, glm::vec2(t.localPosition()), own);
        n.scale = parent.scale * own;
    }
    if (visual)
        if (const Button* b = o.getComponent<Button>(); b && b->pressed_ && pressedOver_ && b->enabled()) {
            // The pressed look applies to painting alone, so the tap area does not change under
            // the finger. At a pressed scale of 0.9, a button 200 wide is drawn 180 wide about the
            // same centre, and the scale passes on to its children.
            const glm::vec2 c = n.rect.center(), h = n.rect.size() * 0.5f * b->pressedScale;
            n.rect = Rect{c - h, c + h};
            n.scale *= b->pressedScale;
        }
    if (const CanvasGroup* g = o.getComponent<CanvasGroup>(); g && g->enabled()) {
        // Group alphas multiply, so 0.5 inside 0.5 gives 0.25, while the two flags can be switched
        // off on the way down but not on again.
        n.alpha *= g->alpha;
        n.blocks = n.blocks && g->blocksRaycasts;
        n.interactable = n.interactable && g->interactable;
    }
    fn(o, n);
    if (const ScrollView* sv = o.getComponent<ScrollView>(); sv && sv->enabled()) {
        // Narrowed after FN has run, so the view's own graphic is not cut by its own window.
        // Nested views intersect; if they do not overlap, a maximum falls below its minimum and
        // the clip contains no point.
        n.clip.min = glm::max(n.clip.min, n.rect.min);
        n.clip.max = glm::min(n.clip.max, n.rect.max);
    }
    for (auto& ch : o.children()) visit(*ch, n, visual, fn);
}

template <class Fn>
void UiSystem::walk(const Canvas& c, bool visual, Fn& fn) const {
    const Screen& s = world().screen();
    Node root;
    root.rect = Rect{{0.0f, 0.0f}, {float(s.width), float(s.height)}};
    root.unit = c.scaleFactor(s.width, s.height);
    Object& top = c.object();
    // The canvas object's own rectangle is the screen whatever its layout says.
    fn(top, root);
    // Starts at the children because visit turns back at an object that has a canvas, which would
    // include the top one.
    for (auto& ch : top.children()) visit(*ch, root, visual, fn);
}

// Returns false and leaves OUT and UNIT alone when the walk does not reach the object, for example
// under an inactive parent or on a hidden canvas. UNIT includes the vertical scale, so it converts
// the object's own canvas units to pixels.
bool UiSystem::placeOf(const Object& object, Rect& out, float& unit) const {
    bool found = false;
    auto fn = [&](Object& o, const Node& n) {
        if (&o == &object) {
            out = n.rect;
            unit = n.unit * n.scale.y;
            found = true;
        }
    };
    for (Canvas* c : sortedCanvases()) {
        if (!object.isDescendantOf(&c->object())) continue;
        walk(*c, false, fn);
        if (found) return true;
    }
    return false;
}

bool UiSystem::rectOf(const Object& object, Rect& out) const {
    float unit = 1.0f;
    return placeOf(object, out, unit);
}

// Searches the canvases from the topmost down and stops at the first with a target under the
// point. A target that is not interactable is still returned and so covers what lies beneath,
// while one whose group does not block is passed through. INTERACTABLE is written only on a hit.
Object* UiSystem::hitObject(glm::vec2 px, bool* interactable) const {
    const auto& order = sortedCanvases();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Object* hit = nullptr;
        bool hitInteractable = true;
        auto fn = [&](Object& o, const Node& n) {
            if (!n.blocks || !n.rect.contains(px) || !n.clip.contains(px)) return;
            const Image* img = o.getComponent<Image>();
            const Text* txt = o.getComponent<Text>();
            const RichText* rich = o.getComponent<RichText>();
            const bool target = (img && img->enabled() && img->raycastTarget) ||
                                (txt && txt->enabled() && txt->raycastTarget) ||
                                (rich && rich->enabled() && rich->raycastTarget);
            if (!target) return;
            // Later in the walk is drawn later, so on top.
            hit = &o;
            hitInteractable = n.interactable;
        };
        walk(**it, false, fn);
        if (!hit) continue;
        if (interactable) *interactable = hitInteractable;
        return hit;
    }
    return nullptr;
}

// Climbs from the hit graphic to the nearest enabled button, so a tap on a label inside a button
// counts for the button. If that button or the hit's group is not interactable, the result is null
// and buttons further up are not tried.
Button* UiSystem::hitTest(glm::vec2 px) const {
    bool interactable = true;
    Object* hit = hitObject(px, &interactable);
    for (Object* o = hit; o; o = o->parent()) {
        if (Button* b = o->getComponent<Button>(); b && b->enabled())
            return b->interactable && interactable ? b : nullptr;
        if (o->getComponent<Canvas>()) break;
    }
    return nullptr;
}

ScrollView* UiSystem::scrollViewAt(glm::vec2 px) const {
    bool interactable = true;
    Object* hit = hitObject(px, &interactable);
    if (!hit || !interactable) return nullptr;
    for (Object* o = hit; o; o = o->parent()) {
        if (ScrollView* sv = o->getComponent<ScrollView>(); sv && sv->enabled()) return sv;
        if (o->getComponent<Canvas>()) break;
    }
    // Over the panel around a scroll view (its title, its margins), the wheel still scrolls it.
    for (ScrollView* sv : scrollViews_)
        if (sv->enabled() && sv->object().activeInHierarchy() && sv->object().isDescendantOf(hit)) return sv;
    return nullptr;
}

bool UiSystem::modalShown() const {
    for (const Canvas* c : canvases_)
        if (c->modal && c->shown()) return true;
    return false;
}

// The nearest canvas above the hit decides. Where no raycast target lies under the point, the
// press is left to the scene, and a target that is not interactable still counts as a hit.
bool UiSystem::pressTakenAt(glm::vec2 px) const {
    for (Object* o = hitObject(px); o; o = o->parent())
        if (const Canvas* c = o->getComponent<Canvas>()) return c->takesPresses || c->modal;
    return false;
}

// Gives the scene a filtered copy of the pointer. A press stays with the side it began on until
// release, except that a modal canvas appearing during a scene press ends it for the scene.
void UiSystem::beginFrame() {
    const Pointer& raw = world().pointer();
    Pointer scene = raw;
    const bool modal = modalShown();
    if (raw.wentDown) {
        // A release in the same frame ends the scene's earlier press, if it had one.
        const bool sceneHadOne = scenePress_;
        // Both flags also require the pointer to be held, so a press and release within one frame
        // leaves no owner behind.
        const bool own = modal || pressTakenAt(raw.position);
        overlayPress_ = own && raw.held;
        scenePress_ = !own && raw.held;
        if (own) scene = Pointer{false, false, sceneHadOne && raw.wentUp, raw.position};
    } else if (raw.held) {
        if (overlayPress_) {
            // The scene must not see a hold whose start was kept from it.
            scene.held = false;
        } else if (modal) {
            // A full-screen overlay came up over the scene's press: for the scene it ends here.
            scene = Pointer{false, false, scenePress_, raw.position};
            overlayPress_ = true;
            scenePress_ = false;
        } else {
            scenePress_ = true;
        }
    } else {
        // Hides the release of an overlay press from the scene; the flags are then cleared, on
        // idle frames too.
        if (overlayPress_) scene.wentUp = false;
        overlayPress_ = scenePress_ = false;
    }
    world().setScenePointer(scene);
}

// The first click handler from the tapped graphic up to its canvas, unless a button comes first.
static PointerClickHandler* clickHandlerFor(Object* hit) {
    for (Object* o = hit; o; o = o->parent()) {
        if (Button* b = o->getComponent<Button>(); b && b->enabled()) return nullptr;
        // The handler interface is not a component type, so it is found by casting each component
        // on the object.
        for (auto& c : o->components())
            if (auto* h = dynamic_cast<PointerClickHandler*>(c.get()); h && c->alive() && c->enabled()) return h;
        if (o->getComponent<Canvas>()) break;
    }
    return nullptr;
}

// The order matters: layouts and fitted heights come first so that hit tests meet this frame's
// places, and the release comes last so that a drag recognised in the same frame has already
// cancelled the tap.
void UiSystem::lateUpdate(float) {
    // Outer layouts first (they were created first), so inner ones see their final width. An
    // inner one that fits its content and changed height has moved what follows it in the outer
    // one: then once more, so no frame is drawn with the old places.
    bool resized = false;
    for (VerticalLayout* l : layouts_)
        if (l->enabled() && l->object().activeInHierarchy()) {
            const float before = l->contentHeight();
            l->rebuild();
            resized = resized || (l->fitContent && l->contentHeight() != before);
        }
    if (resized)
        for (VerticalLayout* l : layouts_)
            if (l->enabled() && l->object().activeInHierarchy()) l->rebuild();
    for (FitHeight* f : fits_)
        if (f->enabled() && f->object().activeInHierarchy()) f->apply();
    const Pointer& p = world().pointer();
    if (p.wentDown) {
        bool interactable = true;
        Object* hit = hitObject(p.position, &interactable);
        pressedObject_ = interactable ? hit : nullptr;
        scrolling_ = nullptr;
        for (Object* o = hit; o && !scrolling_; o = o->parent())
            if (ScrollView* sv = o->getComponent<ScrollView>(); sv && sv->enabled()) scrolling_ = sv;
        dragStart_ = p.position;
        dragLastY_ = p.position.y;
        dragActive_ = false;
        // A new press can arrive while an older button is still marked, so that mark is cleared
        // before the button is replaced.
        if (Button* old = pressed_.get()) old->pressed_ = false;
        Button* b = hitTest(p.position);
        pressed_ = b;
        pressedOver_ = b != nullptr;
        if (b) b->pressed_ = true;
    } else if (p.held && pressed_) {
        // Sliding off the button ends its pressed look and sliding back restores it; the press
        // itself stays with the button until release or a scroll.
        pressedOver_ = hitTest(p.position) == pressed_.get();
    }
    // The release frame is included so that the last movement of the drag still counts.
    if (ScrollView* sv = scrolling_.get(); sv && (p.held || p.wentUp)) {
        // Past a few pixels the drag is a scroll: whatever it started on is not tapped.
        if (!dragActive_ && std::abs(p.position.y - dragStart_.y) > 12.0f) {
            dragActive_ = true;
            if (Button* b = pressed_.get()) b->pressed_ = false;
            pressed_ = nullptr;
            pressedOver_ = false;
            pressedObject_ = nullptr;
        }
        Rect view;
        float unit = 1.0f;
        // Screen y grows upwards, so dragging up raises the offset: 30 pixels at 1.5 pixels per
        // unit scroll by 20 units.
        if (dragActive_ && placeOf(sv->object(), view, unit) && unit > 0.0f)
            sv->scrollTo(sv->offset() + (p.position.y - dragLastY_) / unit);
        // Updated before the drag becomes active as well, so the content does not jump by the
        // threshold. From y 100 through 106 to 113, the scroll starts on the last step and moves 7
        // pixels, not 13.
        dragLastY_ = p.position.y;
    }
    if (const float wheel = world().desktopInput().wheel; wheel != 0.0f)
        if (ScrollView* sv = scrollViewAt(p.position)) sv->scrollTo(sv->offset() - wheel * kWheelNotch);
    // Placed after drag and wheel, so the thumbs show the offset of this frame.
    for (ScrollView* v : scrollViews_)
        if (v->scrollbar && v->enabled() && v->object().activeInHierarchy()) v->placeScrollbar();
    if (p.wentUp) {
        Object* downOn = pressedObject_.get();
        pressedObject_ = nullptr;
        // A click handler gets the tap when no button holds the press, and press and release must
        // hit the same object. For a button it is enough that both lead up to that button,
        // whichever of its graphics they hit.
        if (downOn && !pressed_) {
            bool interactable = true;
            if (hitObject(p.position, &interactable) == downOn && interactable)
                if (PointerClickHandler* h = clickHandlerFor(downOn)) h->onPointerClick(p.position);
        }
        scrolling_ = nullptr;
        Button* b = pressed_.get();
        pressed_ = nullptr;
        pressedOver_ = false;
        if (b) {
            b->pressed_ = false;
            if (hitTest(p.position) == b) {
                if (!clickSound_.empty()) world().system<AudioSystem>().play(clickSound_, 0.5f);
                // Nothing touches the button after this call, and the press state is already
                // cleared, so the click may change or destroy the overlay.
                b->click();
            }
        }
    }
}

// Paints canvases from the lowest order up and, within an object, its image, then rich text, then
// plain text. Children follow their parent and so cover it.
void UiSystem::paintOverlay(Painter& painter) {
    RenderSystem& rs = world().system<RenderSystem>();
    const IconSet& icons = rs.icons();
    painter.setLayer(PaintLayer::Screen);
    auto fn = [&](Object& o, const Node& n) {
        painter.setClip(n.clip.min, n.clip.max);
        const glm::vec2 c = n.rect.center(), half = n.rect.size() * 0.5f;
        if (const Image* img = o.getComponent<Image>(); img && img->enabled()) {
            glm::vec4 col = img->color;
            col.a *= n.alpha;
            const float radius = img->radius * n.unit * n.scale.y;
            const bool hasIcon = !img->icon.empty();
            // The filled shape: the image itself, or the icon's backdrop.
            glm::vec4 fill = hasIcon ? img->backdrop : col;
            // COL already carries the group's alpha, so multiplying here without an icon would
            // apply it twice.
            if (hasIcon) fill.a *= n.alpha;
            const float shadowDepth = img->shadow * n.unit * n.scale.y;
            if (shadowDepth > 0.0f && fill.a > 0.0f)
                painter.rect(c + glm::vec2(0.0f, -shadowDepth * 0.45f), half,
                             glm::vec4(0.0f, 0.0f, 0.1f, 0.28f * fill.a), radius, std::max(2.0f, shadowDepth));
            if (fill.a > 0.0f) painter.rect(c, half, fill, radius);
            if (hasIcon)
                if (const AtlasRegion* r = icons.find(img->icon)) {
                    // SIDE is half the icon's edge: in a rectangle of 80 by 60 at icon scale 0.5
                    // it is 15, giving a centred square of 30 pixels.
                    const float side = std::min(half.x, half.y) * std::max(0.0f, img->iconScale);
                    // With a visible backdrop the shadow was drawn under that shape, so the icon
                    // casts one only when it stands alone.
                    if (shadowDepth > 0.0f && img->backdrop.a <= 0.0f) {
                        const glm::vec2 off(0.0f, -shadowDepth * 0.3f);
                        painter.sprite(*r, c - side + off, c + side + off, glm::vec4(0.0f, 0.0f, 0.1f, 0.25f * col.a));
                    }
                    painter.sprite(*r, c - side, c + side, col);
                }
        }
        if (RichText* rt = o.getComponent<RichText>(); rt && rt->enabled() && !rt->text.empty())
            paintRichText(painter, *rt, n.rect, n.unit * n.scale.y, n.alpha, n.clip);
        if (const Text* t = o.getComponent<Text>(); t && t->enabled() && !t->text.empty()) {
            if (const Font* f = rs.font(t->bold)) {
                float size = t->fontSize * n.unit * n.scale.y;
                if (t->shrinkToFit) {
                    const float w = f->measure(t->text, size);
                    // Takes text width as proportional to size: 300 pixels of text in a rectangle
                    // 200 wide brings size 36 down to 24.
                    if (w > n.rect.size().x && w > 0.0f) size *= n.rect.size().x / w;
                }
                const float ax = t->alignment == Text::Align::Left ? 0.0f
                                 : t->alignment == Text::Align::Right ? 1.0f : 0.5f;
                const float ay = t->verticalAlignment == Text::VAlign::Bottom ? 0.0f
                                 : t->verticalAlignment == Text::VAlign::Top ? 1.0f : 0.5f;
                // The same fractions pick the point in the rectangle and are passed on to the
                // painter, so right-aligned text is placed from the right edge.
                const glm::vec2 at(n.rect.min.x + n.rect.size().x * ax, n.rect.min.y + n.rect.size().y * ay);
                glm::vec4 col = t->color;
                col.a *= n.alpha;
                glm::vec4 outline = t->outlineColor;
                outline.a *= n.alpha;
                painter.outlinedText(*f, t->text, at, size, col, outline, t->outlineWidth, glm::vec2(ax, ay));
            }
        }
    };
    for (Canvas* c : sortedCanvases()) walk(*c, true, fn);
    // Otherwise the clip of the last object walked would stay set on the painter.
    painter.clearClip();
}

void UiSystem::paintRichText(Painter& painter, RichText& rich, const Rect& rect, float unit, float alpha,
                             const Rect& clip) {
    RenderSystem& rs = world().system<RenderSystem>();
    const float size = rich.fontSize * unit;
    // Reuses the glyphs while the text, rectangle and size stay the same; a rectangle that moves,
    // as during scrolling, lays the text out again.
    rich.layout(rs, rect, size);
    // A long text in a scroll view is mostly out of sight: only the lines in view become quads.
    for (const RichText::Glyph& g : rich.glyphs()) {
        // Spaces and other glyphs without a picture have equal corners and drop out here. Lines
        // partly in view are kept, and the painter's clip trims them.
        if (g.max.x <= g.min.x || g.max.y < clip.min.y || g.min.y > clip.max.y) continue;
        const engine::Glyph& fg = g.font->glyph(g.codepoint);
        if (!fg.baked) continue;  // its picture comes in a later frame
        glm::vec4 c = g.color;
        c.a *= alpha;
        painter.sprite(fg.region, g.min, g.max, c);
    }
    // Six hundredths of the text size, but at least one pixel so small text keeps its underline:
    // size 50 gives 3 pixels, size 10 gives 1.
    const float thick = std::max(1.0f, size * 0.06f);
    for (const RichText::Underline& u : rich.underlines()) {
        if (u.y < clip.min.y || u.y > clip.max.y) continue;
        glm::vec4 c = rich.linkColor;
        c.a *= alpha;
        painter.rect({(u.x0 + u.x1) * 0.5f, u.y}, {(u.x1 - u.x0) * 0.5f, thick * 0.5f}, c);
    }
}

}  // namespace engine
