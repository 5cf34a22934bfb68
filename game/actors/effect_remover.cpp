/*
 * Schedules the destruction of its own whole object, not just of this component.
 */
#include "game/actors/effect_remover.h"

#include "engine/core/object.h"

namespace game {

void EffectRemover::start() { invoke("RemoveEffect", kLifetime, [this] { RemoveEffect(); }); }

void EffectRemover::RemoveEffect() { object().destroy(); }

}  // namespace game
