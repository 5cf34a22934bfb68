#include "engine/core/transform.h"

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/object.h"

namespace engine {

/* A world value is the parent's world value (cached in its turn) composed with this object's
   local one, so a value costs one product however deep the object sits. */

namespace {

// Bit for bit, so that even the sign of a zero is kept as it was written.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

/* Writing the value already held changes nothing, so nothing world-side is worked out again:
   an animation holding a pose, or a body written back where it rests, moves no revision. */

void Transform::setLocalPosition(const glm::vec3& p) {
    if (sameBits(p, localPosition_)) return;
    localPosition_ = p;
    localChanged();
}

void Transform::setLocalRotation(const glm::quat& q) {
    if (sameBits(q, localRotation_)) return;
    localRotation_ = q;
    localChanged();
}

void Transform::setLocalScale(const glm::vec3& s) {
    if (sameBits(s, localScale_)) return;
    localScale_ = s;
    localChanged();
}

void Transform::localChanged() {
    localValid_ = false;
    invalidateWorld();
}

void Transform::invalidateWorld() {
    // What is not held here or below was dropped (and its revision moved on) by an earlier edit.
    if (!holdsBelow_) return;
    holdsBelow_ = false;
    valid_ = 0;
    ++revision_;
    for (auto& child : owner_.children()) child->transform().invalidateWorld();
}

void Transform::holdValue(std::uint8_t bit) const {
    valid_ |= bit;
    for (const Transform* t = this; t && !t->holdsBelow_;) {
        t->holdsBelow_ = true;
        Object* parent = t->owner_.parent();
        t = parent ? &parent->transform() : nullptr;
    }
}

const glm::mat4& Transform::cachedLocalMatrix() const {
    if (!localValid_) {
        // Translation * rotation * scale, written out.
        const glm::mat3 r = glm::mat3_cast(localRotation_);
        local_ = glm::mat4(glm::vec4(r[0] * localScale_.x, 0.0f), glm::vec4(r[1] * localScale_.y, 0.0f),
                           glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
        localValid_ = true;
    }
    return local_;
}

const glm::mat4& Transform::worldMatrix() const {
    if (!(valid_ & kToWorld)) {
        Object* parent = owner_.parent();
        if (parent) toWorld_ = parent->transform().worldMatrix() * cachedLocalMatrix();
        else toWorld_ = cachedLocalMatrix();
        holdValue(kToWorld);
    }
    return toWorld_;
}

inline void Transform::composeScale(const Transform& up) const {
    scale_ = up.scale_ * localScale_;
    // A rotation under a non-uniform scale shears; no rotation, or a uniform scale, keeps the
    // product a plain scale.
    const glm::vec3& s = up.scale_;
    trs_ = up.trs_ && ((s.x == s.y && s.y == s.z) || localRotation_ == glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void Transform::composePose() const {
    Object* parent = owner_.parent();
    if (!parent) {
        position_ = localPosition_;
        rotation_ = localRotation_;
        scale_ = localScale_;
        trs_ = true;
    } else {
        // The scale comes along: a child's pose needs its parent's, and a chain of moving bones
        // would otherwise work every scale out again on its own.
        const Transform& up = parent->transform();
        if ((up.valid_ & kPoseAndScale) != kPoseAndScale) up.composePose();
        rotation_ = up.rotation_ * localRotation_;
        position_ = up.trs_ ? up.position_ + up.rotation_ * (up.scale_ * localPosition_)
                            : up.transformPoint(localPosition_);
        composeScale(up);
    }
    holdValue(kPoseAndScale);
}


glm::vec3 Transform::position() const {
    if ((valid_ & kPose) != kPose) composePose();
    return position_;
}

void Transform::worldPose(glm::vec3& position, glm::quat& rotation) const {
    if ((valid_ & kPose) != kPose) composePose();
    position = position_;
    rotation = rotation_;
}

void Transform::setPosition(const glm::vec3& p) {
    Object* parent = owner_.parent();
    setLocalPosition(parent ? parent->transform().inverseTransformPoint(p) : p);
}

glm::quat Transform::rotation() const {
    if ((valid_ & kPose) != kPose) composePose();
    return rotation_;
}

void Transform::setRotation(const glm::quat& q) {
    Object* parent = owner_.parent();
    setLocalRotation(parent ? glm::normalize(glm::inverse(parent->transform().rotation()) * q) : q);
}

glm::vec3 Transform::lossyScale() const {
    if (!(valid_ & kScale)) {
        Object* parent = owner_.parent();
        if (!parent) {
            scale_ = localScale_;
            trs_ = true;
        } else {
            const Transform& up = parent->transform();
            (void)up.lossyScale();
            composeScale(up);
        }
        holdValue(kScale);
    }
    return scale_;
}

bool Transform::worldIsTrs() const {
    (void)lossyScale();
    return trs_;
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    return glm::vec3(worldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    if (!(valid_ & kFromWorld)) {
        fromWorld_ = glm::inverse(worldMatrix());
        holdValue(kFromWorld);
    }
    return glm::vec3(fromWorld_ * glm::vec4(p, 1.0f));
}

}  // namespace engine
