#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/physics/physics_material.h"
#include "engine/scene/registry.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace game {

/// The goal platform: reached when the player's character touches it. It may patrol the band
/// along x on a move order, or lie loose on a slippery material under physics.
class GoalCode : public engine::Behaviour {
public:
    engine::PhysicsMaterialRef pmSlip;
    int PARAM_MOVE = 0;
    float PARAM_MOVE_SPEED = 0.0f;
    int PARAM_FREE = 0;
    bool move_flag = false;
    int move_direction = 0;

    static void describe(engine::FieldSet<GoalCode>& f);

    void start() override;
    void update() override;
    void onCollisionEnter(engine::Collision& collision) override;

private:
    engine::Ref<engine::Collider> collider_;
    engine::Ref<engine::Rigidbody> body_;
};

}  // namespace game
