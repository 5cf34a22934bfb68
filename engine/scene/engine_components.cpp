#include "engine/scene/registry.h"

namespace engine {

void registerPhysicsComponents(ComponentRegistry& registry);
void registerRenderComponents(ComponentRegistry& registry);
void registerUiComponents(ComponentRegistry& registry);
void registerAnimComponents(ComponentRegistry& registry);
void registerFxComponents(ComponentRegistry& registry);

// Each engine subsystem adds its content-visible components in its own *_components.cpp.
void registerEngineComponents(ComponentRegistry& registry) {
    registerPhysicsComponents(registry);
    registerRenderComponents(registry);
    registerUiComponents(registry);
    registerAnimComponents(registry);
    registerFxComponents(registry);
}

}  // namespace engine
