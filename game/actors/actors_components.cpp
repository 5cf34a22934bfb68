#include "engine/scene/registry.h"

namespace game {

void registerActorsComponents(engine::ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace game
