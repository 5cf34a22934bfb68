/*
 * Plays a scale wobble on the component's object. play() records the resting scale and restarts
 * the clock, then FxSystem's lateUpdate calls advance() until the duration is spent. Each step
 * scales that record, not the current scale, so nothing builds up between frames.
 */
#include "engine/fx/feedback_sequence.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/fx/fx_system.h"

namespace engine {

void FeedbackSequence::describe(FieldSet<FeedbackSequence>& f) {
    f.field("punch", &FeedbackSequence::punch)
        .field("duration", &FeedbackSequence::duration)
        .field("haptic", &FeedbackSequence::haptic);
}

// Three half waves under a falling square: U = 1/6 gives 25/36, about 0.69, and U = 1/2 gives
// -0.25, a dip below rest.
float FeedbackSequence::curve(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    const float k = 1.0f - u;
    return std::sin(u * 3.0f * 3.14159265f) * k * k;
}

void FeedbackSequence::play() {
    // Read only while idle: in mid-punch the current scale is already changed.
    if (!playing_) restScale_ = transform().localScale();
    playing_ = true;
    time_ = 0.0f;
    if (haptic && world().application().hapticPulse) world().application().hapticPulse();
    // A cue without length ends here, without waiting for a frame.
    if (duration <= 0.0f) advance(0.0f);
}

void FeedbackSequence::advance(float dt) {
    if (!playing_) return;
    time_ += std::max(0.0f, dt);
    if (duration <= 0.0f || time_ >= duration) {
        transform().setLocalScale(restScale_);
        playing_ = false;
        return;
    }
    transform().setLocalScale(restScale_ * (1.0f + punch * curve(time_ / duration)));
}

void FeedbackSequence::onAttach() { world().system<FxSystem>().add(this); }
void FeedbackSequence::onDetach() { world().system<FxSystem>().remove(this); }

}  // namespace engine
