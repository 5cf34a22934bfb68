#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"
#include "game/actors/trap_code.h"
#include "game/sounds/game_sounds.h"

namespace engine {
class ActiveRagdoll;
class CapsuleCollider;
class Object;
class Rigidbody;
}  // namespace engine

namespace game {

class GameCode;
class LookAtSmoothXZCode;

/// Every human character of a stage: the player's character (skin 0), the armed character
/// (skin 1, one shot at `targetChara`) and the other models (skins 2 to 7). It idles, walks the
/// patrol band, and goes limp as a ragdoll when a hazard calls one of its `hit...` reactions.
/// `status` and `goal` are what the stage rules read; neither ever goes back.
class CharaCode : public engine::Behaviour, public TrapVictim {
public:
    static constexpr int kSlots = 8;
    static constexpr float kWalkSpeed = 1.0f;
    static constexpr float kBandEdge = 3.5f;
    static constexpr float kPushStrength = 20.0f;
    static constexpr float kShotDelay = 1.1f;
    static constexpr float kHitPushDelay = 0.1f;

    int PARAM_SKIN = 0;
    int PARAM_WALK = 0;
    int PARAM_LIE = 0;
    int PARAM_GUN_RIGHT_STOP = 0;
    engine::Ref<GameCode> gameCode;
    engine::Ref<engine::Object> objectLooks;
    engine::Ref<engine::ActiveRagdoll> pm;
    std::vector<engine::Ref<engine::Object>> skins = std::vector<engine::Ref<engine::Object>>(kSlots);
    std::vector<engine::Ref<engine::Object>> faces = std::vector<engine::Ref<engine::Object>>(kSlots);
    engine::Ref<engine::Object> objectSkin;
    engine::Ref<engine::Object> objectGun;
    engine::Ref<engine::Object> effectGun;
    engine::Ref<engine::Object> targetChara;
    int status = 0;
    int shot = 0;
    int goal = 0;
    bool walk_flag = false;
    int walk_direction = 0;

    static void describe(engine::FieldSet<CharaCode>& f);

    void awake() override;
    void start() override;
    void update() override;
    void onCollisionEnter(engine::Collision& collision) override;

    void hitBat();
    void hitBear();
    void hitTrap() override;
    void hitWater();
    void hitBomb(glm::vec3 vec);
    void hitGun(glm::vec3 vec);
    void hitGoal();
    void hitTreasure();

    void setSkin(int index);
    void setFace(int type);
    void setPm(bool flag);
    void setPmColliderOff(bool flag);
    void setPmAddForce(glm::vec3 vec);

    engine::Routine waitSetPmAddForce(glm::vec3 vec, float interval);
    engine::Routine waitGunShot(glm::vec3 vec, float interval);

private:
    /// The shared steps of every hit; a push is started when PUSH is set.
    /// Goes limp as a ragdoll and plays SOUND (a hit, or the splash of the water).
    void goLimp(const glm::vec3* pushOrigin, float pushDelay, const char* sound = sound::kHit);
    bool mayReact() const { return PARAM_LIE == 0 && status == 0; }
    void takeWalkOrder();
    void walk();
    void aim();
    /// Moves "Looks" to this character and turns toward its child named SIDE.
    void faceToward(const char* side);
    void crossFade(const std::string& state);

    // The character's own parts, found once at creation.
    engine::Ref<engine::Rigidbody> body_;
    engine::Ref<engine::CapsuleCollider> capsule_;
    engine::Ref<LookAtSmoothXZCode> look_;
};

}  // namespace game
