#include "engine/scene/registry.h"

namespace game {

void registerServicesComponents(engine::ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace game
