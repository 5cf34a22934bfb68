/*
 * Makes the two animation components known to the registry under their class names.
 */
#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/scene/registry.h"

namespace engine {

void registerAnimComponents(ComponentRegistry& registry) {
    registry.add<Animator>("Animator");
    registry.add<ClipPlayer>("ClipPlayer");
}

}  // namespace engine
