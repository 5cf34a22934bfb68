#include "engine/scene/registry.h"

namespace engine {

void registerPhysicsComponents(ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace engine
