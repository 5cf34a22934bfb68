#include "game/actors/chara_code.h"

#include "engine/anim/active_ragdoll.h"
#include "engine/audio/audio_system.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "game/drawing/look_at_smooth_xz_code.h"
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

void CharaCode::awake() {
    if (engine::Object* o = find("GameCode")) gameCode = o->getComponent<GameCode>();
    objectLooks = find("Looks");
    body_ = object().getComponent<engine::Rigidbody>();
    capsule_ = object().getComponent<engine::CapsuleCollider>();
    look_ = object().getComponent<LookAtSmoothXZCode>();
}

void CharaCode::start() {
    // Objects of a scene wake one root at a time; one created ahead of "GameCode" or "Looks"
    // finds them here instead.
    if (!gameCode)
        if (engine::Object* o = find("GameCode")) gameCode = o->getComponent<GameCode>();
    if (!objectLooks) objectLooks = find("Looks");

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
    if (PARAM_GUN_RIGHT_STOP == 1) crossFade("GUN_RIGHT_STOP");
}

void CharaCode::update() {
    if (mayReact()) {
        takeWalkOrder();
        walk();
        aim();
    }
    if (PARAM_SKIN == 0) {
        guarded([&] {
            const glm::vec3 p = transform().position();
            gameCode->updateHelp(glm::vec3(p.x, p.y - 0.25f, 1.0f));
        });
    }
}

void CharaCode::takeWalkOrder() {
    if (PARAM_WALK != 1 && PARAM_WALK != 2) return;
    const int order = PARAM_WALK;
    walk_flag = true;
    walk_direction = order;
    PARAM_WALK = 0;
    faceToward(order == 1 ? "LEFT" : "RIGHT");
    crossFade("WALK");
}

void CharaCode::walk() {
    if (!walk_flag) return;
    glm::vec3 dir(0.0f);
    if (walk_direction == 1) dir.x = -1.0f;
    else if (walk_direction == 2) dir.x = 1.0f;
    guarded([&] { body_->movePosition(body_->position() + dir * kWalkSpeed * deltaTime()); });
    const float x = transform().position().x;
    if (x < -kBandEdge) {
        walk_flag = false;
        PARAM_WALK = 2;
        walk_direction = 0;
    }
    if (x > kBandEdge) {
        walk_flag = false;
        PARAM_WALK = 1;
        walk_direction = 0;
    }
}

void CharaCode::aim() {
    if (PARAM_SKIN != 1 || shot != 0 || !targetChara) return;
    CharaCode* target = targetChara->getComponent<CharaCode>();
    if (!target || target->status != 0) return;
    const glm::vec3 me = transform().position();
    const glm::vec3 them = targetChara->transform().position();
    if (!(them.y < me.y + 1.0f && them.y > me.y - 0.5f)) return;

    faceToward("FRONT");
    glm::vec3 origin;
    if (me.x > them.x) {
        crossFade("GUN_LEFT");
        origin = glm::vec3(10.0f, them.y, them.z);
    } else {
        crossFade("GUN_RIGHT");
        origin = glm::vec3(-10.0f, them.y, them.z);
    }
    startRoutine(waitGunShot(origin, kShotDelay));
    PARAM_WALK = 0;
    walk_flag = false;
    walk_direction = 0;
    shot = 1;
}

engine::Routine CharaCode::waitGunShot(glm::vec3 vec, float interval) {
    co_await engine::waitSeconds{interval};
    if (PARAM_LIE != 0 || status != 0) co_return;
    guarded([&] { need(effectGun->getComponent<engine::ParticleEffect>())->play(); });
    guarded([&] { need(targetChara->getComponent<CharaCode>())->hitGun(vec); });
}

void CharaCode::faceToward(const char* side) {
    guarded([&] {
        objectLooks->transform().setPosition(transform().position());
        look_->lookTransform = objectLooks->findChild(side);
    });
}

void CharaCode::crossFade(const std::string& state) {
    guarded([&] { gameCode->crossFade(objectSkin.must(), state); });
}

void CharaCode::onCollisionEnter(engine::Collision& collision) {
    if (collision.gameObject().name() == "water") hitWater();
}

// --- reactions ------------------------------------------------------------------------------

void CharaCode::goLimp(const glm::vec3* pushOrigin, float pushDelay, const char* sound) {
    if (!mayReact()) return;
    engine::playSound(world(), sound);
    // Each step is guarded on its own: a rig fault must never keep a hit from counting.
    guarded([&] { capsule_->setEnabled(false); });
    // With its capsule off the character's own body would fall forever and drag the limp
    // skeleton under it through the floor: it stays where the hit found it.
    guarded([&] {
        body_->setVelocity(glm::vec3(0.0f));
        body_->setKinematic(true);
    });
    setPmColliderOff(true);
    setPm(true);
    if (pushOrigin) startRoutine(waitSetPmAddForce(*pushOrigin, pushDelay));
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
    if (PARAM_LIE == 0 && status == 0 && PARAM_SKIN == 0) goal = 1;
}
void CharaCode::hitTreasure() { hitGoal(); }

// --- appearance and ragdoll ------------------------------------------------------------------

void CharaCode::setSkin(int index) {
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

void CharaCode::setPm(bool flag) {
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

void CharaCode::setPmColliderOff(bool flag) {
    guarded([&] {
        std::vector<engine::Collider*> colliders;
        pm->object().getComponentsInChildren(colliders);
        for (engine::Collider* c : colliders) c->setEnabled(flag);
    });
}

void CharaCode::setPmAddForce(glm::vec3 vec) {
    const glm::vec3 p = transform().position();
    glm::vec3 d(p.x - vec.x, p.y - vec.y, 0.0f);
    const float len = glm::length(d);
    d = len > 0.0f ? d / len : glm::vec3(0.0f);
    guarded([&] {
        std::vector<engine::Rigidbody*> bodies;
        pm->object().getComponentsInChildren(bodies);
        for (engine::Rigidbody* b : bodies) b->addImpulse(d * kPushStrength);
    });
}

engine::Routine CharaCode::waitSetPmAddForce(glm::vec3 vec, float interval) {
    co_await engine::waitSeconds{interval};
    setPmAddForce(vec);
}

}  // namespace game
