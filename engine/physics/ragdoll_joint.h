#pragma once
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

class btTypedConstraint;

namespace engine {

class PhysicsWorld;
class Rigidbody;

/// Joins the Rigidbody on its object to a parent body at the object's origin. Cone-twist
/// (shoulders, hips): twist about AXIS up to TWIST degrees each way, swing away from it up to
/// SWING1 / SWING2. Hinge (knees, elbows): a turn about AXIS between LOW and HIGH degrees. The
/// parent is CONNECTED_BODY, or when unset the nearest Rigidbody above the object. The joint's
/// frames are taken from the pose at the first step both bodies exist, and kept, so the bones
/// always return to the same fit however often the bodies are switched.
class RagdollJoint : public Component {
public:
    enum class Type { ConeTwist = 0, Hinge = 1, Fixed = 2 };

    RagdollJoint();
    ~RagdollJoint() override;
    static void describe(FieldSet<RagdollJoint>& f);

    Type type = Type::ConeTwist;
    /// Twist axis (cone-twist) or hinge axis, in the object's own space.
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    float swing1 = 30.0f;
    float swing2 = 30.0f;
    float twist = 20.0f;
    float low = -10.0f;
    float high = 120.0f;
    Ref<Rigidbody> connectedBody;

    /// The body it is joined to as of the last fixed step, or null.
    Rigidbody* parentBody() const { return parent_; }
    /// True while the joint acts in the simulation.
    bool acting() const { return inWorld_; }

    void onAttach() override;
    void onDetach() override;
    void onActivityChanged() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* physics_ = nullptr;
    std::uint32_t id_ = 0;
    Rigidbody* parent_ = nullptr;
    Rigidbody* child_ = nullptr;
    std::unique_ptr<btTypedConstraint> constraint_;
    bool inWorld_ = false;
    bool framesReady_ = false;
    // Joint frames relative to the child's and the parent's objects (not their centres of mass).
    glm::vec3 childFramePos_{0.0f}, parentFramePos_{0.0f};
    glm::quat childFrameRot_{1.0f, 0.0f, 0.0f, 0.0f}, parentFrameRot_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
