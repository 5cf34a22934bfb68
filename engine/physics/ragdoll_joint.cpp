/*
 * Binds a ragdoll joint's content fields and keeps the joint registered with the PhysicsWorld from
 * attach to detach. No constraint is built here: attaching hands the joint over, and a change of
 * activity only marks the simulation dirty for its next step.
 */
#include "engine/physics/ragdoll_joint.h"

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

RagdollJoint::RagdollJoint() = default;

RagdollJoint::~RagdollJoint() {
    if (physics_) physics_->remove(*this);
}

void RagdollJoint::describe(FieldSet<RagdollJoint>& f) {
    f.custom("type", "joint type (\"ConeTwist\", \"Hinge\", \"Fixed\" or 0, 1, 2)",
             [](RagdollJoint& j, const nlohmann::json& v, BindContext&, std::string& err) {
                 static const char* const names[] = {"ConeTwist", "Hinge", "Fixed"};
                 // A name and its index mean the same, so "Hinge" and 1 both give Type::Hinge; the
                 // names must stay in the order of the enum's values.
                 for (int i = 0; i < 3; ++i)
                     if ((v.is_string() && v.get<std::string>() == names[i]) ||
                         (v.is_number_integer() && v.get<int>() == i)) {
                         j.type = static_cast<Type>(i);
                         return true;
                     }
                 err = "expected \"ConeTwist\", \"Hinge\" or \"Fixed\"";
                 return false;
             });
    f.field("axis", &RagdollJoint::axis)
        .field("swing1", &RagdollJoint::swing1)
        .field("swing2", &RagdollJoint::swing2)
        .field("twist", &RagdollJoint::twist)
        .field("low", &RagdollJoint::low)
        .field("high", &RagdollJoint::high)
        .field("connectedBody", &RagdollJoint::connectedBody);
}

void RagdollJoint::onAttach() { world().system<PhysicsWorld>().add(*this); }

void RagdollJoint::onDetach() {
    // physics_ starts null, so a joint that was never registered has nothing to remove.
    if (physics_) physics_->remove(*this);
}

void RagdollJoint::onActivityChanged() {
    if (physics_) physics_->markDirty();
}

}  // namespace engine
