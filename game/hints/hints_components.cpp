/*
 * Registers the two hint behaviours with the component registry under their own class names.
 */
#include "engine/scene/registry.h"
#include "game/hints/hint_code.h"
#include "game/hints/hint_ghost_code.h"

namespace game {

void registerHintsComponents(engine::ComponentRegistry& registry) {
    registry.add<HintCode>("HintCode");
    registry.add<HintGhostCode>("HintGhostCode");
}

}  // namespace game
