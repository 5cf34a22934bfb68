#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

class btCompoundShape;
class btRigidBody;

namespace engine {

class Collider;
class PhysicsWorld;

/// Bit values of `Rigidbody::constraints`.
enum RigidbodyConstraints : int {
    kFreezeNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezePosition = 14,
    kFreezeRotation = 112,
    kFreezeAll = 126,
};

/// How a dynamic body is kept from passing through thin pieces: `Continuous` sweeps it along its
/// path when it moves more than a quarter of its own thickness in a step, `Discrete` only tests
/// where each step leaves it, and `Automatic` sweeps small bodies (smallest half-thickness under
/// 0.15 units, a ragdoll's bones) and leaves larger ones discrete: at the speeds a fall in a
/// stage reaches, no step moves them farther than their own thickness.
enum class CollisionDetection { Automatic = 0, Discrete = 1, Continuous = 2 };

/// How `addForce` changes the motion.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

/// A body that moves under physics (dynamic) or is moved by the game (kinematic). Its solid
/// colliders are those on its object and on descendants without a body of their own. A dynamic
/// body writes its pose to the Transform after each fixed step, and a Transform edit made by the
/// game places it there; a kinematic body follows its Transform (or `movePosition`) and pushes
/// what it meets. Hidden objects' bodies leave the simulation (their velocity is dropped).
class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;
    static void describe(FieldSet<Rigidbody>& f);

    bool isKinematic() const { return kinematic_; }
    /// Switches between dynamic and kinematic at the next fixed step (the body keeps its pose).
    void setKinematic(bool on);
    float mass() const { return mass_; }
    /// Mass in kilograms; values <= 0 are taken as a tiny positive mass.
    void setMass(float m);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    /// Bit mask of RigidbodyConstraints (8 locks z position, 16/32/64 lock rotation about x/y/z).
    int constraints() const { return constraints_; }
    /// Sets the locks; locked axes keep their current value from now on.
    void setConstraints(int mask);
    CollisionDetection collisionDetection() const { return collisionDetection_; }
    /// Takes effect at the next fixed step.
    void setCollisionDetection(CollisionDetection mode);
    float drag() const { return drag_; }
    float angularDrag() const { return angularDrag_; }
    void setDrag(float d);
    void setAngularDrag(float d);

    /// Linear velocity of the body's centre, in world units per second.
    glm::vec3 velocity() const;
    /// Sets the linear velocity (dynamic bodies; ignored on kinematic ones).
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(const glm::vec3& w);

    /// Adds F at the centre of mass. Force and Acceleration act over the next fixed step;
    /// Impulse (momentum) and VelocityChange act at once. Ignored on kinematic bodies.
    void addForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    /// An instant change of momentum by J at the centre of mass.
    void addImpulse(const glm::vec3& j) { addForce(j, ForceMode::Impulse); }

    /// Kinematic: moves there over the next fixed step, pushing what it meets. Dynamic: placed
    /// there at the next fixed step, keeping its velocity.
    void movePosition(const glm::vec3& p);
    /// As movePosition, for the orientation.
    void moveRotation(const glm::quat& q);
    /// The body's world position: where a pending move will put it, else where it is.
    glm::vec3 position() const;
    glm::quat rotation() const;
    /// Places the body at P at once (the Transform too), keeping its velocity.
    void setPosition(const glm::vec3& p);
    void setRotation(const glm::quat& q);

    /// Wakes a sleeping body.
    void wakeUp();
    bool isSleeping() const;
    /// True when its pose comes from the simulation: dynamic and taking part now.
    bool drivenByPhysics() const;
    /// While set, Transform edits by others (an animation) no longer place a dynamic body.
    void setIgnoreTransformEdits(bool on) { ignoreEdits_ = on; }
    bool ignoreTransformEdits() const { return ignoreEdits_; }
    /// Solid colliders carried by the body as of the last fixed step.
    const std::vector<Collider*>& colliders() const { return solids_; }
    /// Taking part in the simulation now: shown and not being destroyed.
    bool participating() const;

    void onAttach() override;
    void onDetach() override;
    void onActivityChanged() override;

private:
    friend class PhysicsWorld;
    void structureChanged();
    void propertiesChanged();
    void reject(const char* what) const;

    // Content.
    float mass_ = 1.0f;
    bool kinematic_ = false;
    bool useGravity_ = true;
    int constraints_ = 0;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    CollisionDetection collisionDetection_ = CollisionDetection::Automatic;

    // Simulation state, kept by PhysicsWorld.
    PhysicsWorld* physics_ = nullptr;
    std::uint32_t id_ = 0;
    int depth_ = 0;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::vector<Collider*> solids_;
    bool builtKinematic_ = false;
    bool inWorld_ = false;
    bool propsDirty_ = true;
    glm::vec3 com_{0.0f};  // centre of mass in the object's frame (unscaled, unrotated offset)
    glm::vec3 pendingVelocity_{0.0f};
    glm::vec3 pendingAngular_{0.0f};
    glm::vec3 pendingImpulse_{0.0f};
    glm::vec3 pendingForce_{0.0f};
    bool hasMovePos_ = false;
    bool hasMoveRot_ = false;
    glm::vec3 movePos_{0.0f};
    glm::quat moveRot_{1.0f, 0.0f, 0.0f, 0.0f};
    bool written_ = false;
    glm::vec3 writtenLocalPos_{0.0f};
    glm::quat writtenLocalRot_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 lockedPos_{0.0f};  // the object's position when the locks were set
    glm::vec3 preStepVelocity_{0.0f};
    glm::vec3 lastKinematicPos_{0.0f};
    // Kinematic: the Transform revision the simulation's pose was last taken from.
    std::uint32_t seenRevision_ = 0;
    bool seen_ = false;
    glm::quat lockedRot_{1.0f, 0.0f, 0.0f, 0.0f};
    bool ignoreEdits_ = false;
};

}  // namespace engine
