#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/pose_mixer.h"
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// A state machine of named states on one layer (layer 0): plays the current state's clip on
/// the object's descendants, cross-fades between states, and follows the controller's trigger
/// and exit-time transitions. Content names the controller ("controller": a file name under
/// animations/ or the controller inline) and may set "speed".
class Animator : public Component {
public:
    /// The fastest an animator may be set to play in content.
    static constexpr double kMaxSpeed = 100.0;
    /// Multiplies every state's speed.
    float speed = 1.0f;

    static void describe(FieldSet<Animator>& f);
    void onAttach() override;
    void onDetach() override;

    /// Plays CONTROLLER from its default state; null stops animating.
    void setController(std::shared_ptr<const AnimatorController> controller);
    /// The controller in use, or null.
    const AnimatorController* controller() const { return controller_.get(); }
    /// Whether the controller has a state named NAME.
    bool hasState(const std::string& name) const;

    /// Name of the state now playing (the one being left during a cross-fade); empty when none.
    const std::string& currentStateName() const;
    /// Length in seconds of one pass of the state now playing on layer 0 (the one being left
    /// during a cross-fade); 0 without a controller.
    float currentStateLength() const;
    /// Running time of the state now playing in passes of its length (1 = one pass).
    float currentNormalizedTime() const;
    /// True while a cross-fade is under way.
    bool isInTransition() const { return fading_; }
    /// The state a cross-fade is heading to; empty when none is under way.
    const std::string& nextStateName() const;

    /// Cross-fades to STATE, which starts from its beginning, over NORMALIZED_DURATION times the
    /// current state's length in seconds (0: a cut). A fade already heading to STATE goes on
    /// untouched. False (logged) when there is no such state.
    bool crossFade(const std::string& state, float normalizedDuration);
    /// Cuts to STATE from its beginning; false (logged) when there is no such state.
    bool play(const std::string& state);
    /// Sets the trigger NAME; it stays set until a transition takes it. False (logged once per
    /// name) when no transition of the controller waits for it.
    bool setTrigger(const std::string& name);
    /// Clears the trigger NAME without taking a transition.
    void resetTrigger(const std::string& name);
    /// Whether the trigger NAME is set and not yet taken.
    bool isTriggerSet(const std::string& name) const;

    /// Advances by DT scaled seconds, takes transitions that hold, writes the pose and calls
    /// the events passed. The animation system calls this once per frame.
    void advance(float dt);

private:
    struct Playback {
        int state = -1;
        double time = 0.0;  // clip seconds since the state began
        bool fresh = true;  // no step yet: an event at time 0 is still due
        std::vector<glm::vec4> start;
        std::vector<std::uint32_t> keys;  // per curve, the key its last sample started from
        double pass = 0.0;                // the pass of a looping clip the last sample was in
    };
    void resolveContent();
    void enter(Playback& p, int state);
    void startFade(int state, float seconds);
    void stepPlayback(Playback& p, float dt);
    glm::vec4 sampleTrack(Playback& p, const AnimationClip& clip, const AnimatorState::Track& tr, float t) const;
    void sample(Playback& p, std::vector<glm::vec4>& out) const;
    void writePose(Playback& p) const;
    void takeTransitions();
    void logOnce(const std::string& line);

    // The controller as content gives it: a name, or the controller inline (checked once with
    // its scene; its named clips are found when the animator joins the world).
    struct ControllerSource {
        std::string name;
        std::shared_ptr<const nlohmann::json> inlined;
        bool given() const { return !name.empty() || inlined; }
    };
    ControllerSource controllerSource_;
    std::shared_ptr<const AnimatorController> controller_;
    PoseMixer mixer_;
    std::vector<bool> triggers_;  // one per name in the controller's triggers
    /// Where the trigger NAME stands among the controller's triggers; their count when absent.
    std::size_t triggerIndex(const std::string& name) const;
    Playback cur_;
    Playback next_;
    bool fading_ = false;
    bool fadeFromSnapshot_ = false;
    float fadeElapsed_ = 0.0f;
    float fadeSeconds_ = 0.0f;
    std::vector<glm::vec4> snapshot_;
    std::vector<glm::vec4> poseA_;
    std::vector<glm::vec4> poseB_;
    std::vector<const AnimationEventKey*> events_;
    std::vector<std::string> logged_;
    bool registered_ = false;
};

}  // namespace engine
