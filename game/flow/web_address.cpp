/*
 * Checks the address before the platform's opener gets it; a missing opener gives Failed, not
 * Refused.
 */
#include "game/flow/web_address.h"

#include "engine/core/web_address.h"
#include "engine/core/world.h"

namespace game {

OpenResult openWebAddress(engine::World& world, const std::string& url) {
    if (!engine::isWebAddress(url)) return OpenResult::Refused;
    const auto& open = world.application().openUrl;
    return open && open(url) ? OpenResult::Opened : OpenResult::Failed;
}

}  // namespace game
