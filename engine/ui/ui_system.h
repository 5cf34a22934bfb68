#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/render/render_hook.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_actions.h"

namespace engine {

class Button;
class Canvas;
class FitHeight;
class Object;
class RichText;
class ScrollView;
class VerticalLayout;

/// The world's screen overlay: lays out every shown canvas, rebuilds the vertical layouts and
/// turns pointer presses into button taps after the frame's updates, and paints the overlay at
/// the end of the frame. At the frame's start it decides which presses the scene below sees
/// (World::scenePointer): all of them, but for those a press-taking or modal canvas keeps
/// (Canvas). Works headless: layout and taps need no window.
class UiSystem : public System, public RenderHook {
public:
    /// Canvas units one notch of a mouse wheel scrolls: about three lines of text.
    static constexpr float kWheelNotch = 120.0f;

    explicit UiSystem(World& world);

    /// Canvases and layouts register while they are in the world.
    void add(Canvas* c);
    void remove(Canvas* c);
    void add(VerticalLayout* l);
    void remove(VerticalLayout* l);
    void add(ScrollView* v);
    void remove(ScrollView* v);
    void add(FitHeight* f);
    void remove(FitHeight* f);
    /// The named handlers that buttons call.
    UiActions& actions() { return actions_; }
    /// The sound every button tap plays (empty: none).
    void setClickSound(std::string name) { clickSound_ = std::move(name); }

    /// Rectangle in pixels of an overlay object under a shown canvas; false when it is not under
    /// one or is hidden.
    bool rectOf(const Object& object, Rect& out) const;
    /// Like rectOf, and UNIT is the pixels per canvas unit there (canvas scale times the
    /// ancestors' scales), for sizing text.
    bool placeOf(const Object& object, Rect& out, float& unit) const;
    /// The button that a tap at PIXELS would press (the topmost tap target there must belong to
    /// it), or null.
    Button* hitTest(glm::vec2 pixels) const;
    /// The topmost tap target (an image or text that catches taps) at PIXELS, or null; INTERACTABLE
    /// tells whether its canvas groups let it be used.
    Object* hitObject(glm::vec2 pixels, bool* interactable = nullptr) const;

    void beginFrame() override;
    void lateUpdate(float dt) override;
    void paintOverlay(Painter& painter) override;

private:
    struct Node {
        Rect rect;
        glm::vec2 scale{1.0f};
        float unit = 1.0f;
        float alpha = 1.0f;
        bool blocks = true;
        bool interactable = true;
        Rect clip{{-1e9f, -1e9f}, {1e9f, 1e9f}};
    };
    template <class Fn>
    void visit(Object& o, const Node& parent, bool visual, Fn& fn) const;
    template <class Fn>
    void walk(const Canvas& c, bool visual, Fn& fn) const;
    const std::vector<Canvas*>& sortedCanvases() const;
    void paintRichText(Painter& painter, RichText& rich, const Rect& rect, float unit, float alpha, const Rect& clip);
    bool modalShown() const;
    /// The scroll view a mouse wheel over PIXELS scrolls: the one under it, or the one inside
    /// the panel under it; null when none.
    ScrollView* scrollViewAt(glm::vec2 pixels) const;

    /// Whether a press starting at PIXELS lands on a tap target of a canvas that keeps its presses.
    bool pressTakenAt(glm::vec2 pixels) const;

    std::vector<Canvas*> canvases_;
    std::vector<VerticalLayout*> layouts_;
    std::vector<ScrollView*> scrollViews_;
    std::vector<FitHeight*> fits_;
    mutable std::vector<Canvas*> sorted_;
    UiActions actions_;
    std::string clickSound_;
    Ref<Button> pressed_;
    bool pressedOver_ = false;
    Ref<Object> pressedObject_;
    Ref<ScrollView> scrolling_;
    glm::vec2 dragStart_{0.0f};
    float dragLastY_ = 0.0f;
    bool dragActive_ = false;
    // The press going on now: the overlay keeps it from the scene, or the scene holds it.
    bool overlayPress_ = false;
    bool scenePress_ = false;
};

}  // namespace engine
