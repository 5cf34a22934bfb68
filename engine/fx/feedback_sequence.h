#pragma once
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// A short "you touched it" cue: `play()` gives its object a scale punch (up to 1 + PUNCH times
/// its scale, settling back over DURATION seconds with a small rebound) and, with HAPTIC, asks
/// the platform for a short pulse (nothing where there is none). The scale ends exactly where it
/// started.
class FeedbackSequence : public Component {
public:
    float punch = 0.25f;
    float duration = 0.3f;
    bool haptic = true;

    static void describe(FieldSet<FeedbackSequence>& f);

    /// Starts the cue (restarts it, from the same resting scale, when already playing).
    void play();
    /// True until the punch has settled.
    bool isPlaying() const { return playing_; }
    /// Moves the punch on by DT seconds.
    void advance(float dt);
    /// Scale factor at fraction U (0..1) of the duration.
    static float curve(float u);

    void onAttach() override;
    void onDetach() override;

private:
    bool playing_ = false;
    float time_ = 0.0f;
    glm::vec3 restScale_{1.0f};
};

}  // namespace engine
