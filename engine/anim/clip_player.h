#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/anim/pose_mixer.h"
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// Plays named clips on the object's descendants, one at a time: each clip keeps its own speed
/// and time, `play` starts one and stops the rest, a clip that does not loop stops at its end
/// and holds its last pose. Content lists the clips ("clips": names of files under animations/
/// or inline clips with a "name") and may name one to play on joining ("playOnStart").
class ClipPlayer : public Component {
public:
    static void describe(FieldSet<ClipPlayer>& f);
    void onAttach() override;
    void onDetach() override;

    /// Adds CLIP under its name, replacing one of the same name.
    void addClip(std::shared_ptr<const AnimationClip> clip);
    /// Whether a clip of that name is held.
    bool hasClip(const std::string& name) const;

    /// Starts NAME from its own time (from the beginning when it had run to its end) and stops
    /// every other clip. False when there is no such clip.
    bool play(const std::string& name);
    /// As `play`, blending from the pose shown now over SECONDS.
    bool crossFade(const std::string& name, float seconds);
    /// Puts NAME at its end (its start when it runs backwards), writes that pose now without
    /// passing its events, and stops it; false when there is no such clip.
    bool skipToEnd(const std::string& name);
    /// Stops every clip where it is; the pose stays as last written.
    void stop();
    /// Stops NAME where it is; false when there is no such clip.
    bool stop(const std::string& name);
    /// Whether NAME is playing (false once a clip that does not loop has reached its end).
    bool isPlaying(const std::string& name) const;
    /// Whether any clip is playing.
    bool isPlaying() const;

    /// Per-clip playback speed (1: as authored, negative: backwards). False when no such clip.
    bool setSpeed(const std::string& name, float speed);
    /// Per-clip time in seconds; 0 starts the clip over, its events at 0 included.
    bool setTime(const std::string& name, float seconds);
    /// The clip's speed and time; 0 when there is no such clip.
    float speed(const std::string& name) const;
    float time(const std::string& name) const;

    /// Advances playing clips by DT scaled seconds, writes their pose and calls the events
    /// passed. The animation system calls this once per frame.
    void advance(float dt);

private:
    struct Entry {
        std::shared_ptr<const AnimationClip> clip;
        std::vector<int> channels;
        std::vector<glm::vec4> start;
        std::vector<std::uint32_t> keys;  // per curve, the key its last sample started from
        double pass = 0.0;                // the pass of a looping clip the last sample was in
        float speed = 1.0f;
        double time = 0.0;
        bool playing = false;
        bool fresh = true;
    };
    Entry* entry(const std::string& name);
    const Entry* entry(const std::string& name) const;
    void bind(Entry& e);
    void begin(Entry& e);
    void resolveContent();

    // A clip as content lists it: a name, found in the world's library when the player joins,
    // or a clip given inline, read once with its scene.
    struct ClipSource {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;
    };
    std::vector<ClipSource> clipSources_;
    std::string playOnStart_;
    std::vector<Entry> entries_;
    PoseMixer mixer_;
    bool bound_ = false;
    bool registered_ = false;
    bool fading_ = false;
    float fadeElapsed_ = 0.0f;
    float fadeSeconds_ = 0.0f;
    std::vector<glm::vec4> fadeFrom_;
    std::vector<const AnimationEventKey*> events_;
    std::vector<std::string> logged_;
};

}  // namespace engine
