#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

/// Which part of a local transform a curve drives.
enum class AnimProperty : std::uint8_t { Position, Rotation, Scale };

/// Keys of one property of one object below the animated one. Rotations are stored as
/// quaternions (x, y, z, w); positions and scales use x, y, z.
struct AnimationCurve {
    /// Slash-separated names from the animated object; empty for the object itself.
    std::string path;
    AnimProperty property = AnimProperty::Position;
    /// The first key is replaced by the target's value at the moment the clip starts, so an
    /// "out" clip leaves from wherever the object is instead of jumping to an authored pose.
    bool startFromPose = false;
    std::vector<float> times;
    std::vector<glm::vec4> values;

    /// What a spherical blend between rotation keys K and K + 1 needs that depends on the keys
    /// alone, worked out once by AnimationClip::prepare (empty until then).
    struct Arc {
        glm::vec4 to;      ///< key K + 1, or its opposite when that is the shorter way round
        float angle = 0;   ///< between the two, when not `straight`
        float sine = 1;    ///< of the angle
        bool straight = false;  ///< so close that the blend is linear
    };
    std::vector<Arc> arcs;
};

/// A named method of a behaviour on the animated object, called when playback passes TIME.
struct AnimationEventKey {
    float time = 0.0f;
    std::string function;
};

/// Key-framed local poses of named descendants over LENGTH seconds, with events. Immutable once
/// loaded and shared between every player that uses it.
class AnimationClip {
public:
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<AnimationCurve> curves;
    /// Sorted by time.
    std::vector<AnimationEventKey> events;

    /// Value of curve I at clip time T, linear between keys (spherical for rotations) and held
    /// beyond the first and last; FIRST, when given, stands in for the first key's value. KEY,
    /// when given, is a player's memory of the key the last sample started from: a sample in
    /// the same or the next span of keys finds it without a search. Any value is safe there;
    /// the value sampled is the same with or without it.
    glm::vec4 sample(std::size_t i, float t, const glm::vec4* first = nullptr, std::uint32_t* key = nullptr) const;
    /// Works out what sampling the rotation curves needs from their keys alone, so that a
    /// sample does not; the samples are the same, bit for bit. Called once the clip is complete.
    void prepare();
    /// Clip time at which a player whose running time is T samples: wrapped when looping,
    /// clamped to [0, length] otherwise. PASS, when given, is a player's memory of the pass a
    /// looping time was last in (0 to begin with): within it the wrap is one exact product
    /// instead of a division. The time returned is the same with or without it.
    float wrap(double t, double* pass = nullptr) const;
    /// Appends the events passed while running time moves forward from FROM to TO: one per
    /// occurrence, every pass of a loop counting again; an event exactly at FROM counts only
    /// when INCLUDE_FROM (the first step after a start). At most kMaxPassesPerStep passes.
    void eventsBetween(double from, double to, bool includeFrom,
                       std::vector<const AnimationEventKey*>& out) const;

    static constexpr int kMaxPassesPerStep = 64;
};

/// Blends two values of PROPERTY: linear for positions and scales, spherical for rotations.
glm::vec4 mixProperty(AnimProperty property, const glm::vec4& a, const glm::vec4& b, float w);

}  // namespace engine
