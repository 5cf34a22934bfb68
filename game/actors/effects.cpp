/*
 * Gathers the effects first and then plays them in turn; an object without effects is left alone.
 */
#include "game/actors/effects.h"

#include <vector>

#include "engine/core/object.h"
#include "engine/fx/particle_effect.h"

namespace game {

void playEffects(engine::Object& object) {
    std::vector<engine::ParticleEffect*> effects;
    object.getComponentsInChildren(effects);
    for (engine::ParticleEffect* e : effects) e->play();
}

}  // namespace game
