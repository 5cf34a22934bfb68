/*
 * Plays clips by name, one at a time, and blends into a new one from a saved copy of the pose.
 * Content is checked into clip sources first; on the first attach these become entries whose
 * curves are bound to mixer channels. Play, fade and stop calls mostly change entry state, and the
 * per-frame advance moves the time, samples the curves, writes the channels and then sends events.
 * Entries share one mixer and one fade, so starting a clip ends a fade under way.
 */
#include "engine/anim/clip_player.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_events.h"
#include "engine/anim/animation_system.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

void ClipPlayer::describe(FieldSet<ClipPlayer>& f) {
    // Inline clips are read and checked once, when their scene is prepared; every copy built
    // from it shares them, as players share the clips of the library.
    f.prepared("clips", "array of clip names or objects",
               [](const nlohmann::json& j, BindContext&, std::string& err, FieldSet<ClipPlayer>::Setter& set) {
                   if (!j.is_array()) {
                       err = "expected an array of clip names or clip objects";
                       return false;
                   }
                   std::vector<ClipSource> sources;
                   for (std::size_t i = 0; i < j.size(); ++i) {
                       const auto& c = j[i];
                       // An empty string falls through to the check below, where it counts as an
                       // object without a name and is refused.
                       if (c.is_string() && !c.get<std::string>().empty()) {
                           sources.push_back(ClipSource{c.get<std::string>(), nullptr});
                           continue;
                       }
                       std::string why;
                       auto n = c.is_object() ? c.find("name") : c.end();
                       if (n == c.end() || !n->is_string() || n->get<std::string>().empty()) {
                           err = "[" + std::to_string(i) + "]: expected a clip name or a clip object with a \"name\"";
                           return false;
                       }
                       auto clip = AnimationLibrary::parseClip(c, n->get<std::string>(), why);
                       if (!clip) {
                           err = "[" + std::to_string(i) + "]" + why.substr(1);
                           return false;
                       }
                       sources.push_back(ClipSource{clip->name, std::move(clip)});
                   }
                   // The setter copies the list into each player, but the clips in it are shared
                   // pointers, so inline curves exist once however many players are built.
                   set = [sources = std::move(sources)](ClipPlayer& p) { p.clipSources_ = sources; };
                   return true;
               })
        .prepared("playOnStart", "clip name",
                  [](const nlohmann::json& j, BindContext&, std::string& err, FieldSet<ClipPlayer>::Setter& set) {
                      if (!j.is_null() && !j.is_string()) {
                          err = "expected a clip name";
                          return false;
                      }
                      // Null is accepted and leaves the player's value as it was.
                      if (j.is_null()) set = [](ClipPlayer&) {};
                      else set = [name = j.get<std::string>()](ClipPlayer& p) { p.playOnStart_ = name; };
                      return true;
                  });
}

void ClipPlayer::onAttach() {
    // Registration and binding have separate flags: a player attached again after a detach rejoins
    // the system but keeps its entries, times and channels.
    if (!registered_) {
        world().system<AnimationSystem>().add(this);
        registered_ = true;
    }
    if (!bound_) {
        bound_ = true;
        // The mixer needs its root before anything is bound, as without one bind returns -1 for a
        // new path. Content comes after clips that code added earlier, so it replaces those of the
        // same name.
        mixer_.reset(object());
        resolveContent();
        for (auto& e : entries_) bind(e);
        if (!playOnStart_.empty() && !play(playOnStart_))
            world().log().line("animation: " + object().name() + " has no clip \"" + playOnStart_ + "\"");
    }
}

void ClipPlayer::onDetach() {
    if (registered_) {
        if (auto* s = world().findSystem<AnimationSystem>()) s->remove(this);
        registered_ = false;
    }
}

void ClipPlayer::resolveContent() {
    AnimationLibrary& lib = world().system<AnimationSystem>().library();
    for (const auto& source : clipSources_) {
        std::string error;
        // An inline clip is used as it is; only a bare name goes to the library. A clip that can't
        // be found is logged and the others still load.
        AnimationLibrary::ClipPtr c = source.clip ? source.clip : lib.clip(source.name, error);
        if (c) addClip(std::move(c));
        else world().log().line("animation: " + object().name() + ": " + error);
    }
}

// Sizes the per-curve arrays to the clip, so advance can index channels, start and keys by curve
// number without checks. fadeFrom_ goes by channel instead and grows with the mixer, which
// crossFade relies on when it fills it. A curve whose object is missing keeps channel -1 and is
// skipped in play.
void ClipPlayer::bind(Entry& e) {
    mixer_.bindClip(*e.clip, e.channels);
    e.start.assign(e.clip->curves.size(), glm::vec4(0.0f));
    e.keys.assign(e.clip->curves.size(), 0);
    fadeFrom_.resize(mixer_.size());
    for (std::size_t i = 0; i < e.channels.size(); ++i)
        if (e.channels[i] < 0)
            world().log().line("animation: " + object().name() + ": clip \"" + e.clip->name + "\" animates \"" +
                               e.clip->curves[i].path + "\", which is not there");
}

void ClipPlayer::addClip(std::shared_ptr<const AnimationClip> clip) {
    if (!clip) return;
    Entry* e = entry(clip->name);
    if (!e) {
        // The new entry has no clip until the assignment below, and entry() reads clip->name, so
        // no lookup may come between. Growing the vector also moves entries, so an Entry pointer
        // must not be kept across this call.
        entries_.emplace_back();
        e = &entries_.back();
    }
    *e = Entry{};
    e->clip = std::move(clip);
    // Clips added before the player joins the world are bound when it joins.
    if (bound_) bind(*e);
}

ClipPlayer::Entry* ClipPlayer::entry(const std::string& name) {
    for (auto& e : entries_)
        if (e.clip->name == name) return &e;
    return nullptr;
}

const ClipPlayer::Entry* ClipPlayer::entry(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.clip->name == name) return &e;
    return nullptr;
}

bool ClipPlayer::hasClip(const std::string& name) const { return entry(name) != nullptr; }

// Marks events at time 0 as due again and records the current value of the curves that start from
// the pose. It must run before the clip writes anything, or the clip would start from its own
// output.
void ClipPlayer::begin(Entry& e) {
    e.fresh = true;
    for (std::size_t i = 0; i < e.clip->curves.size(); ++i)
        if (e.clip->curves[i].startFromPose && e.channels.size() > i && e.channels[i] >= 0)
            e.start[i] = mixer_.read(e.channels[i]);
}

bool ClipPlayer::play(const std::string& name) {
    Entry* e = entry(name);
    if (!e) return false;
    for (auto& other : entries_)
        if (&other != e) other.playing = false;
    fading_ = false;
    const double len = e->clip->length;
    // Rewinds only a clip that has run out in its direction. With a length of 2, time 2 at speed 1
    // goes back to 0, and time 0 at speed -1 goes to 2; a clip stopped at 1.2 carries on from
    // there.
    if (!e->clip->loop && ((e->speed >= 0.0f && e->time >= len) || (e->speed < 0.0f && e->time <= 0.0)))
        e->time = e->speed >= 0.0f ? 0.0 : len;
    // A resumed clip keeps the start pose it took when it began; taking a new one midway would
    // make it jump.
    if (!e->playing && e->time == 0.0) begin(*e);
    e->playing = true;
    return true;
}

bool ClipPlayer::crossFade(const std::string& name, float seconds) {
    if (!play(name)) return false;
    // play() has already cleared any fade, so a zero, negative or non-finite duration is a plain
    // cut. Since play() writes no pose, the values read here are still those on show, even when
    // this call interrupts another fade.
    if (std::isfinite(seconds) && seconds > 0.0f) {
        for (std::size_t c = 0; c < mixer_.size(); ++c) fadeFrom_[c] = mixer_.read(static_cast<int>(c));
        fading_ = true;
        fadeElapsed_ = 0.0f;
        fadeSeconds_ = seconds;
    }
    return true;
}

bool ClipPlayer::skipToEnd(const std::string& name) {
    Entry* e = entry(name);
    if (!e) return false;
    // A clip that never began holds no start pose yet: take the pose shown now.
    if (!e->playing && e->time == 0.0) begin(*e);
    const AnimationClip& clip = *e->clip;
    // At the end time a later play() of a clip that doesn't loop finds it run out and starts it
    // over.
    e->time = e->speed >= 0.0f ? clip.length : 0.0;
    e->playing = false;
    // Drops the events still due at time 0, so they don't fire if the clip is resumed from here.
    e->fresh = false;
    const float t = static_cast<float>(e->time);
    for (std::size_t i = 0; i < clip.curves.size(); ++i)
        if (const int ch = e->channels[i]; ch >= 0)
            mixer_.write(ch, clip.sample(i, t, clip.curves[i].startFromPose ? &e->start[i] : nullptr));
    return true;
}

void ClipPlayer::stop() {
    for (auto& e : entries_) e.playing = false;
    fading_ = false;
}

bool ClipPlayer::stop(const std::string& name) {
    Entry* e = entry(name);
    if (!e) return false;
    e->playing = false;
    return true;
}

bool ClipPlayer::isPlaying(const std::string& name) const {
    const Entry* e = entry(name);
    return e && e->playing;
}

bool ClipPlayer::isPlaying() const {
    for (const auto& e : entries_)
        if (e.playing) return true;
    return false;
}

bool ClipPlayer::setSpeed(const std::string& name, float s) {
    Entry* e = entry(name);
    if (!e) return false;
    e->speed = s;
    return true;
}

bool ClipPlayer::setTime(const std::string& name, float seconds) {
    Entry* e = entry(name);
    if (!e) return false;
    // Only the time changes here: the pose follows at the next advance if the clip is playing, and
    // events between the old and new time are not sent.
    e->time = seconds;
    if (seconds == 0.0f) begin(*e);
    return true;
}

float ClipPlayer::speed(const std::string& name) const {
    const Entry* e = entry(name);
    return e ? e->speed : 0.0f;
}

float ClipPlayer::time(const std::string& name) const {
    const Entry* e = entry(name);
    return e ? static_cast<float>(e->time) : 0.0f;
}

void ClipPlayer::advance(float dt) {
    // Nothing playing writes no pose and passes no event; a fade left over matters to no clip,
    // as the next play or cross-fade starts afresh.
    if (!isPlaying()) return;
    events_.clear();
    float w = 1.0f;
    if (fading_) {
        // The fade runs on dt alone, whatever the clip's speed. With fadeSeconds_ 0.5 and 0.125
        // elapsed, w is 0.25: a quarter new clip, three quarters saved pose.
        fadeElapsed_ += dt;
        w = fadeElapsed_ / fadeSeconds_;
        if (w >= 1.0f) {
            w = 1.0f;
            fading_ = false;
        }
    }
    std::vector<std::shared_ptr<const AnimationClip>> keep;  // only filled when events fire
    for (auto& e : entries_) {
        if (!e.playing) continue;
        const AnimationClip& clip = *e.clip;
        const double from = e.time;
        e.time += static_cast<double>(dt) * e.speed;
        bool ended = false;
        // Only clips that don't loop are held to their ends. A looping clip's time keeps growing
        // and is wrapped just for sampling, while the event search gets the unwrapped times.
        if (!clip.loop && e.time >= clip.length && e.speed > 0.0f) {
            e.time = clip.length;
            ended = true;
        } else if (!clip.loop && e.time <= 0.0 && e.speed < 0.0f) {
            e.time = 0.0;
            ended = true;
        }
        const std::size_t before = events_.size();
        // Time that moved backwards passes no events.
        if (e.time >= from) clip.eventsBetween(from, e.time, e.fresh, events_);
        // events_ holds bare pointers to the clip's keys, and a receiver may replace that clip
        // through addClip, so the clip is kept alive until all events are sent.
        if (events_.size() != before) keep.push_back(e.clip);
        e.fresh = false;

        const float t = clip.wrap(e.time, &e.pass);
        for (std::size_t i = 0; i < clip.curves.size(); ++i) {
            const int ch = e.channels[i];
            if (ch < 0) continue;
            glm::vec4 v = clip.sample(i, t, clip.curves[i].startFromPose ? &e.start[i] : nullptr, &e.keys[i]);
            // Channels that the new clip doesn't drive are not written, so they hold the value the
            // old clip left there. At full weight the sample is written unmixed.
            if (w < 1.0f) v = mixProperty(clip.curves[i].property, fadeFrom_[ch], v, w);
            mixer_.write(ch, v);
        }
        // Cleared only after the last pose is written, so the clip rests exactly on its end.
        if (ended) e.playing = false;
    }
    // Events go out after the loop over entries_, so receivers see this frame's pose and may
    // start, stop or add clips without upsetting the iteration.
    for (const AnimationEventKey* ev : events_) {
        if (AnimationEvents::send(object(), ev->function)) continue;
        std::string line = "animation: " + object().name() + ": no receiver for event \"" + ev->function + "\"";
        bool seen = false;
        for (const auto& l : logged_) seen = seen || l == line;
        if (!seen) {
            logged_.push_back(line);
            world().log().line(line);
        }
    }
}

}  // namespace engine
