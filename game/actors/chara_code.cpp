/*
 * Runs a character from its starting pose through walking, one aimed shot and the ragdoll. While
 * mayReact() holds, update() takes walk orders and then aims; a shot is a routine that waits and
 * then calls hitGun() on the target. The reactions that hurt all pass through goLimp(), which
 * alone sets status to 1 and so ends walking, aiming and further hits. A character with PARAM_LIE
 * set never passes mayReact(), so it stays as posed.
 */
#include "game/actors/chara_code.h"

#include "engine/anim/active_ragdoll.h"
#include "engine/audio/audio_system.h"
#include "engine/core/object.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collision.h"
#include "game/flow/game_code.h"
#include "game/sounds/game_sounds.h"

namespace game {

using engine::guarded;
using engine::need;

void CharaCode::describe(engine::FieldSet<CharaCode>& f) {
    f.field("PARAM_SKIN", &CharaCode::PARAM_SKIN)
        .field("PARAM_WALK", &CharaCode::PARAM_WALK)
        .field("PARAM_LIE", &CharaCode::PARAM_LIE)
        .field("PARAM_GUN_RIGHT_STOP", &CharaCode::PARAM_GUN_RIGHT_STOP)
        .field("gameCode", &CharaCode::gameCode)
        .field("objectLooks", &CharaCode::objectLooks)
        .field("pm", &CharaCode::pm)
        .field("skins", &CharaCode::skins)
        .field("faces", &CharaCode::faces)
        .field("objectSkin", &CharaCode::objectSkin)
        .field("objectGun", &CharaCode::objectGun)
        .field("effectGun", &CharaCode::effectGun)
        .field("targetChara", &CharaCode::targetChara)
        .field("status", &CharaCode::status)
        .field("shot", &CharaCode::shot)
        .field("goal", &CharaCode::goal)
        .field("walk_flag", &CharaCode::walk_flag)
        .field("walk_direction", &CharaCode::walk_direction);
}

void CharaCode::start() {
    walk_direction = 0;
    status = 0;
    shot = 0;
    goal = 0;
    walk_flag = false;
    setSkin(PARAM_SKIN);
    setPmColliderOff(false);
    setPm(false);
    if (PARAM_LIE == 0 && PARAM_GUN_RIGHT_STOP == 0) crossFade("IDLE");
    if (PARAM_LIE == 1) crossFade("DIE_FAST");
    // Tested last, so with PARAM_LIE also 1 this pose is requested after DIE_FAST.
    if (PARAM_GUN_RIGHT_STOP == 1) crossFade("GUN_RIGHT_STOP");
}

void CharaCode::update() {
    if (mayReact()) {
        if (takeWalkOrder(PARAM_WALK)) crossFade("WALK");
        walkStep(PARAM_WALK, kWalkSpeed);
        // Comes after the walk, so that a shot's pose and stopWalking() have the last word over an
        // order taken in the same frame.
        aim();
    }
    // Outside the mayReact() test, so the help keeps following the player's character after a
    // knockout.
    if (PARAM_SKIN == 0) {
        guarded([&] {
            const glm::vec3 p = transform().position();
            gameCode->updateHelp(glm::vec3(p.x, p.y - 0.25f, 1.0f));
        });
    }
}

void CharaCode::aim() {
    if (PARAM_SKIN != 1 || shot != 0 || !targetChara) return;
    CharaCode* target = targetChara->getComponent<CharaCode>();
    if (!target || target->status != 0) return;
    const glm::vec3 me = transform().position();
    const glm::vec3 them = targetChara->transform().position();
    // Both bounds are strict and uneven: a shooter at y = 2 fires at targets above 1.5 and below
    // 3.
    if (!(them.y < me.y + 1.0f && them.y > me.y - 0.5f)) return;

    faceToward("FRONT");
    glm::vec3 origin;
    // The origin lies far out on the shooter's side at the target's height, so the push runs level
    // and away from the shooter. With the shooter at x = 3 and the target at x = 1 it is x = 10,
    // which pushes toward -x. Equal x counts as shooting right.
    if (me.x > them.x) {
        crossFade("GUN_LEFT");
        origin = glm::vec3(10.0f, them.y, them.z);
    } else {
        crossFade("GUN_RIGHT");
        origin = glm::vec3(-10.0f, them.y, them.z);
    }
    startRoutine(waitGunShot(origin, kShotDelay));
    stopWalking(PARAM_WALK);
    // Set when the shot is started, not when it lands, so later frames cannot start a second one
    // during the delay.
    shot = 1;
}

// VEC is taken by value because the routine outlives aim(), whose local origin is gone by the time
// the wait ends.
engine::Routine CharaCode::waitGunShot(glm::vec3 vec, float interval) {
    co_await engine::waitSeconds{interval};
    // Tested again after the wait: a shooter knocked out meanwhile does not fire, and since shot
    // stays 1 it gets no other try. The target's height is not tested again.
    if (PARAM_LIE != 0 || status != 0) co_return;
    guarded([&] { need(effectGun->getComponent<engine::ParticleEffect>())->play(); });
    guarded([&] { need(targetChara->getComponent<CharaCode>())->hitGun(vec); });
}

void CharaCode::onCollisionEnter(engine::Collision& collision) {
    if (collision.gameObject().name() == "water") hitWater();
}

// --- reactions ------------------------------------------------------------------------------

void CharaCode::goLimp(const glm::vec3* pushOrigin, float pushDelay, const char* sound) {
    // The first hit wins; a later one brings neither sound nor push. The push origin points to a
    // local or parameter of the caller, so it is valid only during this call.
    if (!mayReact()) return;
    engine::playSound(world(), sound);
    knockOut(pushOrigin, pushDelay);
    setFace(2);
    status = 1;
}

void CharaCode::hitBat() {
    const glm::vec3 origin(0.1f, 0.2f, 0.0f);
    goLimp(&origin, kHitPushDelay);
}
void CharaCode::hitBear() { goLimp(nullptr, 0.0f); }
void CharaCode::hitTrap() { goLimp(nullptr, 0.0f); }
void CharaCode::hitWater() { goLimp(nullptr, 0.0f, sound::kSplash); }
void CharaCode::hitBomb(glm::vec3 vec) { goLimp(&vec, kHitPushDelay); }
void CharaCode::hitGun(glm::vec3 vec) { goLimp(&vec, 0.0f); }

void CharaCode::hitGoal() {
    // Goal and knockout are not exclusive: a hit after the goal still sets status, while a
    // knocked-out character can no longer reach the goal.
    if (PARAM_LIE == 0 && status == 0 && PARAM_SKIN == 0) goal = 1;
}
void CharaCode::hitTreasure() { hitGoal(); }

// --- appearance and ragdoll ------------------------------------------------------------------

void CharaCode::setSkin(int index) {
    // Each slot is guarded separately and the others are switched off, so an index outside 0 to 7
    // shows no skin at all. setFace() goes by PARAM_SKIN and not by the index, so the two should
    // agree, as they do in start().
    for (int i = 0; i < kSlots; ++i) {
        guarded([&] {
            engine::Object* skin = i < static_cast<int>(skins.size()) ? skins[i].get() : nullptr;
            need(skin);
            if (i != index) {
                skin->setActive(false);
                return;
            }
            skin->setActive(true);
            if (index == 0) {
                setFace(0);
                objectGun->setActive(false);
            } else if (index == 1) {
                setFace(-1);
                objectGun->setActive(true);
            }
        });
    }
}

void CharaCode::setFace(int type) {
    bool show[3] = {false, false, false};
    if (PARAM_SKIN == 0) {
        // An unknown type leaves the faces as they are, while -1 goes on and hides all three. For
        // the player's skin, type 2 gives false, false, true; for skin 1 every type hides them
        // all.
        if (type < -1 || type > 2) return;
        if (type >= 0) show[type] = true;
    } else if (PARAM_SKIN != 1) {
        return;
    }
    for (int i = 0; i < 3; ++i)
        guarded([&] {
            need(i < static_cast<int>(faces.size()) ? faces[i].get() : nullptr)->setActive(show[i]);
        });
}

}  // namespace game
