#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/system.h"
#include "engine/physics/raycast_hit.h"

namespace engine {

class Collider;
class RagdollJoint;
class Rigidbody;

/// The world's rigid-body simulation (get it with `world.system<PhysicsWorld>()`). Bodies,
/// colliders and joints register themselves when they enter the world; their Bullet objects are
/// built at the next fixed step and follow shown/hidden and enabled from then on. Each fixed step
/// is exactly one solver step of DT, then the pairs that began touching in it get their
/// contact-enter and trigger-enter call-ins, in a fixed order. Same scene and input, same build:
/// the same poses, bit for bit.
class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    /// One step of DT seconds, then the contact call-ins.
    void fixedStep(float dt) override;

    /// Nearest solid hit along DIR from ORIGIN within MAX_DISTANCE; triggers, the IgnoreRaycast
    /// layer, disabled colliders and hidden objects are passed through. False when nothing is hit.
    bool raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, RaycastHit& hit);

    /// The trigger volumes that the box at CENTER (HALF_EXTENTS, turned by ROTATION) overlaps,
    /// (or touches), as the volumes stand now, in a fixed order.
    void overlapTriggers(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                         std::vector<Collider*>& out);

    glm::vec3 gravity() const { return gravity_; }
    void setGravity(const glm::vec3& g);

    /// Brings the simulation up to date with the components now (the step does this itself).
    void sync();
    /// A hash of every body's pose and velocity, for reproducibility checks.
    std::uint64_t stateHash() const;
    /// Fixed steps taken, and the wall-clock seconds spent inside the solver's own step over
    /// them (what the runtime around it costs is measured against this).
    long stepCount() const { return stepCount_; }
    double solverSeconds() const { return solverSeconds_; }
    /// Bodies and standalone colliders in the simulation now.
    int bodyCount() const;
    int colliderCount() const;

    // --- used by the components --------------------------------------------------------
    /// Registers a component; it is built into the simulation at the next step.
    void add(Rigidbody& body);
    void add(Collider& collider);
    void add(RagdollJoint& joint);
    /// Unregisters a component and frees its simulation objects at once.
    void remove(Rigidbody& body);
    void remove(Collider& collider);
    void remove(RagdollJoint& joint);
    /// Something changed that the next step must take in (shown, enabled, kind, shape).
    void markDirty() { dirty_ = true; }

private:
    struct Impl;
    void rebuildBody(Rigidbody& body);
    void dropBody(Rigidbody& body);
    void placeStandalone(Collider& c);
    void dropStandalone(Collider& c);
    void buildJoints();
    void dropJoints();
    void prepareStep(float dt);
    void writeBack();
    void collectAndDeliver();

    std::unique_ptr<Impl> impl_;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    bool dirty_ = true;
    std::uint32_t nextId_ = 1;
    long stepCount_ = 0;
    double solverSeconds_ = 0.0;
};

}  // namespace engine
