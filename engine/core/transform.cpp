#include "engine/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/object.h"

namespace engine {

/* Every world value is worked out as the uncached walk up the parent chain did it (the chain's
   products taken from this object upward), not from the parent's cached value: floating point
   is not associative, and the simulation must not change by a bit because a value was cached. */

void Transform::setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    localChanged();
}

void Transform::setLocalRotation(const glm::quat& q) {
    localRotation_ = q;
    localChanged();
}

void Transform::setLocalScale(const glm::vec3& s) {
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

glm::mat4 Transform::localMatrix() const {
    if (!localValid_) {
        glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
        m *= glm::mat4_cast(localRotation_);
        local_ = glm::scale(m, localScale_);
        localValid_ = true;
    }
    return local_;
}

glm::mat4 Transform::localToWorld() const {
    if (!(valid_ & kToWorld)) {
        glm::mat4 m = localMatrix();
        for (Object* p = owner_.parent(); p; p = p->parent()) m = p->transform().localMatrix() * m;
        toWorld_ = m;
        holdValue(kToWorld);
    }
    return toWorld_;
}

glm::vec3 Transform::position() const {
    if (!(valid_ & kPosition)) {
        Object* parent = owner_.parent();
        position_ = parent ? parent->transform().transformPoint(localPosition_) : localPosition_;
        holdValue(kPosition);
    }
    return position_;
}

void Transform::setPosition(const glm::vec3& p) {
    Object* parent = owner_.parent();
    setLocalPosition(parent ? parent->transform().inverseTransformPoint(p) : p);
}

glm::quat Transform::rotation() const {
    if (!(valid_ & kRotation)) {
        glm::quat q = localRotation_;
        for (Object* p = owner_.parent(); p; p = p->parent()) q = p->transform().localRotation_ * q;
        rotation_ = q;
        holdValue(kRotation);
    }
    return rotation_;
}

void Transform::setRotation(const glm::quat& q) {
    Object* parent = owner_.parent();
    setLocalRotation(parent ? glm::normalize(glm::inverse(parent->transform().rotation()) * q) : q);
}

glm::vec3 Transform::lossyScale() const {
    if (!(valid_ & kScale)) {
        glm::vec3 s = localScale_;
        for (Object* p = owner_.parent(); p; p = p->parent()) s *= p->transform().localScale_;
        scale_ = s;
        holdValue(kScale);
    }
    return scale_;
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorld() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    if (!(valid_ & kFromWorld)) {
        fromWorld_ = glm::inverse(localToWorld());
        holdValue(kFromWorld);
    }
    return glm::vec3(fromWorld_ * glm::vec4(p, 1.0f));
}

}  // namespace engine
