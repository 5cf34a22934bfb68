#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"

namespace engine {

class Collider;
class Object;
class Rigidbody;

/// One point where two colliders touch. NORMAL points from the other collider toward this one.
struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float separation = 0.0f;
};

/// What a contact-enter call-in hands to each side: the other collider, its object and body.
class Collision {
public:
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    /// Velocity of this side's body minus the other's, at the moment of contact.
    glm::vec3 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;

    /// The other collider's object.
    Object& gameObject() const { return *need(object_); }
    Object* object() const { return object_; }

private:
    friend class PhysicsWorld;
    Object* object_ = nullptr;
};

}  // namespace engine
