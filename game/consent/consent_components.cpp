#include "engine/scene/registry.h"

namespace game {

void registerConsentComponents(engine::ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace game
