#pragma once
#include "engine/scene/registry.h"

namespace engine {
class World;
}

namespace game {

/// Adds every component of the engine and of the game to REGISTRY.
void registerAllComponents(engine::ComponentRegistry& registry);

/// The steps the application runs once per launch, before its entry scene loads (the store,
/// the settings and the services are in place).
void runLaunchSteps(engine::World& world);

}  // namespace game
