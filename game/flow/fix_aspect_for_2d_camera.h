#pragma once
#include <glm/vec2.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace game {

class MainCode;

/// On the stage camera: on narrow screens widens the orthographic view so that its half-width
/// never drops below that of a 640 x 1136 screen at size 5, then publishes the view's half
/// height and half width for the overlay. The sizes are class-wide and keep their last values
/// across scene loads. When the screen's size changes (a window resized, a phone turned) the
/// fit is made again from the scene's own size and the stage label is placed anew.
class FixAspectFor2DCamera : public engine::Behaviour {
public:
    /// The 32-bit float nearest to 640 / 1136.
    static constexpr float kReferenceAspect = 0.5633803f;

    // One game runs on one thread; tools that run several games side by side on threads (the
    // solver) must not see each other's screens, so each thread has its own pair.
    static thread_local float camera_orthographic_size;
    static thread_local float camera_orthographic_size_width;

    void awake() override;
    void start() override;
    void update() override;

    /// The orthographic size the fit gives a camera that the scene set to SCENE_SIZE, on a screen
    /// of ASPECT (width over height).
    static float fittedSize(float aspect, float sceneSize);
    /// The camera's size as the scene set it, before any fit (0 before the first frame).
    float sceneSize() const { return sceneSize_; }
    /// The point of the screen as it is now that shows the place of the stage that P showed on a
    /// screen of FROM_WIDTH x FROM_HEIGHT pixels, both fitted: a track recorded on one screen
    /// presses the same places when it is played on another. P itself on the same screen.
    glm::vec2 carryPoint(glm::vec2 p, int fromWidth, int fromHeight) const;

    static float getCameraorthographicSizeHeight() { return camera_orthographic_size; }
    static float getCameraorthographicSizeWidth() { return camera_orthographic_size_width; }

private:
    /// Fits the camera to the screen as it is now; false when the screen has no size yet.
    bool fit();

    engine::Ref<MainCode> mainCode_;
    float sceneSize_ = 0.0f;  ///< the camera's size as the scene set it, before any fit
    int fittedWidth_ = 0;
    int fittedHeight_ = 0;
};

}  // namespace game
