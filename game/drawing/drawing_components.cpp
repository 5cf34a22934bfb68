#include "engine/scene/registry.h"

namespace game {

void registerDrawingComponents(engine::ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace game
