/*
 * Keeps a collider's settings and tells the physics world when they change, without touching
 * Bullet objects itself. Attaching registers it, which sets physics_; before that the setters only
 * store values, and shapeDirty_ starts out true, so the first build picks them up.
 */
#include "engine/physics/collider.h"

#include <btBulletCollisionCommon.h>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
    if (physics_) physics_->remove(*this);
}

void Collider::setTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    shapeChanged();
}

void Collider::setCenter(const glm::vec3& c) {
    if (center_ == c) return;
    center_ = c;
    shapeChanged();
}

void Collider::setMaterial(PhysicsMaterialRef m) {
    // A material needs no new shape, so only the world is marked; its next sync copies friction
    // and bounciness to Bullet.
    material_ = std::move(m);
    if (physics_) physics_->markDirty();
}

bool Collider::participating() const {
    return alive() && enabled() && object().activeInHierarchy() && !object().destroying();
}

void Collider::shapeChanged() {
    shapeDirty_ = true;
    if (physics_) physics_->markDirty();
}

void Collider::onAttach() { world().system<PhysicsWorld>().add(*this); }

void Collider::onDetach() {
    if (physics_) physics_->remove(*this);
}

void Collider::onActivityChanged() {
    if (physics_) physics_->markDirty();
}

}  // namespace engine
