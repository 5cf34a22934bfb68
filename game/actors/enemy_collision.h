#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace engine {
class Animator;
}

namespace game {

/// An attack range: anything entering the trigger sets "isAttack" on the enemy's animator.
class EnemyCollision : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> _player;
    engine::Ref<engine::Animator> _enemy;

    static void describe(engine::FieldSet<EnemyCollision>& f);
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
