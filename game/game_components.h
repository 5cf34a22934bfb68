#pragma once
#include "engine/scene/registry.h"

namespace game {

/// Adds every component of the engine and of the game to REGISTRY.
void registerAllComponents(engine::ComponentRegistry& registry);

}  // namespace game
