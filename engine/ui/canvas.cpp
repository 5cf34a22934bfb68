/*
 * Turns a screen size into the canvas scale, decides whether the canvas counts as shown, and keeps
 * it registered with the world's UiSystem between attach and detach.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace engine {

void Canvas::describe(FieldSet<Canvas>& f) {
    f.field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("takesPresses", &Canvas::takesPresses)
        .field("modal", &Canvas::modal);
}

float Canvas::scaleFactor(int width, int height) const {
    // A zero or negative size would break the division or the logarithm below, so the scale falls
    // back to 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || width <= 0 || height <= 0) return 1.0f;
    // Blending in log space keeps the scale symmetric between wide and tall screens.
    const float w = std::log2(float(width) / referenceResolution.x);
    const float h = std::log2(float(height) / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // At 1500 x 1334 against 750 x 1334, w is 1 and h is 0; a match of 0.5 gives 2^0.5, about
    // 1.41.
    return std::exp2(w + (h - w) * m);
}

bool Canvas::shown() const { return enabled() && alive() && object().activeInHierarchy() && !object().destroying(); }

void Canvas::onAttach() { world().system<UiSystem>().add(this); }
void Canvas::onDetach() { world().system<UiSystem>().remove(this); }

}  // namespace engine
