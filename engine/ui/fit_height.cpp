/*
 * Sets the element's height from its content's layout, within the room its parent leaves, and
 * registers with UiSystem while attached.
 */
#include "engine/ui/fit_height.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/vertical_layout.h"

namespace engine {

bool FitHeight::apply() {
    RectTransform* own = object().getComponent<RectTransform>();
    Object* c = content.get();
    VerticalLayout* layout = c ? c->getComponent<VerticalLayout>() : nullptr;
    Object* parent = object().parent();
    // With equal y anchors sizeDelta.y is the height itself, not an addition to a stretched span.
    if (!own || !layout || !parent || own->anchorMin.y != own->anchorMax.y) return false;
    Rect outer;
    float unit = 1.0f;
    if (!world().system<UiSystem>().placeOf(*parent, outer, unit) || unit <= 0.0f) return false;
    const float room = outer.size().y / unit - margin;
    // The room wins over minHeight: with room 560, a need of 800 gives 560, and a minHeight of 600
    // also gives 560.
    own->sizeDelta.y = std::max(std::min(layout->contentHeight() + extra, room), std::min(minHeight, room));
    return true;
}

void FitHeight::onAttach() { world().system<UiSystem>().add(this); }
void FitHeight::onDetach() { world().system<UiSystem>().remove(this); }

}  // namespace engine
