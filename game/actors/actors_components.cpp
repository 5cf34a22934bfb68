#include "engine/scene/registry.h"
#include "game/actors/block_code.h"
#include "game/actors/bridge_code.h"
#include "game/actors/trigger_code.h"

namespace game {

void registerActorsComponents(engine::ComponentRegistry& registry) {
    registry.add<BlockCode>("BlockCode");
    registry.add<BridgeCode>("BridgeCode");
    registry.add<TriggerCode>("TriggerCode");
}

}  // namespace game
