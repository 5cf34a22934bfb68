#pragma once
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// Settings for an overlay subtree: ALPHA multiplies its opacity; without BLOCKS_RAYCASTS taps
/// pass through it to what lies below; without INTERACTABLE its buttons ignore taps.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool blocksRaycasts = true;
    bool interactable = true;

    static void describe(FieldSet<CanvasGroup>& f) {
        f.field("alpha", &CanvasGroup::alpha)
            .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
            .field("interactable", &CanvasGroup::interactable);
    }
};

}  // namespace engine
