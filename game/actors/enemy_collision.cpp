/*
 * Turns a trigger entry into an attack request on the enemy's animator, whatever collider came in.
 */
#include "game/actors/enemy_collision.h"

#include "engine/anim/animator.h"

namespace game {

void EnemyCollision::describe(engine::FieldSet<EnemyCollision>& f) {
    f.field("_player", &EnemyCollision::_player).field("_enemy", &EnemyCollision::_enemy);
}

void EnemyCollision::onTriggerEnter(engine::Collider&) {
    engine::guarded([&] { _enemy->setTrigger("isAttack"); });
}

}  // namespace game
