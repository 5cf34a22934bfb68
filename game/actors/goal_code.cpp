/*
 * Moves the goal platform and reports touches to the character. The slide works through PARAM_MOVE
 * as a block's does, with each turn at a bound leaving an order for the next update(). A touch
 * goes to hitGoal(), which itself decides whether this character may score.
 */
#include "game/actors/goal_code.h"

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "game/actors/chara_code.h"
#include "game/actors/patrol.h"

namespace game {

using engine::guarded;

void GoalCode::describe(engine::FieldSet<GoalCode>& f) {
    f.field("pmSlip", &GoalCode::pmSlip)
        .field("PARAM_MOVE", &GoalCode::PARAM_MOVE)
        .field("PARAM_MOVE_SPEED", &GoalCode::PARAM_MOVE_SPEED)
        .field("PARAM_FREE", &GoalCode::PARAM_FREE)
        .field("move_flag", &GoalCode::move_flag)
        .field("move_direction", &GoalCode::move_direction);
}

void GoalCode::start() {
    collider_ = object().getComponent<engine::Collider>();
    body_ = object().getComponent<engine::Rigidbody>();
    move_flag = false;
    move_direction = 0;
    guarded([&] {
        if (PARAM_MOVE == 0) collider_->setMaterial(nullptr);
        // Comes second on purpose: a loose goal without a move order first loses its material and
        // then gets the slippery one. Clearing the kinematic flag hands its motion to physics.
        if (PARAM_FREE == 1) {
            collider_->setMaterial(pmSlip);
            body_->setKinematic(false);
        }
    });
}

void GoalCode::update() {
    Patrol::takeOrder(PARAM_MOVE, move_flag, move_direction);
    if (!move_flag) return;
    const glm::vec3 dir = Patrol::step(move_direction);
    guarded([&] { body_->movePosition(body_->position() + dir * PARAM_MOVE_SPEED * deltaTime()); });
    // Sets the return order only; the step back follows on the next frame.
    Patrol::turnAtBounds(transform().position().x, PARAM_MOVE, move_flag, move_direction);
}

void GoalCode::onCollisionEnter(engine::Collision& collision) {
    engine::Object& other = collision.gameObject();
    if (other.name() == "chara")
        if (CharaCode* chara = other.getComponent<CharaCode>()) chara->hitGoal();
}

}  // namespace game
