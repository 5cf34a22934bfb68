#pragma once
#include <glm/vec2.hpp>

namespace engine {

/// A component that wants taps on its overlay object (a press and release over it): the overlay
/// calls the first such component found from the tapped graphic up through its parents, unless a
/// button comes first.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    /// The tap ended at PIXELS (origin bottom left).
    virtual void onPointerClick(glm::vec2 pixels) = 0;
};

}  // namespace engine
