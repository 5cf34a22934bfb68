#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/scene/registry.h"
#include "game/actors/trap_code.h"
#include "game/actors/walker.h"
#include "game/sounds/game_sounds.h"

namespace engine {
class Object;
}  // namespace engine

namespace game {

/// Every human character of a stage: the player's character (skin 0), the armed character
/// (skin 1, one shot at `targetChara`) and the other models (skins 2 to 7). It idles, walks the
/// patrol band, and goes limp as a ragdoll when a hazard calls one of its `hit...` reactions.
/// `status` and `goal` are what the stage rules read; neither ever goes back.
class CharaCode : public RagdollWalker, public TrapVictim {
public:
    static constexpr int kSlots = 8;
    static constexpr float kWalkSpeed = 1.0f;
    static constexpr float kShotDelay = 1.1f;
    static constexpr float kHitPushDelay = 0.1f;

    int PARAM_SKIN = 0;
    int PARAM_WALK = 0;
    int PARAM_LIE = 0;
    int PARAM_GUN_RIGHT_STOP = 0;
    // gameCode, objectLooks and pm come from the base classes.
    std::vector<engine::Ref<engine::Object>> skins = std::vector<engine::Ref<engine::Object>>(kSlots);
    std::vector<engine::Ref<engine::Object>> faces = std::vector<engine::Ref<engine::Object>>(kSlots);
    engine::Ref<engine::Object> objectSkin;
    engine::Ref<engine::Object> objectGun;
    engine::Ref<engine::Object> effectGun;
    engine::Ref<engine::Object> targetChara;
    int status = 0;
    int shot = 0;
    int goal = 0;
    // walk_flag and walk_direction come from Walker.

    static void describe(engine::FieldSet<CharaCode>& f);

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

    engine::Routine waitGunShot(glm::vec3 vec, float interval);

private:
    /// The shared steps of every hit; a push is started when PUSH is set.
    /// Goes limp as a ragdoll and plays SOUND (a hit, or the splash of the water).
    void goLimp(const glm::vec3* pushOrigin, float pushDelay, const char* sound = sound::kHit);
    bool mayReact() const { return PARAM_LIE == 0 && status == 0; }
    void aim();
    void crossFade(const std::string& state) { Walker::crossFade(objectSkin, state); }
};

}  // namespace game
