/*
 * Runs the bat from two sides: update takes walk orders and moves it, while collisions stop or
 * drop it. Both share status, which is 0 while the bat is active. Touching a character leaves it
 * at 0, so the bat can walk again; touching water sets it to 1, after which update, attack and
 * hitWater return at once.
 */
#include "game/actors/bat_code.h"

#include "engine/core/object.h"
#include "game/flow/game_code.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "game/actors/chara_code.h"
#include "game/sounds/game_sounds.h"

namespace game {

using engine::guarded;

void BatCode::describe(engine::FieldSet<BatCode>& f) {
    f.field("gameCode", &BatCode::gameCode)
        .field("objectLooks", &BatCode::objectLooks)
        .field("objectSkin", &BatCode::objectSkin)
        .field("walk", &BatCode::walk)
        .field("status", &BatCode::status)
        .field("run", &BatCode::run)
        .field("walk_flag", &BatCode::walk_flag)
        .field("walk_direction", &BatCode::walk_direction);
}

void BatCode::start() {
    // The walk order itself is not reset, so one set before start still waits for the first
    // update.
    walk_direction = 0;
    walk_flag = false;
    status = 0;
    run = 0;
}

void BatCode::update() {
    if (status != 0) return;
    // The order is taken before the step, so a new one counts in the same frame.
    takeWalkOrder(walk);
    walkStep(walk, kSpeed);
}

void BatCode::onCollisionEnter(engine::Collision& collision) {
    engine::Object& other = collision.gameObject();
    if (other.name() == "chara") {
        guarded([&] { engine::need(other.getComponent<CharaCode>())->hitBat(); });
        attack();
    }
    if (other.name() == "water") hitWater();
}

void BatCode::attack() {
    if (status != 0) return;
    playSoundAt(world(), sound::kBat, transform().position());
    guarded([&] { body_->setVelocity(glm::vec3(0.0f)); });
    stopWalking(walk);
}

void BatCode::hitWater() {
    if (status != 0) return;
    log("*** hit ***");
    playSoundAt(world(), sound::kSplash, transform().position(), 0.8f);
    guarded([&] { body_->setUseGravity(true); });
    // Makes the splash and the drop happen once, however often water is touched again.
    status = 1;
}

}  // namespace game
