#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Object;

/// Position, rotation and scale of an object relative to its parent; world values are derived
/// through the parent chain. Rotation is a unit quaternion; y is up, z points into the scene.
class Transform {
public:
    explicit Transform(Object& owner) : owner_(owner) {}

    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p) { localPosition_ = p; }
    void setLocalRotation(const glm::quat& q) { localRotation_ = q; }
    void setLocalScale(const glm::vec3& s) { localScale_ = s; }

    /// World position.
    glm::vec3 position() const;
    /// Moves the object so that its world position is P.
    void setPosition(const glm::vec3& p);
    /// World rotation.
    glm::quat rotation() const;
    /// Turns the object so that its world rotation is Q.
    void setRotation(const glm::quat& q);
    /// Product of the scales up the parent chain (approximate under rotated, non-uniform parents).
    glm::vec3 lossyScale() const;

    /// Matrix from this object's space to world space.
    glm::mat4 localToWorld() const;
    glm::mat4 localMatrix() const;
    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

private:
    Object& owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
};

}  // namespace engine
