#include "engine/scene/registry.h"
#include "game/flow/launch_code.h"
#include "game/flow/main_code.h"

namespace game {

void registerFlowComponents(engine::ComponentRegistry& registry) {
    registry.add<MainCode>("MainCode");
    registry.add<DontDestroyCode>("DontDestroyCode");
    registry.add<LaunchCode>("LaunchCode");
}

}  // namespace game
