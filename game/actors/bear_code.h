#pragma once
#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/scene/registry.h"
#include "game/actors/trap_code.h"
#include "game/actors/walker.h"

namespace game {

/// The walking enemy with a ragdoll: patrols the band on its walk orders, charges toward -x
/// once its target character comes level with it, attacks a character it touches, and is
/// knocked out like a character by traps, damaging pieces and bombs.
class BearCode : public RagdollWalker, public TrapVictim {
public:
    static constexpr float kSpeed = 4.0f;
    /// The target is level when its y is strictly within this of the bear's.
    static constexpr float kChargeReach = 2.0f;
    static constexpr float kAttackEffectDelay = 0.4f;
    static constexpr float kBombPushDelay = 0.1f;

    // gameCode, objectLooks and pm come from the base classes.
    engine::Ref<engine::Object> objectSkin;
    engine::Ref<engine::Object> objectEffect;
    engine::Ref<engine::Object> targetChara;
    int walk = 0;
    /// 0 active, 1 knocked out (final).
    int status = 0;
    /// 0 until the bear has charged, then 1 for good.
    int run = 0;
    // walk_flag and walk_direction come from Walker.

    static void describe(engine::FieldSet<BearCode>& f);

    void start() override;
    void update() override;
    void onCollisionEnter(engine::Collision& collision) override;

    /// Plays the attack and stops; the attack effect follows 0.4 s later.
    void attack();
    /// Plays `objectEffect`, whatever has become of the bear meanwhile.
    void invokeAttackEffect();
    /// Knocked out without a push.
    void hitTrap() override;
    /// Knocked out and, 0.1 s later, pushed away from VEC (the bomb's position).
    void hitBomb(glm::vec3 vec);

private:
    void charge();
    void knockedOut(const glm::vec3* pushOrigin);
    void crossFade(const std::string& state) { Walker::crossFade(objectSkin, state); }
};

}  // namespace game
