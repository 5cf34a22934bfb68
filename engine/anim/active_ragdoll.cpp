/*
 * Hands a skeleton's bones over to the simulation or back to their Transforms. Attaching and both
 * setters end in the same routine, which gathers the bones afresh and sets their flags, so a body
 * added later is not switched until the next such call.
 */
#include "engine/anim/active_ragdoll.h"

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {

void ActiveRagdoll::describe(FieldSet<ActiveRagdoll>& f) {
    f.field("mode", &ActiveRagdoll::mode_, Mode::Kinematic).field("state", &ActiveRagdoll::state_, State::Dead);
}

void ActiveRagdoll::onAttach() { apply(); }

void ActiveRagdoll::setMode(Mode m) {
    mode_ = m;
    apply();
}

void ActiveRagdoll::setState(State s) {
    state_ = s;
    apply();
}

void ActiveRagdoll::bones(std::vector<Rigidbody*>& out) const {
    for (auto& child : object().children()) child->getComponentsInChildren(out);
}

void ActiveRagdoll::rigidbodies(std::vector<Rigidbody*>& out) const { object().getComponentsInChildren(out); }

void ActiveRagdoll::colliders(std::vector<Collider*>& out) const { object().getComponentsInChildren(out); }

void ActiveRagdoll::apply() {
    std::vector<Rigidbody*> list;
    bones(list);
    // Only the mode decides: a Dead ragdoll in mode Kinematic still has kinematic bones.
    const bool simulated = mode_ == Mode::Active;
    for (Rigidbody* b : list) {
        b->setKinematic(!simulated);
        // A simulated bone's pose is the simulation's; the animation's writes must not place it.
        b->setIgnoreTransformEdits(simulated);
        if (simulated) b->wakeUp();
    }
}

}  // namespace engine
