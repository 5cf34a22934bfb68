#pragma once
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/physics/physics_material.h"
#include "engine/scene/registry.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;

/// A collision volume on an object. Solid colliders push and are pushed; triggers only report
/// what enters them. A collider belongs to the nearest Rigidbody on its object or an ancestor
/// and moves with it; without one it is static and follows its Transform. Disabled colliders and
/// colliders of hidden objects take no part in the simulation, the contacts or the ray casts.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    /// Switches between trigger and solid; takes effect at the next fixed step.
    void setTrigger(bool on);
    /// Offset of the volume in the object's own (scaled) space.
    const glm::vec3& center() const { return center_; }
    void setCenter(const glm::vec3& c);
    /// The surface material; null is the engine's default.
    const PhysicsMaterialRef& material() const { return material_; }
    /// Sets the surface material; null clears it back to the engine's default.
    void setMaterial(PhysicsMaterialRef m);

    /// The rigid body it moves with (as of the last fixed step), or null for a static collider.
    Rigidbody* attachedRigidbody() const { return attached_; }
    /// True when it takes part in the simulation now: enabled, shown and not being destroyed.
    bool participating() const;
    /// Registration number in its physics world (0 before it enters one); orders contact delivery.
    std::uint32_t physicsId() const { return id_; }

    void onAttach() override;
    void onDetach() override;
    void onActivityChanged() override;

protected:
    Collider();
    /// Builds the Bullet shape for the object's world scale SCALE. CONVEX asks for a shape that a
    /// moving body can carry.
    virtual std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale, bool convex) const = 0;
    /// Geometry changed: the shape is rebuilt at the next fixed step.
    void shapeChanged();

    template <class C>
    static void describeCommon(FieldSet<C>& f) {
        f.template field<bool>("isTrigger", &Collider::isTrigger_);
        f.template field<glm::vec3>("center", &Collider::center_);
        f.template field<PhysicsMaterialRef>("material", &Collider::material_);
    }

private:
    friend class PhysicsWorld;
    bool isTrigger_ = false;
    glm::vec3 center_{0.0f};
    PhysicsMaterialRef material_;

    // Simulation state, kept by PhysicsWorld.
    PhysicsWorld* physics_ = nullptr;
    std::uint32_t id_ = 0;
    Rigidbody* attached_ = nullptr;
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> standalone_;  // triggers and static solids
    bool inCompound_ = false;
    bool inWorld_ = false;
    bool shapeConvex_ = false;
    bool shapeDirty_ = true;
    bool awakeNext_ = true;  // meet what it overlaps at the next step even if nothing moves
    glm::vec3 shapeScale_{1.0f};
    glm::vec3 lastPos_{0.0f};
    glm::quat lastRot_{1.0f, 0.0f, 0.0f, 0.0f};
    // The Transform revision at which the simulation last took in this collider's pose and
    // scale; while it holds, nothing about the collider needs looking at again.
    std::uint32_t seenRevision_ = 0;
    bool seen_ = false;
};

}  // namespace engine
