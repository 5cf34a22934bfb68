/*
 * Takes the object named MaxCode out of the world, if there is one, before requesting the
 * configured scene or stage1.
 */
#include "game/services/start_route.h"

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace game {

void enterLaunchStageDirectly(engine::World& world) {
    if (engine::Object* ads = world.find("MaxCode")) ads->destroy();
    world.loadScene(world.application().setting("launch_scene", "stage1"));
}

}  // namespace game
