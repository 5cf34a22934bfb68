#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// The root of a screen overlay. Its rectangle is the whole screen; overlay units scale from
/// REFERENCE_RESOLUTION (a phone's) so that the layout keeps its proportions on any screen:
/// MATCH_WIDTH_OR_HEIGHT 0 follows the width, 1 the height, between them a blend. Canvases
/// draw in order of SORTING_ORDER, later ones on top.
class Canvas : public Component {
public:
    glm::vec2 referenceResolution{750.0f, 1334.0f};
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    static void describe(FieldSet<Canvas>& f);

    /// Pixels per canvas unit on a screen of W x H pixels.
    float scaleFactor(int width, int height) const;
    /// Drawn and tapped this frame: enabled and its object shown.
    bool shown() const;

    void onAttach() override;
    void onDetach() override;
};

}  // namespace engine
