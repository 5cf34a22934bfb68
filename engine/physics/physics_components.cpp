/*
 * Enters the rigid body, the collider shapes, the ragdoll joint and the active ragdoll in a
 * component registry, each under a string equal to its class name.
 */
#include "engine/anim/active_ragdoll.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/ragdoll_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/registry.h"

namespace engine {

// The names are plain strings, so renaming a class leaves its registered name as it was.
void registerPhysicsComponents(ComponentRegistry& registry) {
    registry.add<Rigidbody>("Rigidbody");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<MeshCollider>("MeshCollider");
    registry.add<RagdollJoint>("RagdollJoint");
    registry.add<ActiveRagdoll>("ActiveRagdoll");
}

}  // namespace engine
