#include "engine/scene/registry.h"

namespace game {

void registerStagesComponents(engine::ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace game
