/*
 * Enters the flow component classes in the registry under strings spelled like the classes;
 * renaming a class does not change its string, which is separate.
 */
#include "engine/scene/registry.h"
#include "game/flow/fix_aspect_for_2d_camera.h"
#include "game/flow/ios_review.h"
#include "game/flow/game_code.h"
#include "game/flow/main_code.h"

namespace game {

void registerFlowComponents(engine::ComponentRegistry& registry) {
    registry.add<MainCode>("MainCode");
    registry.add<DontDestroyCode>("DontDestroyCode");
    registry.add<FixAspectFor2DCamera>("FixAspectFor2DCamera");
    registry.add<iOSReview>("iOSReview");
    registry.add<GameCode>("GameCode");
}

}  // namespace game
