/*
 * Plays one controller state on the object's hierarchy, or blends two during a cross-fade.
 * setController binds the channels, sizes the buffers and enters the default state. Each advance
 * then moves the clocks and collects events, ends a finished fade, takes at most one transition,
 * writes the pose through the mixer and sends the events last. cur_ is the state shown or being
 * left; next_ is the one being reached and counts only while fading_ is set.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_events.h"
#include "engine/anim/animation_system.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

namespace {

const std::string kNoName;
const std::vector<std::string> kNoTriggers;

}  // namespace

void Animator::describe(FieldSet<Animator>& f) {
    f.field("speed", &Animator::speed)
        .range(0.0, kMaxSpeed)
        .prepared("controller", "controller name or object",
                  [](const nlohmann::json& j, BindContext&, std::string& err, FieldSet<Animator>::Setter& set) {
                      if (j.is_null()) {
                          // Null clears only the source; a controller already playing stays until
                          // setController replaces it.
                          set = [](Animator& a) { a.controllerSource_ = ControllerSource{}; };
                          return true;
                      }
                      if (j.is_string()) {
                          if (j.get<std::string>().empty()) {
                              err = "expected a controller name";
                              return false;
                          }
                          set = [name = j.get<std::string>()](Animator& a) { a.controllerSource_ = ControllerSource{name, nullptr}; };
                          return true;
                      }
                      // Check the shape now so a bad scene is refused with its path; clips named
                      // inside are looked up when the animator joins the world.
                      AnimationLibrary::ClipResolver placeholder = [](const std::string&, std::string&) {
                          return std::make_shared<const AnimationClip>();
                      };
                      if (!AnimationLibrary::parseController(j, "inline", placeholder, err)) return false;
                      // The JSON is kept, not the parse result, because the check above filled in
                      // empty clips; resolveContent parses it again with the library's clips.
                      set = [inlined = std::make_shared<const nlohmann::json>(j)](Animator& a) {
                          a.controllerSource_ = ControllerSource{std::string(), inlined};
                      };
                      return true;
                  });
}

void Animator::onAttach() {
    if (!registered_) {
        world().system<AnimationSystem>().add(this);
        registered_ = true;
    }
    // A controller that is already set wins over the described source, so attaching again resumes
    // the playback instead of restarting in the default state.
    if (!controller_ && controllerSource_.given()) resolveContent();
}

void Animator::onDetach() {
    if (registered_) {
        if (auto* s = world().findSystem<AnimationSystem>()) s->remove(this);
        registered_ = false;
    }
}

void Animator::resolveContent() {
    AnimationLibrary& lib = world().system<AnimationSystem>().library();
    std::string error;
    std::shared_ptr<const AnimatorController> ctl;
    if (controllerSource_.inlined) {
        ctl = AnimationLibrary::parseController(
            *controllerSource_.inlined, object().name(),
            [&lib](const std::string& n, std::string& e) { return lib.clip(n, e); }, error);
    } else {
        ctl = lib.controller(controllerSource_.name, error);
    }
    // A failed load leaves controller_ null: advance then does nothing, and the next attach tries
    // again.
    if (!ctl) {
        world().log().line("animation: " + object().name() + ": " + error);
        return;
    }
    setController(std::move(ctl));
}

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    mixer_.reset(object());
    fading_ = fadeFromSnapshot_ = false;
    // -1 means no state; the queries and advance test for it before indexing the controller's
    // states.
    cur_.state = next_.state = -1;
    triggers_.clear();
    if (!controller_) return;
    if (!controller_->prepared) {
        // Built in code and never prepared: a prepared copy plays instead.
        auto copy = std::make_shared<AnimatorController>(*controller_);
        // The given controller is const and may be shared, so it is not prepared in place.
        copy->prepare();
        controller_ = std::move(copy);
    }
    // The controller's channels are this animator's, one for one, found once each.
    mixer_.bindAll(controller_->channels);
    for (const auto& st : controller_->states)
        for (std::size_t i = 0; i < st.curveChannels.size(); ++i)
            if (!mixer_.bound(st.curveChannels[i]))
                logOnce("animation: " + object().name() + ": clip \"" + st.clip->name + "\" animates \"" +
                        st.clip->curves[i].path + "\", which is not there");
    // Flags run parallel to the controller's trigger names, so one index serves both.
    triggers_.assign(controller_->triggers.size(), false);
    // Everything a frame touches is sized here, so frames do not allocate.
    for (Playback* p : {&cur_, &next_}) {
        // Both playbacks get room for the largest clip, because they swap roles when a fade ends
        // or is interrupted.
        p->start.resize(controller_->maxCurves);
        p->keys.assign(controller_->maxCurves, 0);
    }
    snapshot_.resize(mixer_.size());
    poseA_.resize(mixer_.size());
    poseB_.resize(mixer_.size());
    enter(cur_, controller_->defaultState);
}

bool Animator::hasState(const std::string& name) const {
    return controller_ && controller_->stateIndex(name) >= 0;
}

const std::string& Animator::currentStateName() const {
    return controller_ && cur_.state >= 0 ? controller_->states[cur_.state].name : kNoName;
}

float Animator::currentStateLength() const {
    return controller_ && cur_.state >= 0 ? controller_->states[cur_.state].length() : 0.0f;
}

// Counts passes and is not wrapped: 1.0 s into a 0.4 s clip gives 2.5. A state without a clip
// counts as one second long.
float Animator::currentNormalizedTime() const {
    if (!controller_ || cur_.state < 0) return 0.0f;
    const AnimatorState& st = controller_->states[cur_.state];
    return static_cast<float>(cur_.time / (st.clip ? st.clip->length : 1.0f));
}

const std::string& Animator::nextStateName() const {
    return fading_ ? controller_->states[next_.state].name : kNoName;
}

void Animator::enter(Playback& p, int state) {
    p.state = state;
    p.time = 0.0;
    p.fresh = true;
    const AnimatorState& st = controller_->states[state];
    if (!st.clip) return;
    const auto& ch = st.curveChannels;
    // Curves that start from the pose take the value the object has right now, so a state must be
    // entered before its own first pose is written.
    for (std::size_t i = 0; i < st.clip->curves.size(); ++i)
        if (st.clip->curves[i].startFromPose && mixer_.bound(ch[i])) p.start[i] = mixer_.read(ch[i]);
}

void Animator::startFade(int state, float seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        // fadeFromSnapshot_ may stay set here: it is read only while fading_ is true, and the next
        // fade sets it again.
        fading_ = false;
        enter(cur_, state);
        return;
    }
    if (fading_) {
        // Interrupted: fade out from the pose shown now; the state being reached counts as
        // the one now playing.
        for (std::size_t c = 0; c < mixer_.size(); ++c) snapshot_[c] = mixer_.read(static_cast<int>(c));
        // If a fade from A to B is interrupted by C, the swap makes B current and hands A's
        // playback to C. The snapshot has to be taken before that pose is overwritten.
        std::swap(cur_, next_);
        fadeFromSnapshot_ = true;
    } else {
        fadeFromSnapshot_ = false;
    }
    enter(next_, state);
    fading_ = true;
    fadeElapsed_ = 0.0f;
    fadeSeconds_ = seconds;
}

bool Animator::crossFade(const std::string& state, float normalizedDuration) {
    int idx = controller_ ? controller_->stateIndex(state) : -1;
    if (idx < 0) {
        logOnce("animation: " + object().name() + " has no state \"" + state + "\"");
        return false;
    }
    // Asking again for the state being reached leaves the running fade alone, so repeated calls do
    // not restart it.
    if (fading_ && next_.state == idx) return true;
    // The duration is relative to the current state: 0.25 with a length of 0.4 s fades for 0.1 s.
    // Without a current state the length is 0 and the switch is immediate.
    startFade(idx, normalizedDuration * currentStateLength());
    return true;
}

bool Animator::play(const std::string& state) { return crossFade(state, 0.0f); }

std::size_t Animator::triggerIndex(const std::string& name) const {
    // Without a controller this returns 0 while triggers_ is empty, so the callers' bounds test
    // still fails as it should.
    const auto& names = controller_ ? controller_->triggers : kNoTriggers;
    std::size_t i = 0;
    while (i < names.size() && names[i] != name) ++i;
    return i;  // names.size() when there is no such trigger
}

bool Animator::setTrigger(const std::string& name) {
    const std::size_t i = triggerIndex(name);
    if (i < triggers_.size()) {
        // The flag stays set until a transition uses it or resetTrigger clears it, so a trigger
        // set during a fade waits for the fade to end.
        triggers_[i] = true;
        return true;
    }
    logOnce("animation: " + object().name() + " has no trigger \"" + name + "\"");
    return false;
}

void Animator::resetTrigger(const std::string& name) {
    if (const std::size_t i = triggerIndex(name); i < triggers_.size()) triggers_[i] = false;
}

bool Animator::isTriggerSet(const std::string& name) const {
    const std::size_t i = triggerIndex(name);
    return i < triggers_.size() && triggers_[i];
}

void Animator::stepPlayback(Playback& p, float dt) {
    const AnimatorState& st = controller_->states[p.state];
    double from = p.time;
    p.time += static_cast<double>(dt) * st.speed * speed;
    // Time running backwards passes no events. A step of zero length still asks, so the first step
    // after entering is reported as fresh even when dt is 0.
    if (st.clip && p.time >= from) st.clip->eventsBetween(from, p.time, p.fresh, events_);
    p.fresh = false;
}

glm::vec4 Animator::sampleTrack(Playback& p, const AnimationClip& clip, const AnimatorState::Track& tr, float t) const {
    const std::size_t i = tr.curve;
    // The start value stands in only for curves marked startFromPose; null leaves the clip's own
    // first key in force. Start values and key slots belong to the playback because the clip is
    // const and shared.
    return clip.sample(i, t, clip.curves[i].startFromPose ? &p.start[i] : nullptr, &p.keys[i]);
}

void Animator::sample(Playback& p, std::vector<glm::vec4>& out) const {
    const AnimatorState& st = controller_->states[p.state];
    // The pose buffers are reused between frames, so rest channels must be filled too, or they
    // would keep the values of an earlier state.
    for (int c : st.restChannels) out[c] = mixer_.rest(c);
    if (!st.clip) return;
    // Only this lookup uses wrapped time; p.time itself runs on, since exit times and events
    // depend on the passes made.
    const float t = st.clip->wrap(p.time, &p.pass);
    for (const AnimatorState::Track& tr : st.tracks) out[tr.channel] = sampleTrack(p, *st.clip, tr, t);
}

void Animator::writePose(Playback& p) const {
    // Each channel is written once, straight from its curve: no pose is gathered first.
    const AnimatorState& st = controller_->states[p.state];
    // Must yield the same values as sample, or the object would jump when a fade ends and this
    // path takes over.
    for (int c : st.restChannels) mixer_.write(c, mixer_.rest(c));
    if (!st.clip) return;
    const float t = st.clip->wrap(p.time, &p.pass);
    for (const AnimatorState::Track& tr : st.tracks) mixer_.write(tr.channel, sampleTrack(p, *st.clip, tr, t));
}

void Animator::takeTransitions() {
    if (fading_ || controller_->transitions.empty()) return;
    const float passes = currentNormalizedTime();
    // The first transition that fits wins, so the order in the controller is the priority.
    for (const auto& t : controller_->transitions) {
        if (t.from != AnimatorTransition::kAnyState && t.from != cur_.state) continue;
        // A negative exit time means there is none. Passes are not wrapped, so an exit time of 1.0
        // on a 0.4 s clip holds from 0.4 s onwards.
        if (t.exitTime >= 0.0f && passes < t.exitTime) continue;
        if (!t.trigger.empty()) {
            const std::size_t trig = triggerIndex(t.trigger);
            if (trig == triggers_.size() || !triggers_[trig]) continue;
            // The trigger is used up only after the source state and exit time have passed their
            // tests; a transition still waiting for its exit time leaves it set.
            triggers_[trig] = false;
        }
        startFade(t.to, t.duration * currentStateLength());
        return;
    }
}

void Animator::advance(float dt) {
    if (!controller_ || cur_.state < 0) return;
    events_.clear();
    // While fading from a snapshot, cur_ is not shown, so its clock stands still and it raises no
    // events.
    if (!(fading_ && fadeFromSnapshot_)) stepPlayback(cur_, dt);
    if (fading_) {
        stepPlayback(next_, dt);
        // The fade follows the animator's speed but not the states' own speeds; at speed 0 it
        // halts.
        fadeElapsed_ += dt * speed;
        if (fadeElapsed_ >= fadeSeconds_) {
            // The reached state keeps the time it has played during the fade and does not start
            // over.
            std::swap(cur_, next_);
            fading_ = fadeFromSnapshot_ = false;
        }
    }
    // Runs after the clocks and before the pose, so a fade that has just ended can be followed at
    // once, and a new one is first drawn at weight 0.
    takeTransitions();

    if (fading_) {
        if (!fadeFromSnapshot_) sample(cur_, poseA_);
        const std::vector<glm::vec4>& from = fadeFromSnapshot_ ? snapshot_ : poseA_;
        sample(next_, poseB_);
        // fadeSeconds_ is above 0 for every fade, and finished fades were ended above, so the
        // weight stays below 1: 0.025 s into a 0.1 s fade gives 0.25.
        const float w = fadeElapsed_ / fadeSeconds_;
        for (std::size_t c = 0; c < from.size(); ++c) {
            const int ci = static_cast<int>(c);
            mixer_.write(ci, mixProperty(mixer_.property(ci), from[c], poseB_[c], w));
        }
    } else {
        writePose(cur_);
    }

    // Events go out after the pose is written, so receivers find the object in this frame's pose.
    if (events_.empty()) return;
    // A receiver may set another controller: the events passed belong to this one's clips.
    const std::shared_ptr<const AnimatorController> keep = controller_;
    for (const AnimationEventKey* e : events_)
        if (!AnimationEvents::send(object(), e->function))
            logOnce("animation: " + object().name() + ": no receiver for event \"" + e->function + "\"");
}

void Animator::logOnce(const std::string& line) {
    // Whole lines are compared and kept per animator, even across a change of controller, so a
    // fault recurring each frame is logged once.
    for (const auto& l : logged_)
        if (l == line) return;
    logged_.push_back(line);
    world().log().line(line);
}

}  // namespace engine
