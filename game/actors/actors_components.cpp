/*
 * Ties the actor component types to the names the registry knows them by. The names are plain
 * strings, independent of the C++ class names, so renaming a class leaves its registered name as
 * it was.
 */
#include "engine/scene/registry.h"
#include "game/actors/anim_event.h"
#include "game/actors/bat_code.h"
#include "game/actors/bear_code.h"
#include "game/actors/block_code.h"
#include "game/actors/bomb_code.h"
#include "game/actors/bridge_code.h"
#include "game/actors/chara_code.h"
#include "game/actors/effect_remover.h"
#include "game/actors/enemy_collision.h"
#include "game/actors/goal_code.h"
#include "game/actors/trap_code.h"
#include "game/actors/treasure_code.h"
#include "game/actors/trigger_code.h"

namespace game {

void registerActorsComponents(engine::ComponentRegistry& registry) {
    registry.add<CharaCode>("CharaCode");
    registry.add<BatCode>("BatCode");
    registry.add<BearCode>("BearCode");
    registry.add<AnimEvent>("AnimEvent");
    registry.add<BombCode>("BombCode");
    registry.add<GoalCode>("GoalCode");
    registry.add<TrapCode>("TrapCode");
    registry.add<TreasureCode>("TreasureCode");
    registry.add<EffectRemover>("EffectRemover");
    // Starts in lower case, unlike its class; content that names this component must match the
    // string, not the type.
    registry.add<EnemyCollision>("enemyCollision");
    registry.add<BlockCode>("BlockCode");
    registry.add<BridgeCode>("BridgeCode");
    registry.add<TriggerCode>("TriggerCode");
}

}  // namespace game
