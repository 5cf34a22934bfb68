/*
 * Binds the button's fields for scene data and runs its click handler, which is looked up by name
 * in the world's UiActions at each click.
 */
#include "engine/ui/button.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"

namespace engine {

void Button::describe(FieldSet<Button>& f) {
    f.field("onClick", &Button::onClick)
        .field("target", &Button::target)
        .field("interactable", &Button::interactable)
        .field("pressedScale", &Button::pressedScale);
}

Image* Button::image() const { return object().getComponent<Image>(); }

void Button::setImageEnabled(bool on) {
    if (Image* img = image()) img->setEnabled(on);
}

bool Button::imageEnabled() const {
    Image* img = image();
    return img && img->enabled();
}

// Returns false silently when onClick is empty, but logs the button's name when a handler is named
// and the call fails. It does not check interactable, so a caller that must respect it has to test
// it first.
bool Button::click() {
    if (onClick.empty()) return false;
    UiActions& actions = world().system<UiSystem>().actions();
    if (actions.call(onClick, target.get())) return true;
    world().log().line("button " + object().name() + ": no handler bound for \"" + onClick + "\"");
    return false;
}

}  // namespace engine
