/*
 * Connects animation values to object transforms through numbered channels. Binding resolves a
 * path once and stores the object, its rigidbody if any, and the rest value; reading and writing
 * then go by number. All values travel as a vec4, whatever the property. Channel numbers are
 * positions in one growing list and hold until reset.
 */
#include "engine/anim/pose_mixer.h"

#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

// Position and scale fill x, y, z and leave w at 0; a rotation is stored as x, y, z, w.
glm::vec4 readProperty(const Transform& t, AnimProperty p) {
    switch (p) {
        case AnimProperty::Position: return glm::vec4(t.localPosition(), 0.0f);
        case AnimProperty::Scale: return glm::vec4(t.localScale(), 0.0f);
        case AnimProperty::Rotation: {
            const glm::quat& q = t.localRotation();
            return glm::vec4(q.x, q.y, q.z, q.w);
        }
    }
    return glm::vec4(0.0f);
}

}  // namespace

void PoseMixer::reset(Object& root) {
    root_ = &root;
    channels_.clear();
}

int PoseMixer::bind(const std::string& path, AnimProperty property) {
    // Clips that drive the same property share a channel, and its rest value stays the one from
    // the first bind. A missing object is not recorded, so a later bind of that path looks again.
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].property == property && channels_[i].path == path) return static_cast<int>(i);
    if (!root_) return -1;
    Object* target = path.empty() ? root_ : root_->findChild(path);
    if (!target) return -1;
    channels_.push_back(Channel{target, target->getComponent<Rigidbody>(), property,
                                readProperty(target->transform(), property), path});
    return static_cast<int>(channels_.size() - 1);
}

// Entries are appended, so channel K matches CHANNELS[K] only if the mixer was empty before.
// Missing objects still take a slot, or the numbers after them would shift.
void PoseMixer::bindAll(const std::vector<AnimatorChannel>& channels) {
    channels_.reserve(channels_.size() + channels.size());
    for (const AnimatorChannel& c : channels) {
        Object* target = !root_ ? nullptr : c.path.empty() ? root_ : root_->findChild(c.path);
        if (target)
            channels_.push_back(Channel{target, target->getComponent<Rigidbody>(), c.property,
                                        readProperty(target->transform(), c.property), c.path});
        else
            channels_.push_back(Channel{nullptr, nullptr, c.property, glm::vec4(0.0f), c.path, false});
    }
}

void PoseMixer::bindClip(const AnimationClip& clip, std::vector<int>& channels) {
    channels.clear();
    for (const auto& c : clip.curves) channels.push_back(bind(c.path, c.property));
}

glm::vec4 PoseMixer::read(int ch) const {
    const Channel& c = channels_[ch];
    Object* o = c.target.get();
    return o ? readProperty(o->transform(), c.property) : c.rest;
}

void PoseMixer::write(int ch, const glm::vec4& v) const {
    const Channel& c = channels_[ch];
    Object* o = c.target.get();
    if (!o) return;
    if (const Rigidbody* b = c.body.get(); b && b->ignoreTransformEdits()) return;
    Transform& t = o->transform();
    switch (c.property) {
        case AnimProperty::Position: t.setLocalPosition(glm::vec3(v)); break;
        case AnimProperty::Scale: t.setLocalScale(glm::vec3(v)); break;
        // The quaternion constructor takes w first, unlike the stored order.
        case AnimProperty::Rotation: t.setLocalRotation(glm::quat(v.w, v.x, v.y, v.z)); break;
    }
}

}  // namespace engine
