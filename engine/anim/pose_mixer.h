#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/ref.h"

namespace engine {

class Object;
class Rigidbody;

/// The transform properties that a player drives under its object, one channel per (object,
/// property), each with the value it had when first bound (the rest pose). Players bind clip
/// curves to channels once and then read and write channels every frame without looking up
/// names or allocating.
class PoseMixer {
public:
    /// Forgets every channel; later binds resolve paths from ROOT.
    void reset(Object& root);
    /// Channel for PATH's PROPERTY, added on first use; -1 when no object is at PATH.
    int bind(const std::string& path, AnimProperty property);
    /// Adds channels for CHANNELS, none of them bound yet, in their order: channel K stands for
    /// CHANNELS[K]. One whose object is missing stays unbound: it reads zero and writes nothing.
    void bindAll(const std::vector<AnimatorChannel>& channels);
    /// Whether channel CH has found its object.
    bool bound(int ch) const { return channels_[ch].found; }
    /// Channel index of each curve of CLIP, -1 for curves whose object is missing.
    void bindClip(const AnimationClip& clip, std::vector<int>& channels);

    /// Number of channels bound so far.
    std::size_t size() const { return channels_.size(); }
    /// The property channel CH drives.
    AnimProperty property(int ch) const { return channels_[ch].property; }
    /// The value channel CH had when it was bound.
    const glm::vec4& rest(int ch) const { return channels_[ch].rest; }
    /// The channel's current local value (a missing object reads as its rest value).
    glm::vec4 read(int ch) const;
    /// Sets the channel's local value. Skipped for an object destroyed meanwhile and for one
    /// whose simulated body owns its pose (a limp ragdoll's bone).
    void write(int ch, const glm::vec4& v) const;

private:
    struct Channel {
        Ref<Object> target;
        Ref<Rigidbody> body;
        AnimProperty property;
        glm::vec4 rest;
        std::string path;
        bool found = true;
    };
    Object* root_ = nullptr;
    std::vector<Channel> channels_;
};

}  // namespace engine
