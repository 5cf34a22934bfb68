#include "game/actors/goal_code.h"

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "game/actors/chara_code.h"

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
        if (PARAM_FREE == 1) {
            collider_->setMaterial(pmSlip);
            body_->setKinematic(false);
        }
    });
}

void GoalCode::update() {
    if (PARAM_MOVE == 1 || PARAM_MOVE == 2) {
        move_flag = true;
        move_direction = PARAM_MOVE;
        PARAM_MOVE = 0;
    }
    if (!move_flag) return;
    glm::vec3 dir(0.0f);
    if (move_direction == 1) dir.x = -1.0f;
    else if (move_direction == 2) dir.x = 1.0f;
    guarded([&] { body_->movePosition(body_->position() + dir * PARAM_MOVE_SPEED * deltaTime()); });
    const float x = transform().position().x;
    if (x < -kBandEdge) {
        move_flag = false;
        PARAM_MOVE = 2;
        move_direction = 0;
    }
    if (x > kBandEdge) {
        move_flag = false;
        PARAM_MOVE = 1;
        move_direction = 0;
    }
}

void GoalCode::onCollisionEnter(engine::Collision& collision) {
    engine::Object& other = collision.gameObject();
    if (other.name() == "chara")
        if (CharaCode* chara = other.getComponent<CharaCode>()) chara->hitGoal();
}

}  // namespace game
