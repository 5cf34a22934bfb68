#pragma once
#include "engine/core/behaviour.h"

namespace game {

/// On the stage camera: on narrow screens widens the orthographic view so that its half-width
/// never drops below that of a 640 x 1136 screen at size 5, then publishes the view's half
/// height and half width for the overlay. The sizes are class-wide and keep their last values
/// across scene loads.
class FixAspectFor2DCamera : public engine::Behaviour {
public:
    /// The 32-bit float nearest to 640 / 1136.
    static constexpr float kReferenceAspect = 0.5633803f;

    // One game runs on one thread; tools that run several games side by side on threads (the
    // solver) must not see each other's screens, so each thread has its own pair.
    static thread_local float camera_orthographic_size;
    static thread_local float camera_orthographic_size_width;

    void start() override;

    static float getCameraorthographicSizeHeight() { return camera_orthographic_size; }
    static float getCameraorthographicSizeWidth() { return camera_orthographic_size_width; }
};

}  // namespace game
