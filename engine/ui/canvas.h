#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// The root of a screen overlay. Its rectangle is the whole screen; overlay units scale from
/// REFERENCE_RESOLUTION (a phone's) so that the layout keeps its proportions on any screen:
/// MATCH_WIDTH_OR_HEIGHT 0 follows the width, 1 the height, between them a blend. Canvases
/// draw in order of SORTING_ORDER, later ones on top.
///
/// A press on the overlay reaches the scene below as well (a tap on a button of the game's own
/// overlay is also a touch of the stage) unless the canvas keeps it: with TAKES_PRESSES a press
/// that starts on one of its tap targets is its own, and a MODAL canvas, while it is shown, takes
/// every press and ends the one the scene holds, as a phone's full-screen ad does.
class Canvas : public Component {
public:
    glm::vec2 referenceResolution{750.0f, 1334.0f};
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;
    bool takesPresses = false;
    bool modal = false;

    static void describe(FieldSet<Canvas>& f);

    /// Pixels per canvas unit on a screen of W x H pixels.
    float scaleFactor(int width, int height) const;
    /// Drawn and tapped this frame: enabled and its object shown.
    bool shown() const;

    void onAttach() override;
    void onDetach() override;
};

}  // namespace engine
