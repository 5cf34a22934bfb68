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

}  // namespace

void Animator::describe(FieldSet<Animator>& f) {
    f.field("speed", &Animator::speed)
        .range(0.0, kMaxSpeed)
        .custom("controller", "controller name or object",
                [](Animator& a, const nlohmann::json& j, BindContext&, std::string& err) {
                    if (j.is_null()) {
                        a.controllerSource_.clear();
                        return true;
                    }
                    if (j.is_string()) {
                        a.controllerSource_ = j.get<std::string>();
                        if (!a.controllerSource_.empty()) return true;
                        err = "expected a controller name";
                        return false;
                    }
                    // Check the shape now so a bad scene is refused with its path; clips named
                    // inside are looked up when the animator joins the world.
                    AnimationLibrary::ClipResolver placeholder = [](const std::string&, std::string&) {
                        return std::make_shared<const AnimationClip>();
                    };
                    if (!AnimationLibrary::parseController(j, "inline", placeholder, err)) return false;
                    a.controllerSource_ = j.dump();
                    return true;
                });
}

void Animator::onAttach() {
    if (!registered_) {
        world().system<AnimationSystem>().add(this);
        registered_ = true;
    }
    if (!controller_ && !controllerSource_.empty()) resolveContent();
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
    if (!controllerSource_.empty() && controllerSource_[0] == '{') {
        ctl = AnimationLibrary::parseController(
            nlohmann::json::parse(controllerSource_), object().name(),
            [&lib](const std::string& n, std::string& e) { return lib.clip(n, e); }, error);
    } else {
        ctl = lib.controller(controllerSource_, error);
    }
    if (!ctl) {
        world().log().line("animation: " + object().name() + ": " + error);
        return;
    }
    setController(std::move(ctl));
}

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    mixer_.reset(object());
    statePoses_.clear();
    triggerNames_.clear();
    fading_ = fadeFromSnapshot_ = false;
    cur_.state = next_.state = -1;
    if (!controller_) return;
    std::size_t maxCurves = 0;
    for (const auto& st : controller_->states) {
        StatePose& pose = statePoses_.emplace_back();
        if (st.clip) {
            mixer_.bindClip(*st.clip, pose.curveChannels);
            maxCurves = std::max(maxCurves, st.clip->curves.size());
            for (std::size_t i = 0; i < st.clip->curves.size(); ++i)
                if (pose.curveChannels[i] < 0)
                    logOnce("animation: " + object().name() + ": clip \"" + st.clip->name +
                            "\" animates \"" + st.clip->curves[i].path + "\", which is not there");
        }
    }
    // Only now is every channel bound. Where two curves drive one channel the last one shows.
    for (StatePose& pose : statePoses_) {
        std::vector<bool> driven(mixer_.size(), false);
        for (std::size_t i = pose.curveChannels.size(); i-- > 0;) {
            const int ch = pose.curveChannels[i];
            if (ch < 0 || driven[ch]) continue;
            driven[ch] = true;
            pose.tracks.insert(pose.tracks.begin(), Track{static_cast<std::uint32_t>(i), ch});
        }
        for (std::size_t c = 0; c < mixer_.size(); ++c)
            if (!driven[c]) pose.restChannels.push_back(static_cast<int>(c));
    }
    for (const auto& t : controller_->transitions)
        if (!t.trigger.empty() && std::find(triggerNames_.begin(), triggerNames_.end(), t.trigger) == triggerNames_.end())
            triggerNames_.push_back(t.trigger);
    triggers_.assign(triggerNames_.size(), false);
    // Everything a frame touches is sized here, so frames do not allocate.
    for (Playback* p : {&cur_, &next_}) {
        p->start.resize(maxCurves);
        p->keys.assign(maxCurves, 0);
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
    const auto& ch = statePoses_[state].curveChannels;
    for (std::size_t i = 0; i < st.clip->curves.size(); ++i)
        if (st.clip->curves[i].startFromPose && ch[i] >= 0) p.start[i] = mixer_.read(ch[i]);
}

void Animator::startFade(int state, float seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        fading_ = false;
        enter(cur_, state);
        return;
    }
    if (fading_) {
        // Interrupted: fade out from the pose shown now; the state being reached counts as
        // the one now playing.
        for (std::size_t c = 0; c < mixer_.size(); ++c) snapshot_[c] = mixer_.read(static_cast<int>(c));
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
    if (fading_ && next_.state == idx) return true;
    startFade(idx, normalizedDuration * currentStateLength());
    return true;
}

bool Animator::play(const std::string& state) { return crossFade(state, 0.0f); }

bool Animator::setTrigger(const std::string& name) {
    for (std::size_t i = 0; i < triggerNames_.size(); ++i)
        if (triggerNames_[i] == name) {
            triggers_[i] = true;
            return true;
        }
    logOnce("animation: " + object().name() + " has no trigger \"" + name + "\"");
    return false;
}

void Animator::resetTrigger(const std::string& name) {
    for (std::size_t i = 0; i < triggerNames_.size(); ++i)
        if (triggerNames_[i] == name) triggers_[i] = false;
}

bool Animator::isTriggerSet(const std::string& name) const {
    for (std::size_t i = 0; i < triggerNames_.size(); ++i)
        if (triggerNames_[i] == name) return triggers_[i];
    return false;
}

void Animator::stepPlayback(Playback& p, float dt) {
    const AnimatorState& st = controller_->states[p.state];
    double from = p.time;
    p.time += static_cast<double>(dt) * st.speed * speed;
    if (st.clip && p.time >= from) st.clip->eventsBetween(from, p.time, p.fresh, events_);
    p.fresh = false;
}

glm::vec4 Animator::sampleTrack(Playback& p, const AnimationClip& clip, const Track& tr, float t) const {
    const std::size_t i = tr.curve;
    return clip.sample(i, t, clip.curves[i].startFromPose ? &p.start[i] : nullptr, &p.keys[i]);
}

void Animator::sample(Playback& p, std::vector<glm::vec4>& out) const {
    const StatePose& pose = statePoses_[p.state];
    for (int c : pose.restChannels) out[c] = mixer_.rest(c);
    const AnimatorState& st = controller_->states[p.state];
    if (!st.clip) return;
    const float t = st.clip->wrap(p.time, &p.pass);
    for (const Track& tr : pose.tracks) out[tr.channel] = sampleTrack(p, *st.clip, tr, t);
}

void Animator::writePose(Playback& p) const {
    // Each channel is written once, straight from its curve: no pose is gathered first.
    const StatePose& pose = statePoses_[p.state];
    for (int c : pose.restChannels) mixer_.write(c, mixer_.rest(c));
    const AnimatorState& st = controller_->states[p.state];
    if (!st.clip) return;
    const float t = st.clip->wrap(p.time, &p.pass);
    for (const Track& tr : pose.tracks) mixer_.write(tr.channel, sampleTrack(p, *st.clip, tr, t));
}

void Animator::takeTransitions() {
    if (fading_) return;
    const float passes = currentNormalizedTime();
    for (const auto& t : controller_->transitions) {
        if (t.from != AnimatorTransition::kAnyState && t.from != cur_.state) continue;
        if (t.exitTime >= 0.0f && passes < t.exitTime) continue;
        std::size_t trig = triggerNames_.size();
        if (!t.trigger.empty()) {
            for (trig = 0; trig < triggerNames_.size() && triggerNames_[trig] != t.trigger; ++trig) {
            }
            if (trig == triggerNames_.size() || !triggers_[trig]) continue;
            triggers_[trig] = false;
        }
        startFade(t.to, t.duration * currentStateLength());
        return;
    }
}

void Animator::advance(float dt) {
    if (!controller_ || cur_.state < 0) return;
    std::shared_ptr<const AnimatorController> keep = controller_;  // events may swap it
    events_.clear();
    if (!(fading_ && fadeFromSnapshot_)) stepPlayback(cur_, dt);
    if (fading_) {
        stepPlayback(next_, dt);
        fadeElapsed_ += dt * speed;
        if (fadeElapsed_ >= fadeSeconds_) {
            std::swap(cur_, next_);
            fading_ = fadeFromSnapshot_ = false;
        }
    }
    takeTransitions();

    if (fading_) {
        if (fadeFromSnapshot_) poseA_ = snapshot_;
        else sample(cur_, poseA_);
        sample(next_, poseB_);
        const float w = fadeElapsed_ / fadeSeconds_;
        for (std::size_t c = 0; c < poseA_.size(); ++c) {
            const int ci = static_cast<int>(c);
            mixer_.write(ci, mixProperty(mixer_.property(ci), poseA_[c], poseB_[c], w));
        }
    } else {
        writePose(cur_);
    }

    for (const AnimationEventKey* e : events_)
        if (!AnimationEvents::send(object(), e->function))
            logOnce("animation: " + object().name() + ": no receiver for event \"" + e->function + "\"");
}

void Animator::logOnce(const std::string& line) {
    for (const auto& l : logged_)
        if (l == line) return;
    logged_.push_back(line);
    world().log().line(line);
}

}  // namespace engine
