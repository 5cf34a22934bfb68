#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect.h"

namespace engine {

/// Where an overlay element sits inside its parent's rectangle. ANCHOR_MIN and ANCHOR_MAX are
/// fractions of the parent (equal: a fixed-size element pinned to that point; apart: it stretches
/// with the parent). SIZE_DELTA is the size added to the anchors' span and ANCHORED_POSITION the
/// offset of the PIVOT from the anchors' pivot-weighted point, both in canvas units. The object's
/// local position (x, y) adds to the offset and its local scale scales the element and its
/// children about the pivot, so clips can move and punch overlay pieces.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};

    static void describe(FieldSet<RectTransform>& f);

    /// The element's rectangle in pixels inside PARENT, with UNIT pixels per canvas unit and
    /// SCALE the product of the ancestors' scales; EXTRA_OFFSET and OWN_SCALE come from the
    /// object's transform.
    Rect place(const Rect& parent, float unit, glm::vec2 scale, glm::vec2 extraOffset, glm::vec2 ownScale) const;
};

}  // namespace engine
