/*
 * Enters the service behaviours into the component registry, each under a string equal to its
 * class name; the strings are independent of the classes, so renaming a class leaves its
 * registered name unchanged.
 */
#include "engine/scene/registry.h"
#include "game/services/kivo_consent_link.h"
#include "game/services/max_code.h"
#include "game/services/scene_event_codes.h"
#include "game/services/service_starters.h"

namespace game {

void registerServicesComponents(engine::ComponentRegistry& registry) {
    registry.add<MaxCode>("MaxCode");
    registry.add<GACode>("GACode");
    registry.add<FacebookCode>("FacebookCode");
    registry.add<TenjinCode>("TenjinCode");
    registry.add<KivoConsentLink>("KivoConsentLink");
    registry.add<OnStartCode>("OnStartCode");
    registry.add<DebugOnlyCode>("DebugOnlyCode");
}

}  // namespace game
