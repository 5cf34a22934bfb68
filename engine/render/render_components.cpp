#include "engine/scene/registry.h"

namespace engine {

void registerRenderComponents(ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace engine
