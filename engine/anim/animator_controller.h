#pragma once
#include <cstdint>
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

    /// A curve of the clip and the controller's channel it drives.
    struct Track {
        std::uint32_t curve;
        int channel;
    };
    /// How the state's pose reaches the controller's channels, worked out by
    /// AnimatorController::prepare: the channel of each curve of the clip; one track per
    /// channel the clip drives (its last curve there shows); the channels it leaves at rest.
    std::vector<int> curveChannels;
    std::vector<Track> tracks;
    std::vector<int> restChannels;
};

/// A property of an object under the animated one that some state drives.
struct AnimatorChannel {
    std::string path;
    AnimProperty property = AnimProperty::Position;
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

    /// Every (path, property) the states drive, in the order they first do, and every trigger
    /// the transitions wait for: worked out by `prepare`, so an animator that joins a world
    /// only finds each object once.
    std::vector<AnimatorChannel> channels;
    std::vector<std::string> triggers;
    /// The most curves any state's clip has.
    std::size_t maxCurves = 0;
    bool prepared = false;
    /// Works out the channels, triggers and each state's tracks; called once the controller is
    /// complete.
    void prepare();

    /// Index of the state named NAME, or -1.
    int stateIndex(const std::string& name) const;
    /// Whether some transition waits for the trigger NAME.
    bool hasTrigger(const std::string& name) const;
};

}  // namespace engine
