#include "engine/scene/registry.h"

namespace engine {

void registerUiComponents(ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace engine
