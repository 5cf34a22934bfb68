/*
 * Turns JSON into checked animation clips and controllers and keeps each under its name. A request
 * looks in the cache, then reads, parses and stores the file; a failure stores nothing, so the
 * next request tries again. Controllers fetch the clips they name through the same cache. A worker
 * can fill that cache ahead of use, taking the shared lock for one file at a time. Errors are
 * built from the inside out: the parsers give a JSON path, and the file's name is put before it on
 * the way back.
 */
#include "engine/anim/animation_library.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/scene/json_limits.h"
#include "engine/scene/json_reader.h"

namespace engine {

using json = nlohmann::json;

namespace {

// Refuses a key that is not listed, so that a misspelt optional key is reported instead of quietly
// leaving its default: "lenght" in a clip gives "$.lenght: unknown key". J must be an object,
// which the callers check first.
bool allowedKeys(const json& j, std::initializer_list<const char*> keys, const std::string& at,
                 std::string& error) {
    for (auto& [key, value] : j.items()) {
        (void)value;
        bool ok = false;
        for (const char* k : keys) ok = ok || key == k;
        if (!ok) {
            error = at + "." + key + ": unknown key";
            return false;
        }
    }
    return true;
}

/// A number content may hold: finite and of a sane size, so that reading it as a float is exact
/// enough and every sum of times stays finite.
bool finiteNumber(const json& j) {
    // The type is tested first because get<double>() throws on a value such as a string.
    return j.is_number() && std::isfinite(j.get<double>()) && std::fabs(j.get<double>()) <= kMaxContentMagnitude;
}

/// J parsed from TEXT, or discarded with ERROR (prefixed by LABEL) when it is not valid JSON or
/// nests too deep.
bool parseJson(const std::string& text, const std::string& label, json& j, std::string& error) {
    j = readJson(text);
    std::string why = "not valid JSON";
    // Nesting is checked only on a value that parsed; text that did not parse keeps the message
    // set above.
    if (!j.is_discarded() && checkJsonNesting(j, why)) return true;
    error = label + ": " + why;
    // The caller is left with a null value, not with a discarded or too deeply nested one.
    j = json();
    return false;
}

/// The JSON path of key INDEX of the curve at CURVE_AT, for messages only (a clip has thousands
/// of keys, so it is not built for each).
std::string keyPath(const std::string& curveAt, std::size_t index) {
    return curveAt + ".keys[" + std::to_string(index) + "]";
}

// Reads one key, [time, values...], into T and V. A position takes 3 values, a scale 1 or 3, a
// rotation 3 (Euler degrees) or 4 (a quaternion as x, y, z, w). On a scale curve [0.5, 2] gives
// time 0.5 and (2, 2, 2, 0). T may already be written when this returns false, so it is of use
// only on success.
bool readKey(const json& k, AnimProperty prop, float& t, glm::vec4& v, const std::string& curveAt,
             std::size_t index, std::string& error) {
    if (!k.is_array() || k.empty()) {
        error = keyPath(curveAt, index) + ": expected [time, values...]";
        return false;
    }
    // Every element is checked before any is converted, so the get<float>() calls below cannot
    // meet a value of another type.
    for (auto& x : k)
        if (!finiteNumber(x)) {
            error = keyPath(curveAt, index) + ": expected numbers";
            return false;
        }
    t = k[0].get<float>();
    const std::size_t n = k.size() - 1;
    auto f = [&](std::size_t i) { return k[i + 1].get<float>(); };
    // A count that does not fit leaves the switch by break and ends in the one message below it.
    switch (prop) {
        case AnimProperty::Position:
            if (n != 3) break;
            v = glm::vec4(f(0), f(1), f(2), 0.0f);
            return true;
        case AnimProperty::Scale:
            if (n == 1) v = glm::vec4(f(0), f(0), f(0), 0.0f);
            else if (n == 3) v = glm::vec4(f(0), f(1), f(2), 0.0f);
            else break;
            return true;
        case AnimProperty::Rotation:
            if (n == 3) {
                // Euler angles are turned into a quaternion here, so that sampling meets a single
                // form of rotation.
                glm::quat q = quatFromEulerDegrees(glm::vec3(f(0), f(1), f(2)));
                v = glm::vec4(q.x, q.y, q.z, q.w);
                return true;
            }
            if (n == 4) {
                // The constructor takes w first, while the file has it last, hence f(3) in front.
                glm::quat q(f(3), f(0), f(1), f(2));
                // Four zeros describe no rotation, so a length under 1e-6 is refused instead of
                // being scaled up to 1.
                if (glm::length(q) < 1e-6f) break;
                q = glm::normalize(q);
                v = glm::vec4(q.x, q.y, q.z, q.w);
                return true;
            }
            break;
    }
    error = keyPath(curveAt, index) + ": wrong number of values for this property";
    return false;
}

// A name becomes part of a path, so it may hold no separator and not begin with a dot: "../walk"
// and "ui/walk" are refused, "walk.v2" passes.
bool validName(const std::string& n) {
    return !n.empty() && n[0] != '.' && n.find('/') == std::string::npos &&
           n.find('\\') == std::string::npos;
}

}  // namespace

// Builds a clip from parsed JSON without touching the cache, and stops at the first fault with
// null and a message. The clip is called NAME; a "name" in the JSON is accepted but not read. Each
// message starts with "$", which parseController relies on when it places a clip's message under a
// state's path.
std::shared_ptr<AnimationClip> AnimationLibrary::parseClip(const json& j, const std::string& name,
                                                           std::string& error) {
    const std::string at = "$";
    if (!j.is_object()) {
        error = at + ": expected a clip object";
        return nullptr;
    }
    if (!allowedKeys(j, {"name", "length", "loop", "curves", "events"}, at, error)) return nullptr;
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    // The latest time of any key or event so far: the length when none is written, and the least
    // that a written one may be.
    float lastTime = 0.0f;

    if (auto it = j.find("loop"); it != j.end()) {
        if (!it->is_boolean()) {
            error = at + ".loop: expected true or false";
            return nullptr;
        }
        clip->loop = it->get<bool>();
    }
    if (auto it = j.find("curves"); it != j.end()) {
        if (!it->is_array()) {
            error = at + ".curves: expected an array";
            return nullptr;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& c = (*it)[i];
            const std::string cat = at + ".curves[" + std::to_string(i) + "]";
            if (!c.is_object()) {
                error = cat + ": expected a curve object";
                return nullptr;
            }
            if (!allowedKeys(c, {"path", "property", "startFromPose", "keys"}, cat, error)) return nullptr;
            AnimationCurve curve;
            if (auto p = c.find("path"); p != c.end()) {
                if (!p->is_string()) {
                    error = cat + ".path: expected a string";
                    return nullptr;
                }
                curve.path = p->get<std::string>();
            }
            auto prop = c.find("property");
            // A missing property, or one that is not a string, becomes an empty string, which
            // matches none of the names and so shares their error.
            std::string ps = prop != c.end() && prop->is_string() ? prop->get<std::string>() : "";
            if (ps == "position") curve.property = AnimProperty::Position;
            else if (ps == "rotation") curve.property = AnimProperty::Rotation;
            else if (ps == "scale") curve.property = AnimProperty::Scale;
            else {
                error = cat + ".property: expected \"position\", \"rotation\" or \"scale\"";
                return nullptr;
            }
            if (auto s = c.find("startFromPose"); s != c.end()) {
                if (!s->is_boolean()) {
                    error = cat + ".startFromPose: expected true or false";
                    return nullptr;
                }
                curve.startFromPose = s->get<bool>();
            }
            auto keys = c.find("keys");
            // An empty list is refused because back() below and the sampling both need a first
            // key.
            if (keys == c.end() || !keys->is_array() || keys->empty()) {
                error = cat + ".keys: expected at least one key";
                return nullptr;
            }
            for (std::size_t k = 0; k < keys->size(); ++k) {
                float t = 0.0f;
                glm::vec4 v(0.0f);
                if (!readKey((*keys)[k], curve.property, t, v, cat, k, error)) return nullptr;
                // Sampling searches the times by halving, so they must be in order. Equal times
                // are allowed and make a jump: 0, 0.5, 0.5 passes, 0, 0.5, 0.4 does not.
                if (t < 0.0f || (!curve.times.empty() && t < curve.times.back())) {
                    error = keyPath(cat, k) + ": key times must start at 0 or later and not decrease";
                    return nullptr;
                }
                curve.times.push_back(t);
                curve.values.push_back(v);
            }
            // The times are in order, so the last is the latest. It has to be read before the
            // curve is moved away on the next line.
            lastTime = std::max(lastTime, curve.times.back());
            clip->curves.push_back(std::move(curve));
        }
    }
    if (auto it = j.find("events"); it != j.end()) {
        if (!it->is_array()) {
            error = at + ".events: expected an array";
            return nullptr;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& e = (*it)[i];
            const std::string eat = at + ".events[" + std::to_string(i) + "]";
            if (!e.is_object() || !allowedKeys(e, {"time", "function"}, eat, error)) {
                if (error.empty()) error = eat + ": expected an event object";
                return nullptr;
            }
            auto t = e.find("time");
            auto fn = e.find("function");
            // The first test guards the ones after it: the end iterator must not be dereferenced,
            // and get<float>() needs a number.
            if (t == e.end() || !finiteNumber(*t) || t->get<float>() < 0.0f) {
                error = eat + ".time: expected a time of 0 or more";
                return nullptr;
            }
            if (fn == e.end() || !fn->is_string() || fn->get<std::string>().empty()) {
                error = eat + ".function: expected a method name";
                return nullptr;
            }
            clip->events.push_back(AnimationEventKey{t->get<float>(), fn->get<std::string>()});
            lastTime = std::max(lastTime, clip->events.back().time);
        }
        // Events may be written in any order, unlike keys. The sort is stable, so events with the
        // same time keep their order in the file, and a player passes them in that order.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEventKey& a, const AnimationEventKey& b) { return a.time < b.time; });
    }
    // With the last key at 1.5 and an event at 2, the length is 2 when none is written. A written
    // 3 holds the last values for the final second, and 1.8 is refused because the event would lie
    // beyond the end.
    clip->length = lastTime;
    if (auto it = j.find("length"); it != j.end()) {
        if (!finiteNumber(*it)) {
            error = at + ".length: expected seconds";
            return nullptr;
        }
        clip->length = it->get<float>();
        if (clip->length < lastTime) {
            error = at + ".length: shorter than its last key or event";
            return nullptr;
        }
    }
    // Looping divides by the length, so it may not be 0. A single key at time 0 therefore needs a
    // written length.
    if (!(clip->length > 0.0f)) {
        error = at + ".length: a clip must last longer than 0 seconds";
        return nullptr;
    }
    // Comes after the last curve is in, since it works from the finished keys, and before the clip
    // is handed out to be shared.
    clip->prepare();
    return clip;
}

// Builds a controller from parsed JSON. Clips given by name come from RESOLVE, so the parser
// itself needs no cache or file. The states are read first because the default and the transitions
// refer to them by name and are stored as indices.
std::shared_ptr<AnimatorController> AnimationLibrary::parseController(const json& j, const std::string& name,
                                                                       const ClipResolver& resolve,
                                                                       std::string& error) {
    const std::string at = "$";
    if (!j.is_object()) {
        error = at + ": expected a controller object";
        return nullptr;
    }
    if (!allowedKeys(j, {"name", "states", "default", "transitions"}, at, error)) return nullptr;
    auto ctl = std::make_shared<AnimatorController>();
    ctl->name = name;
    auto states = j.find("states");
    if (states == j.end() || !states->is_array() || states->empty()) {
        error = at + ".states: expected at least one state";
        return nullptr;
    }
    for (std::size_t i = 0; i < states->size(); ++i) {
        const json& s = (*states)[i];
        const std::string sat = at + ".states[" + std::to_string(i) + "]";
        if (!s.is_object()) {
            error = sat + ": expected a state object";
            return nullptr;
        }
        if (!allowedKeys(s, {"name", "clip", "speed"}, sat, error)) return nullptr;
        AnimatorState st;
        auto n = s.find("name");
        if (n == s.end() || !n->is_string() || n->get<std::string>().empty()) {
            error = sat + ".name: expected a state name";
            return nullptr;
        }
        st.name = n->get<std::string>();
        // Compares with the states read so far, which keeps names unique, so that a name in
        // "default" or a transition means one state.
        if (ctl->stateIndex(st.name) >= 0) {
            error = sat + ".name: a second state named \"" + st.name + "\"";
            return nullptr;
        }
        // A state may do without a clip: a missing or null one leaves st.clip empty and is no
        // error.
        if (auto c = s.find("clip"); c != s.end() && !c->is_null()) {
            std::string why;
            // A string names a clip to be resolved. Anything else is parsed as a clip written in
            // place, which takes the state's name and does not enter the cache.
            if (c->is_string()) {
                st.clip = resolve(c->get<std::string>(), why);
            } else {
                st.clip = parseClip(*c, st.name, why);
                if (!st.clip) why = why.substr(1);  // "$.x" -> ".x" under the state's path
            }
            if (!st.clip) {
                // A resolver's message is a sentence and needs the colon; a parser's rest already
                // begins with "." or ":". So "$.length: shorter than..." in the third state
                // becomes "$.states[2].clip.length: shorter than...".
                error = sat + ".clip" + (c->is_string() ? ": " : "") + why;
                return nullptr;
            }
        }
        if (auto sp = s.find("speed"); sp != s.end()) {
            if (!finiteNumber(*sp) || !(sp->get<float>() > 0.0f)) {
                error = sat + ".speed: expected a speed above 0";
                return nullptr;
            }
            st.speed = sp->get<float>();
        }
        ctl->states.push_back(std::move(st));
    }
    if (auto d = j.find("default"); d != j.end()) {
        // A value that is not a string counts as an unknown name, so both get the same error.
        // Without the key, defaultState keeps its initial value.
        int idx = d->is_string() ? ctl->stateIndex(d->get<std::string>()) : -1;
        if (idx < 0) {
            error = at + ".default: expected the name of one of the states";
            return nullptr;
        }
        ctl->defaultState = idx;
    }
    if (auto ts = j.find("transitions"); ts != j.end()) {
        if (!ts->is_array()) {
            error = at + ".transitions: expected an array";
            return nullptr;
        }
        for (std::size_t i = 0; i < ts->size(); ++i) {
            const json& t = (*ts)[i];
            const std::string tat = at + ".transitions[" + std::to_string(i) + "]";
            if (!t.is_object()) {
                error = tat + ": expected a transition object";
                return nullptr;
            }
            if (!allowedKeys(t, {"from", "to", "trigger", "exitTime", "duration"}, tat, error)) return nullptr;
            AnimatorTransition tr;
            if (auto f = t.find("from"); f != t.end()) {
                std::string from = f->is_string() ? f->get<std::string>() : "";
                // The word "any" is taken before the state names are searched, so a state called
                // "any" can be the target of a transition but not its source.
                tr.from = from == "any" ? AnimatorTransition::kAnyState : ctl->stateIndex(from);
                if (from.empty() || (from != "any" && tr.from < 0)) {
                    error = tat + ".from: expected \"any\" or the name of one of the states";
                    return nullptr;
                }
            }
            auto to = t.find("to");
            // Unlike "from", the target must be written: a missing one gives -1, just as an
            // unknown name does.
            tr.to = (to != t.end() && to->is_string()) ? ctl->stateIndex(to->get<std::string>()) : -1;
            if (tr.to < 0) {
                error = tat + ".to: expected the name of one of the states";
                return nullptr;
            }
            if (auto g = t.find("trigger"); g != t.end()) {
                if (!g->is_string() || g->get<std::string>().empty()) {
                    error = tat + ".trigger: expected a trigger name";
                    return nullptr;
                }
                tr.trigger = g->get<std::string>();
            }
            if (auto e = t.find("exitTime"); e != t.end()) {
                if (!finiteNumber(*e) || e->get<float>() < 0.0f) {
                    error = tat + ".exitTime: expected passes of 0 or more";
                    return nullptr;
                }
                tr.exitTime = e->get<float>();
            }
            // An exit time read from the JSON is 0 or more, so a negative one here is the
            // untouched default. With no trigger either, the transition would have no condition at
            // all.
            if (tr.trigger.empty() && tr.exitTime < 0.0f) {
                error = tat + ": a transition needs a trigger or an exit time";
                return nullptr;
            }
            if (tr.from == AnimatorTransition::kAnyState && tr.trigger.empty()) {
                // It would hold in every state at once and restart its target every frame.
                error = tat + ": a transition from any state needs a trigger";
                return nullptr;
            }
            if (auto du = t.find("duration"); du != t.end()) {
                if (!finiteNumber(*du) || du->get<float>() < 0.0f) {
                    error = tat + ".duration: expected 0 or more";
                    return nullptr;
                }
                tr.duration = du->get<float>();
            }
            ctl->transitions.push_back(std::move(tr));
        }
    }
    // Comes last, when the states, the default and the transitions are all in place.
    ctl->prepare();
    return ctl;
}

// Reads and parses the file of NAME without looking in the cache. It uses dir_ and takes no lock,
// so the caller must hold mutex_. The name is checked before it goes into a path.
bool AnimationLibrary::readJson(const std::string& name, json& out, std::string& error) const {
    if (!validName(name)) {
        error = "\"" + name + "\" is not an animation name";
        return false;
    }
    const std::string file = "animations/" + name + ".json";
    // With an empty folder the path would begin with "/animations", at the root of the file
    // system.
    if (dir_.empty()) {
        error = file + ": no content folder is set";
        return false;
    }
    std::ifstream in(dir_ + "/" + file, std::ios::binary);
    if (!in) {
        error = file + ": not found";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseJson(ss.str(), file, out, error);
}

// What is already cached stays and is still returned by name; only later reads use the new folder.
// A read-ahead of the old folder skips the names it has left.
void AnimationLibrary::setContentDir(const std::string& contentDir) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    dir_ = contentDir;
}

// Returns a copy, so the caller can use it after the lock is released.
std::string AnimationLibrary::contentDir() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return dir_;
}

// A clip in the cache is returned without touching the disk. The lock is held through the read, so
// this thread and the worker never load the same clip twice, but a call may have to wait while the
// worker finishes its current file.
AnimationLibrary::ClipPtr AnimationLibrary::clip(const std::string& name, std::string& error) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    json j;
    if (!readJson(name, j, error)) return nullptr;
    return keepClip(name, j, error);
}

// Works as clip() does, with a map of its own, so a clip and a controller may share a name.
// Loading one can also load the clips it names.
AnimationLibrary::ControllerPtr AnimationLibrary::controller(const std::string& name, std::string& error) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (auto it = controllers_.find(name); it != controllers_.end()) return it->second;
    json j;
    if (!readJson(name, j, error)) return nullptr;
    return keepController(name, j, error);
}

// Parses J and caches the clip under NAME; the caller holds mutex_. After a failure the map is
// unchanged and ERROR reads like "animations/walk.json: $.curves[0].keys[3]: expected numbers".
AnimationLibrary::ClipPtr AnimationLibrary::keepClip(const std::string& name, const json& j, std::string& error) {
    std::string why;
    ClipPtr c = parseClip(j, name, why);
    if (!c) {
        error = "animations/" + name + ".json: " + why;
        return nullptr;
    }
    clips_[name] = c;
    return c;
}

AnimationLibrary::ControllerPtr AnimationLibrary::keepController(const std::string& name, const json& j,
                                                                 std::string& error) {
    std::string why;
    // clip() locks mutex_ again on the thread that already holds it, which is why the mutex is
    // recursive; a plain one would deadlock here. Clips loaded on the way stay cached even if the
    // controller then fails.
    ControllerPtr c = parseController(
        j, name, [this](const std::string& n, std::string& e) { return clip(n, e); }, why);
    if (!c) {
        error = "animations/" + name + ".json: " + why;
        return nullptr;
    }
    controllers_[name] = c;
    return c;
}

void AnimationLibrary::readAhead() {
    const std::string dir = contentDir();
    // Once the work has been accepted the flag stays set, so later calls do nothing, even for
    // another folder. The job gets its own copy of the folder's name but uses this library, which
    // must outlive it.
    if (dir.empty() || readingAhead_) return;
    // Where no thread can be had, each file is read at its first use, as without reading ahead.
    readingAhead_ = worker_.post([this, dir] { readAheadFiles(dir); });
}

void AnimationLibrary::finishReadingAhead() { worker_.finish(); }

// Runs on the worker. The names are gathered without the lock, as this touches nothing shared;
// then each file is loaded into the same maps that clip() and controller() use.
void AnimationLibrary::readAheadFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code, a folder that is missing gives no names instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(dir + "/animations", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    // A directory is listed in no particular order; sorting makes the loading order the same on
    // each run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // One file at a time, so that a frame that wants a file waits for one file at most.
        const std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Asked again for each file under the lock, because between two files the folder may have
        // changed or a use may have loaded this one. Clips that an earlier controller brought in
        // are skipped here too.
        if (dir_ != dir || clips_.count(name) || controllers_.count(name)) continue;
        json j;
        std::string error;  // reported by the use, which reads the file again
        if (!readJson(name, j, error)) continue;
        // "states" tells the two kinds apart: a controller must have it, and parseClip refuses it
        // as an unknown key.
        if (j.is_object() && j.contains("states")) keepController(name, j, error);
        else keepClip(name, j, error);
    }
}

// Adds a clip from text instead of a file, replacing one already cached as NAME; whoever holds the
// old pointer keeps the old clip. A syntax error is labelled with NAME, while a fault in the
// content is reported by its "$" path alone.
AnimationLibrary::ClipPtr AnimationLibrary::addClipFromText(const std::string& name, const std::string& text,
                                                            std::string& error) {
    json j;
    if (!parseJson(text, name, j, error)) return nullptr;
    // Taken only now, since turning the text into JSON touches nothing shared and need not hold up
    // the worker.
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    ClipPtr c = parseClip(j, name, error);
    if (c) clips_[name] = c;
    return c;
}

AnimationLibrary::ControllerPtr AnimationLibrary::addControllerFromText(const std::string& name,
                                                                        const std::string& text,
                                                                        std::string& error) {
    json j;
    if (!parseJson(text, name, j, error)) return nullptr;
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Names are looked up in the cache and then among the files, so a clip that exists only as
    // text must be added before the controller that uses it.
    ControllerPtr c = parseController(
        j, name, [this](const std::string& n, std::string& e) { return clip(n, e); }, error);
    // A failure leaves any controller already cached under this name in place.
    if (c) controllers_[name] = c;
    return c;
}

}  // namespace engine
