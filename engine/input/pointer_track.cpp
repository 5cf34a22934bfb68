/*
 * Reads a recorded pointer track from JSON text and writes one back. parse() checks the top-level
 * keys first, then walks the pointer events in order while tracking whether the pointer is down,
 * and stops at the first error with a message. The events it accepts are in frame order, and each
 * held or up follows a down. format() writes the same keys, so its text suits parse() as long as
 * the fields keep to the same limits.
 */
#include "engine/input/pointer_track.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/scene/json_limits.h"

namespace engine {

using json = nlohmann::json;

// A may already be set when B fails, so callers must use neither after false. The number reader's
// own message is dropped because callers write one that names the key.
static bool readPair(const json& j, float& a, float& b) {
    std::string ignored;
    return j.is_array() && j.size() == 2 && readContentNumber(j[0], a, ignored) && readContentNumber(j[1], b, ignored);
}

bool PointerTrack::parse(const std::string& text, PointerTrack& out, std::string& error) {
    // The false turns exceptions off: malformed text gives a discarded value, caught by the next
    // test.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "track: not a JSON object";
        return false;
    }
    PointerTrack t;
    for (auto& [key, value] : doc.items()) {
        if (key == "stage") {
            // Which numbers name a stage is the game's to say (the track's player checks).
            if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > std::numeric_limits<int>::max()) {
                error = "track: \"stage\" must be a stage number, a whole number from 1";
                return false;
            }
            t.stage = value.get<int>();
        } else if (key == "scene") {
            // The type test must come first, since get throws on a value that is not a string.
            bool ok = value.is_string() && !value.get<std::string>().empty() && value.get<std::string>().size() <= 128;
            // The cast matters: isalnum is undefined for the negative char values that non-ASCII
            // bytes can have.
            if (ok)
                for (char c : value.get<std::string>())
                    ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
            if (!ok) {
                error = "track: \"scene\" must be a scene name (letters, digits, _ and -)";
                return false;
            }
            t.scene = value.get<std::string>();
        } else if (key == "screen") {
            float w, h;
            // The range is tested before the casts, so no float too large for an int is converted.
            // 640.5 passes the range but differs from its cast, 640, and is refused.
            if (!readPair(value, w, h) || w < 1 || h < 1 || w > 16384 || h > 16384 ||
                w != static_cast<int>(w) || h != static_cast<int>(h)) {
                error = "track: \"screen\" must be [width, height] in whole pixels";
                return false;
            }
            t.screenWidth = static_cast<int>(w);
            t.screenHeight = static_cast<int>(h);
        } else if (key == "frames") {
            if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > 1000000) {
                error = "track: \"frames\" must be a positive integer";
                return false;
            }
            t.frames = value.get<int>();
        } else if (key == "pointer") {
            // Only the type is checked here; the events are read after the loop.
            if (!value.is_array()) {
                error = "track: \"pointer\" must be an array";
                return false;
            }
        } else {
            error = "track: unknown key \"" + key + "\"";
            return false;
        }
    }
    // A given value is at least 1, so zero means the key was absent.
    if (t.frames == 0) {
        error = "track: \"frames\" is missing";
        return false;
    }
    bool down = false;
    int lastFrame = 0;
    const json empty = json::array();
    const json& list = doc.contains("pointer") ? doc["pointer"] : empty;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        const std::string at = "track: pointer[" + std::to_string(i) + "]";
        // Exactly two members: the frame and one phase key, so an event cannot carry two phases.
        // Presence is tested before the lookup, because indexing a const object by a missing key
        // is undefined.
        if (!e.is_object() || e.size() != 2 || !e.contains("frame") || !e["frame"].is_number_integer()) {
            error = at + ": expected {\"frame\": n, \"down\"|\"held\"|\"up\": [x, y]}";
            return false;
        }
        Event ev;
        long long f = e["frame"].get<long long>();
        if (f < 0 || f > 1000000) {
            error = at + ": frame out of range";
            return false;
        }
        ev.frame = static_cast<int>(f);
        // Equal frames are allowed, so a down and an up may share one.
        if (ev.frame < lastFrame) {
            error = at + ": frames must not go backwards";
            return false;
        }
        lastFrame = ev.frame;
        const json* pos = nullptr;
        if (e.contains("down")) ev.phase = Phase::Down, pos = &e["down"];
        else if (e.contains("held")) ev.phase = Phase::Held, pos = &e["held"];
        else if (e.contains("up")) ev.phase = Phase::Up, pos = &e["up"];
        if (!pos || !readPair(*pos, ev.position.x, ev.position.y)) {
            error = at + ": expected one of \"down\", \"held\", \"up\" with [x, y]";
            return false;
        }
        // A down needs the pointer up, while a held or up needs it down. Held with down false
        // compares false to false and is refused.
        if ((ev.phase == Phase::Down) == down) {
            error = at + (down ? ": a down while already down" : ": a held or up without a down");
            return false;
        }
        if (ev.phase == Phase::Down) down = true;
        if (ev.phase == Phase::Up) down = false;
        t.events.push_back(ev);
    }
    // OUT is replaced only here, so a failed parse leaves it as it was.
    out = std::move(t);
    return true;
}

static std::string decimal1(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

// Stage and scene are left out when unset. The scene goes in unescaped, which relies on the
// characters parse() allows.
std::string PointerTrack::format() const {
    std::string out = "{";
    if (stage > 0) out += "\"stage\": " + std::to_string(stage) + ", ";
    if (!scene.empty()) out += "\"scene\": \"" + scene + "\", ";
    out += "\"screen\": [" + std::to_string(screenWidth) + ", " + std::to_string(screenHeight) + "], \"frames\": " +
           std::to_string(frames) + ", \"pointer\": [";
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        // Positions keep one decimal, so 12.34 comes back as 12.3 after a round trip.
        const char* phase = e.phase == Phase::Down ? "down" : (e.phase == Phase::Up ? "up" : "held");
        out += std::string(i ? ",\n" : "\n") + "  {\"frame\": " + std::to_string(e.frame) + ", \"" + phase + "\": [" +
               decimal1(e.position.x) + ", " + decimal1(e.position.y) + "]}";
    }
    out += events.empty() ? "]}\n" : "\n]}\n";
    return out;
}

}  // namespace engine
