#include "engine/scene/registry.h"

namespace engine {

// Each engine subsystem adds its content-visible components here, one line per subsystem.
void registerEngineComponents(ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace engine
