#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace engine {

class Image;

/// A tappable overlay element. A press that starts and ends over it calls the handler named by
/// ON_CLICK ("Class.method", bound in the world's UiActions), on TARGET's component when set.
/// Its hit area is the shown graphics of its subtree; with its own image disabled and no other
/// graphic it is invisible and cannot be tapped. Taps still reach the pointer as usual.
class Button : public Component {
public:
    std::string onClick;
    Ref<Object> target;
    bool interactable = true;
    /// Scale of the button while pressed, for feedback.
    float pressedScale = 0.93f;

    static void describe(FieldSet<Button>& f);

    /// Enables or disables the image on the button's own object (its visible graphic).
    void setImageEnabled(bool on);
    /// True when the button's own image exists and is enabled.
    bool imageEnabled() const;
    /// The image on the button's own object, or null.
    Image* image() const;
    /// Calls the handler as a tap would; false when no handler is bound under ON_CLICK.
    bool click();
    /// True while a press that began on this button is held.
    bool pressed() const { return pressed_; }

private:
    friend class UiSystem;
    bool pressed_ = false;
};

}  // namespace engine
