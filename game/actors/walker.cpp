/*
 * Gives patrol actors their shared walking and ragdoll actors their knock-out. `awake` gathers the
 * references the other methods use; after that `takeWalkOrder` turns an order into a walk and a
 * facing, and `walkStep` advances it. The order belongs to the caller and is passed by reference,
 * because the turn at a bound writes the next order into it. `knockOut` combines the ragdoll's own
 * switches into one sequence.
 */
#include "game/actors/walker.h"

#include <vector>

#include "engine/anim/active_ragdoll.h"
#include "engine/core/object.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigidbody.h"
#include "game/actors/patrol.h"
#include "game/drawing/look_at_smooth_xz_code.h"
#include "game/flow/game_code.h"

namespace game {

using engine::guarded;

void Walker::awake() {
    // A reference that is already set is kept; the lookup by name is only the fallback.
    if (!gameCode)
        if (engine::Object* o = find("GameCode")) gameCode = o->getComponent<GameCode>();
    if (!objectLooks) objectLooks = find("Looks");
    body_ = object().getComponent<engine::Rigidbody>();
    look_ = object().getComponent<LookAtSmoothXZCode>();
}

bool Walker::takeWalkOrder(int& order) {
    // `Patrol` must settle the direction first, since the facing is chosen from it: 1 faces
    // "LEFT", anything else "RIGHT".
    if (!Patrol::takeOrder(order, walk_flag, walk_direction)) return false;
    faceToward(walk_direction == 1 ? "LEFT" : "RIGHT");
    return true;
}

void Walker::walkStep(int& order, float speed) {
    if (!walk_flag) return;
    const glm::vec3 dir = Patrol::step(walk_direction);
    // Scaling by the frame time keeps the pace independent of the frame rate: speed 2 over 0.02 s
    // moves 0.04 units. The bound check stands outside the guard, so it runs even when the body
    // could not be moved.
    guarded([&] { body_->movePosition(body_->position() + dir * speed * deltaTime()); });
    Patrol::turnAtBounds(transform().position().x, order, walk_flag, walk_direction);
}

void Walker::stopWalking(int& order) {
    order = 0;
    walk_flag = false;
    walk_direction = 0;
}

void Walker::faceToward(const char* side) {
    guarded([&] {
        // The parent is moved first so that the chosen child is placed relative to this actor.
        objectLooks->transform().setPosition(transform().position());
        look_->lookTransform = objectLooks->findChild(side);
    });
}

void Walker::crossFade(const engine::Ref<engine::Object>& skin, const std::string& state) {
    guarded([&] { gameCode->crossFade(skin.must(), state); });
}

// --- the ragdoll ------------------------------------------------------------------------------

void RagdollWalker::awake() {
    // The base call finds `body_`, which `knockOut` needs in order to hold the actor still.
    Walker::awake();
    capsule_ = object().getComponent<engine::CapsuleCollider>();
}

void RagdollWalker::knockOut(const glm::vec3* pushOrigin, float pushDelay) {
    guarded([&] { capsule_->setEnabled(false); });
    // With its capsule off the actor's own body would fall forever and drag the limp skeleton
    // under it through the floor: it stays where the hit found it.
    guarded([&] {
        body_->setVelocity(glm::vec3(0.0f));
        body_->setKinematic(true);
    });
    setPmColliderOff(true);
    setPm(true);
    // The routine takes the point by value, so the caller's pointer need not outlive this call.
    if (pushOrigin) startRoutine(waitSetPmAddForce(*pushOrigin, pushDelay));
}

void RagdollWalker::setPm(bool flag) {
    guarded([&] {
        if (flag) {
            pm->setState(engine::ActiveRagdoll::State::Dead);
            pm->setMode(engine::ActiveRagdoll::Mode::Active);
        } else {
            pm->setState(engine::ActiveRagdoll::State::Alive);
            pm->setMode(engine::ActiveRagdoll::Mode::Kinematic);
        }
    });
}

void RagdollWalker::setPmColliderOff(bool flag) {
    guarded([&] {
        std::vector<engine::Collider*> colliders;
        pm->object().getComponentsInChildren(colliders);
        for (engine::Collider* c : colliders) c->setEnabled(flag);
    });
}

void RagdollWalker::setPmAddForce(glm::vec3 vec) {
    const glm::vec3 p = transform().position();
    // The direction is measured from the actor, not from each bone, so all bodies get the same
    // impulse. With the actor at (3, 4) and `vec` at (0, 0) it is (0.6, 0.8), an impulse of (12,
    // 16). A push from the actor's own spot gives zero instead of a division by zero.
    glm::vec3 d(p.x - vec.x, p.y - vec.y, 0.0f);
    const float len = glm::length(d);
    d = len > 0.0f ? d / len : glm::vec3(0.0f);
    guarded([&] {
        std::vector<engine::Rigidbody*> bodies;
        pm->object().getComponentsInChildren(bodies);
        for (engine::Rigidbody* b : bodies) b->addImpulse(d * kPushStrength);
    });
}

engine::Routine RagdollWalker::waitSetPmAddForce(glm::vec3 vec, float interval) {
    co_await engine::waitSeconds{interval};
    setPmAddForce(vec);
}

}  // namespace game
