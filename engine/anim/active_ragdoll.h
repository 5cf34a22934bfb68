#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

class Collider;
class Rigidbody;

/// A physical skeleton under its object: every descendant with a Rigidbody is a bone (joined to
/// its parent bone by a RagdollJoint). Mode Kinematic: the bones are kinematic and follow their
/// (animated) Transforms, taking no part in the simulation's pushes. Mode Active: the bones are
/// dynamic, jointed, and fall and tumble under gravity; their poses come from the simulation
/// and animation no longer places them. State Dead makes an active ragdoll limp; an active one
/// that is Alive is simulated the same way (it has no muscles of its own).
class ActiveRagdoll : public Component {
public:
    enum class Mode { Active = 0, Kinematic = 1 };
    enum class State { Alive = 0, Dead = 1 };

    static void describe(FieldSet<ActiveRagdoll>& f);

    Mode mode() const { return mode_; }
    State state() const { return state_; }
    /// Switches the bones between following their Transforms and being simulated.
    void setMode(Mode m);
    void setState(State s);

    /// The bones: rigid bodies of its object's descendants (not of the object itself), tree order.
    void bones(std::vector<Rigidbody*>& out) const;
    /// Every rigid body on its object and its descendants, hidden ones included, tree order.
    void rigidbodies(std::vector<Rigidbody*>& out) const;
    /// Every collider on its object and its descendants, hidden ones included, tree order.
    void colliders(std::vector<Collider*>& out) const;

    void onAttach() override;

private:
    void apply();
    Mode mode_ = Mode::Kinematic;
    State state_ = State::Alive;
};

}  // namespace engine
