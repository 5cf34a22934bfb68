#include "engine/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/object.h"

namespace engine {

glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorld() const {
    glm::mat4 m = localMatrix();
    for (Object* p = owner_.parent(); p; p = p->parent()) m = p->transform().localMatrix() * m;
    return m;
}

glm::vec3 Transform::position() const {
    Object* parent = owner_.parent();
    if (!parent) return localPosition_;
    return parent->transform().transformPoint(localPosition_);
}

void Transform::setPosition(const glm::vec3& p) {
    Object* parent = owner_.parent();
    localPosition_ = parent ? parent->transform().inverseTransformPoint(p) : p;
}

glm::quat Transform::rotation() const {
    glm::quat q = localRotation_;
    for (Object* p = owner_.parent(); p; p = p->parent()) q = p->transform().localRotation_ * q;
    return q;
}

void Transform::setRotation(const glm::quat& q) {
    Object* parent = owner_.parent();
    localRotation_ = parent ? glm::normalize(glm::inverse(parent->transform().rotation()) * q) : q;
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale_;
    for (Object* p = owner_.parent(); p; p = p->parent()) s *= p->transform().localScale_;
    return s;
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorld() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(glm::inverse(localToWorld()) * glm::vec4(p, 1.0f));
}

}  // namespace engine
