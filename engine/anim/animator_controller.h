#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace engine {

/// One state of a controller: a clip played at a speed. A state without a clip holds the rest
/// pose and lasts one second.
struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1.0f;
    /// Length in seconds of one pass at the state's speed.
    float length() const { return (clip ? clip->length : 1.0f) / speed; }
    bool loops() const { return clip && clip->loop; }
};

/// A rule that leaves a state on its own: when TRIGGER is set (consumed on taking it), or once
/// the state has run EXIT_TIME passes, or both when both are given.
struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    std::string trigger;
    /// Normalized time (passes of the source state) at which the transition may fire; < 0: none.
    float exitTime = -1.0f;
    /// Cross-fade duration in units of the source state's length.
    float duration = 0.0f;
};

/// The named states of layer 0 and the transitions between them; shared between animators.
class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;

    /// Index of the state named NAME, or -1.
    int stateIndex(const std::string& name) const;
    /// Whether some transition waits for the trigger NAME.
    bool hasTrigger(const std::string& name) const;
};

}  // namespace engine
