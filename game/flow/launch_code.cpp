/*
 * Starts the scene load on the first update and ignores later ones.
 */
#include "game/flow/launch_code.h"

#include "engine/core/world.h"

namespace game {

void LaunchCode::update() {
    if (launched_) return;
    launched_ = true;
    world().loadScene(world().application().setting("launch_scene", launchScene));
}

}  // namespace game
