#include "engine/scene/registry.h"

namespace engine {

void registerFxComponents(ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace engine
