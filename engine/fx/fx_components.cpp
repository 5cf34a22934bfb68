/*
 * Registers the particle and feedback components with the component registry, each under its own
 * type name.
 */
#include "engine/fx/feedback_sequence.h"
#include "engine/fx/particle_effect.h"
#include "engine/scene/registry.h"

namespace engine {

void registerFxComponents(ComponentRegistry& registry) {
    registry.add<ParticleEffect>("ParticleEffect");
    registry.add<FeedbackSequence>("FeedbackSequence");
}

}  // namespace engine
