/*
 * Drives the bear through walk orders, a charge at its target, an attack on touch and a final
 * knockout. While status is 0, update takes the pending order, steps, and then looks for a reason
 * to charge; the charge works by leaving a new order for the next update. A trap or a bomb ends
 * all this through knockedOut, which sets status to 1.
 */
#include "game/actors/bear_code.h"

#include "engine/anim/active_ragdoll.h"
#include "engine/core/object.h"
#include "game/flow/game_code.h"
#include "engine/physics/collision.h"
#include "game/actors/chara_code.h"
#include "game/actors/effects.h"
#include "game/sounds/game_sounds.h"

namespace game {

using engine::guarded;
using engine::need;

void BearCode::describe(engine::FieldSet<BearCode>& f) {
    f.field("gameCode", &BearCode::gameCode)
        .field("objectLooks", &BearCode::objectLooks)
        .field("pm", &BearCode::pm)
        .field("objectSkin", &BearCode::objectSkin)
        .field("objectEffect", &BearCode::objectEffect)
        .field("targetChara", &BearCode::targetChara)
        .field("walk", &BearCode::walk)
        .field("status", &BearCode::status)
        .field("run", &BearCode::run)
        .field("walk_flag", &BearCode::walk_flag)
        .field("walk_direction", &BearCode::walk_direction);
}

void BearCode::start() {
    walk_direction = 0;
    walk_flag = false;
    status = 0;
    run = 0;
    setPmColliderOff(false);
    setPm(false);
}

void BearCode::update() {
    if (status != 0) return;
    // The run clip is faded in only when an order is taken, not on every walking frame.
    if (takeWalkOrder(walk)) crossFade("RUN");
    walkStep(walk, kSpeed);
    charge();
}

void BearCode::charge() {
    // Once run is 1 the bear does not start another charge.
    if (run != 0 || !targetChara) return;
    guarded([&] {
        // Returning here leaves run at 0, so the test is repeated on the next frame.
        if (need(targetChara->getComponent<CharaCode>())->status != 0) return;
        const float by = transform().position().y;
        const float ty = targetChara->transform().position().y;
        // Only height counts, not distance along the ground, and a target exactly kChargeReach
        // above or below is out of reach.
        if (!(ty < by + kChargeReach && ty > by - kChargeReach)) return;
        faceToward("FRONT");
        crossFade("RUN");
        // This frame's order was already taken in update, so this one is picked up on the next.
        walk = 1;
        run = 1;
    });
}

void BearCode::onCollisionEnter(engine::Collision& collision) {
    engine::Object& other = collision.gameObject();
    if (other.name() != "chara") return;
    guarded([&] { need(other.getComponent<CharaCode>())->hitBear(); });
    attack();
}

void BearCode::attack() {
    if (status != 0) return;
    playSoundAt(world(), sound::kBear, transform().position(), 0.8f);
    crossFade("ATTACK");
    // The effect waits for kAttackEffectDelay after the clip starts; status stays 0, so the bear
    // remains active.
    invoke("invokeAttackEffect", kAttackEffectDelay, [this] { invokeAttackEffect(); });
    stopWalking(walk);
}

void BearCode::invokeAttackEffect() {
    guarded([&] { playEffects(*objectEffect); });
}

// A null origin means a trap, with no point to be pushed from. A bomb's origin points at hitBomb's
// own parameter, so it is valid only during the call. The first hit wins: a bomb after a trap does
// nothing.
void BearCode::knockedOut(const glm::vec3* pushOrigin) {
    if (status != 0) return;
    playSoundAt(world(), sound::kHit, transform().position(), 0.8f);
    knockOut(pushOrigin, kBombPushDelay);
    status = 1;
}

void BearCode::hitTrap() { knockedOut(nullptr); }
void BearCode::hitBomb(glm::vec3 vec) { knockedOut(&vec); }

}  // namespace game
