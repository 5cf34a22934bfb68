#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/coroutine.h"
#include "engine/core/ref.h"

namespace engine {
class ActiveRagdoll;
class CapsuleCollider;
class Object;
class Rigidbody;
}  // namespace engine

namespace game {

class GameCode;
class LookAtSmoothXZCode;

/// What every actor that walks the patrol band shares (the characters, the bat, the bear): the
/// stage controller and the scene's shared "Looks", found when created; walking on an order at
/// a fixed speed, turning back past the bounds; and turning toward a child of "Looks".
class Walker : public engine::Behaviour {
public:
    engine::Ref<GameCode> gameCode;
    engine::Ref<engine::Object> objectLooks;
    bool walk_flag = false;
    int walk_direction = 0;

    /// Finds "GameCode" and "Looks": a scene's objects are all created before any wakes, so the
    /// order of the scene's file does not matter.
    void awake() override;

protected:
    /// Takes up ORDER when it is 1 or 2: walking that way, facing "LEFT" or "RIGHT" of "Looks",
    /// ORDER cleared. True when an order was taken.
    bool takeWalkOrder(int& order);
    /// While walking: moves the body SPEED units a second along the walk, then past a bound
    /// stops and orders itself back through ORDER.
    void walkStep(int& order, float speed);
    /// Stops walking: no order, no direction.
    void stopWalking(int& order);
    /// Moves "Looks" to this actor and points the actor's facing at its child named SIDE.
    void faceToward(const char* side);
    /// The stage controller's standard cross-fade of SKIN to STATE.
    void crossFade(const engine::Ref<engine::Object>& skin, const std::string& state);

    // The actor's own parts, found once at creation.
    engine::Ref<engine::Rigidbody> body_;
    engine::Ref<LookAtSmoothXZCode> look_;
};

/// A walker whose skeleton is an active ragdoll under `pm` (the characters and the bear): it
/// follows the animation until a knock-out makes it limp, optionally thrown by a push.
class RagdollWalker : public Walker {
public:
    static constexpr float kPushStrength = 20.0f;

    engine::Ref<engine::ActiveRagdoll> pm;

    void awake() override;

    /// True: limp under physics (state dead, mode active). False: following the animation
    /// (state alive, mode kinematic).
    void setPm(bool flag);
    /// Enables (true) or disables every collider under the ragdoll.
    void setPmColliderOff(bool flag);
    /// Pushes every bone of the ragdoll away from VEC in the x-y plane with an impulse of 20.
    void setPmAddForce(glm::vec3 vec);
    /// Waits INTERVAL seconds, then `setPmAddForce(vec)`.
    engine::Routine waitSetPmAddForce(glm::vec3 vec, float interval);

protected:
    /// The knock-out the characters and the bear share, in order: the capsule off, the actor's
    /// own body held where the hit found it, the bones' colliders on, limp, and, with a
    /// PUSH_ORIGIN, the push PUSH_DELAY seconds later. Every step is guarded on its own, so a
    /// rig fault never keeps a hit from counting.
    void knockOut(const glm::vec3* pushOrigin, float pushDelay);

    engine::Ref<engine::CapsuleCollider> capsule_;
};

}  // namespace game
