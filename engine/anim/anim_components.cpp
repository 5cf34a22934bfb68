#include "engine/scene/registry.h"

namespace engine {

void registerAnimComponents(ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace engine
