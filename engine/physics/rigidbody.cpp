/*
 * The component side of a rigid body: property setters store the wanted value and mark the physics
 * world dirty, while velocities and forces go straight to the Bullet body when it is in the
 * simulation and otherwise wait in the pending fields. Moves are only recorded, as a target and a
 * flag. Vectors and quaternions with a non-finite part are logged and dropped before they touch
 * any state.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {
btVector3 bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const glm::quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
glm::vec3 gl(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (physics_) physics_->remove(*this);
}

void Rigidbody::describe(FieldSet<Rigidbody>& f) {
    f.field("mass", &Rigidbody::mass_)
        .field("isKinematic", &Rigidbody::kinematic_)
        .field("useGravity", &Rigidbody::useGravity_)
        .field("constraints", &Rigidbody::constraints_)
        .field("drag", &Rigidbody::drag_)
        .field("angularDrag", &Rigidbody::angularDrag_)
        .field("collisionDetection", &Rigidbody::collisionDetection_, CollisionDetection::Continuous);
}

void Rigidbody::reject(const char* what) const {
    // A NaN or infinity would poison the whole simulation; the call is dropped instead.
    world().log().line(std::string("rigid body \"") + object().name() + "\": " + what + " with a non-finite value ignored");
}

void Rigidbody::onAttach() { world().system<PhysicsWorld>().add(*this); }

void Rigidbody::onDetach() {
    if (physics_) physics_->remove(*this);
}

void Rigidbody::onActivityChanged() { structureChanged(); }

void Rigidbody::structureChanged() {
    if (physics_) physics_->markDirty();
}

void Rigidbody::propertiesChanged() {
    // Marks this body as well as the world, unlike structureChanged, which marks only the world.
    propsDirty_ = true;
    if (physics_) physics_->markDirty();
}

bool Rigidbody::participating() const {
    return alive() && object().activeInHierarchy() && !object().destroying();
}

// setKinematic changes kinematic_ at once but leaves builtKinematic_ alone, so both are tested: a
// body just switched in either direction does not count as driven.
bool Rigidbody::drivenByPhysics() const { return inWorld_ && !builtKinematic_ && !kinematic_; }

void Rigidbody::setKinematic(bool on) {
    if (kinematic_ == on) return;
    kinematic_ = on;
    structureChanged();
}

void Rigidbody::setMass(float m) {
    if (mass_ == m) return;
    mass_ = m;
    propertiesChanged();
}

void Rigidbody::setUseGravity(bool on) {
    if (useGravity_ == on) return;
    useGravity_ = on;
    propertiesChanged();
}

void Rigidbody::setConstraints(int mask) {
    if (constraints_ == mask) return;
    constraints_ = mask;
    if (inWorld_ && body_) {
        lockedPos_ = transform().position();
        lockedRot_ = transform().rotation();
        // Spin is stopped only when all three rotation bits are set: mask 112 does it, while 48 (x
        // and y) leaves the angular velocity as it is.
        if ((mask & kFreezeRotation) == kFreezeRotation) body_->setAngularVelocity(btVector3(0, 0, 0));
        if (mask & kFreezePositionZ) {
            btVector3 v = body_->getLinearVelocity();
            v.setZ(0);
            body_->setLinearVelocity(v);
        }
    }
    propertiesChanged();
}

void Rigidbody::setCollisionDetection(CollisionDetection mode) {
    if (collisionDetection_ == mode) return;
    collisionDetection_ = mode;
    propertiesChanged();
}

void Rigidbody::setDrag(float d) {
    if (drag_ == d) return;
    drag_ = d;
    propertiesChanged();
}

void Rigidbody::setAngularDrag(float d) {
    if (angularDrag_ == d) return;
    angularDrag_ = d;
    propertiesChanged();
}

glm::vec3 Rigidbody::velocity() const {
    // Outside the simulation the pending value is returned, so a velocity set early reads back
    // unchanged.
    if (inWorld_ && body_) return gl(body_->getLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody::setVelocity(const glm::vec3& v) {
    if (!finite(v)) return reject("setVelocity");
    if (inWorld_ && body_) {
        if (builtKinematic_) return;
        body_->setLinearVelocity(bt(v));
        // A zero velocity does not wake the body, so code that stops it every frame lets it stay
        // asleep.
        if (v != glm::vec3(0.0f)) body_->activate(true);
        return;
    }
    pendingVelocity_ = v;
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (inWorld_ && body_) return gl(body_->getAngularVelocity());
    return pendingAngular_;
}

void Rigidbody::setAngularVelocity(const glm::vec3& w) {
    if (!finite(w)) return reject("setAngularVelocity");
    if (inWorld_ && body_) {
        if (builtKinematic_) return;
        body_->setAngularVelocity(bt(w));
        if (w != glm::vec3(0.0f)) body_->activate(true);
        return;
    }
    pendingAngular_ = w;
}

void Rigidbody::addForce(const glm::vec3& f, ForceMode mode) {
    if (!finite(f)) return reject("addForce");
    if (kinematic_) return;
    // A body set to dynamic but still built as kinematic is not live: its push waits in the
    // pending fields, since Bullet would not move it.
    const bool live = inWorld_ && body_ && !builtKinematic_;
    switch (mode) {
    case ForceMode::Impulse:
        if (live) body_->applyCentralImpulse(bt(f));
        else pendingImpulse_ += f;
        break;
    case ForceMode::VelocityChange:
        // Bullet's setLinearVelocity does not apply the linear factor, so it is multiplied in here
        // to keep locked axes still. When not live, the change is stored as momentum: 3 units per
        // second at mass 2 adds 6. The floor of 1e-4 keeps a zero or negative mass from cancelling
        // or reversing it.
        if (live) body_->setLinearVelocity(body_->getLinearVelocity() + bt(f) * body_->getLinearFactor());
        else pendingImpulse_ += f * std::max(mass_, 1e-4f);
        break;
    case ForceMode::Force:
        if (live) body_->applyCentralForce(bt(f));
        else pendingForce_ += f;
        break;
    case ForceMode::Acceleration:
        // Force is mass times acceleration, so 10 at mass 2 applies 20.
        if (live) body_->applyCentralForce(bt(f * std::max(mass_, 1e-4f)));
        else pendingForce_ += f * std::max(mass_, 1e-4f);
        break;
    }
    if (live) body_->activate(true);
}

void Rigidbody::movePosition(const glm::vec3& p) {
    if (!finite(p)) return reject("movePosition");
    movePos_ = p;
    hasMovePos_ = true;
}

void Rigidbody::moveRotation(const glm::quat& q) {
    if (!finite(q)) return reject("moveRotation");
    // Callers may pass a quaternion of any length; a zero one passes the finite test and glm's
    // normalize turns it into the identity.
    moveRot_ = glm::normalize(q);
    hasMoveRot_ = true;
}

glm::vec3 Rigidbody::position() const {
    if (hasMovePos_) return movePos_;
    return transform().position();
}

glm::quat Rigidbody::rotation() const {
    if (hasMoveRot_) return moveRot_;
    return transform().rotation();
}

void Rigidbody::setPosition(const glm::vec3& p) {
    if (!finite(p)) return reject("setPosition");
    transform().setPosition(p);
    // Drops an older movePosition target, which position() would otherwise go on reporting instead
    // of P.
    hasMovePos_ = false;
    // A dynamic body takes the Transform edit at the next step, like any other placement.
    if (!kinematic_) {
        movePos_ = p;
        hasMovePos_ = true;
    }
}

void Rigidbody::setRotation(const glm::quat& q) {
    if (!finite(q)) return reject("setRotation");
    transform().setRotation(q);
    hasMoveRot_ = false;
    if (!kinematic_) {
        moveRot_ = glm::normalize(q);
        hasMoveRot_ = true;
    }
}

void Rigidbody::wakeUp() {
    if (inWorld_ && body_) body_->activate(true);
}

bool Rigidbody::isSleeping() const {
    // Only full sleep counts; a body that Bullet merely wants to deactivate still reads as awake,
    // as does one outside the simulation.
    return inWorld_ && body_ && body_->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine
