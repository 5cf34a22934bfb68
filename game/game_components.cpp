/*
 * Gathers the component registration of the engine and the game's subsystems into one call, and
 * runs the consent step for a launch.
 */
#include "game/game_components.h"

#include "game/consent/kivo_consent.h"

namespace game {

// These are defined in the subsystems' own sources, so a changed signature shows up only at link
// time. A new subsystem needs a declaration here and a call below.
void registerFlowComponents(engine::ComponentRegistry& registry);
void registerDrawingComponents(engine::ComponentRegistry& registry);
void registerActorsComponents(engine::ComponentRegistry& registry);
void registerStagesComponents(engine::ComponentRegistry& registry);
void registerServicesComponents(engine::ComponentRegistry& registry);
void registerConsentComponents(engine::ComponentRegistry& registry);
void registerHintsComponents(engine::ComponentRegistry& registry);

// Each game subsystem adds its behaviours in its own *_components.cpp.
void registerAllComponents(engine::ComponentRegistry& registry) {
    engine::registerEngineComponents(registry);
    registerFlowComponents(registry);
    registerDrawingComponents(registry);
    registerActorsComponents(registry);
    registerStagesComponents(registry);
    registerServicesComponents(registry);
    registerConsentComponents(registry);
    registerHintsComponents(registry);
}

void runLaunchSteps(engine::World& world) { KivoConsent::DoOptInOrOut(world); }

}  // namespace game
