/*
 * Registers the consent behaviours under fixed names, the strings by which scene content refers to
 * them. A class can be renamed without touching its string, but a changed string no longer matches
 * scenes that use it.
 */
#include "engine/scene/registry.h"
#include "game/consent/adjust_resolution_rect.h"
#include "game/consent/kivo_consent.h"
#include "game/consent/kivo_consent_dialog.h"
#include "game/consent/kivo_deeplink.h"
#include "game/consent/kivo_opt_out.h"

namespace game {

void registerConsentComponents(engine::ComponentRegistry& registry) {
    registry.add<KivoConsent>("KivoConsent");
    registry.add<KivoConsentDialog>("KivoConsentDialog");
    registry.add<KivoConsentErrorDialog>("KivoConsentErrorDialog");
    registry.add<KivoOptOutButton>("KivoOptOutButton");
    registry.add<KivoDeeplink>("KivoDeeplink");
    registry.add<AdjustResolutionRect>("AdjustResolutionRect");
}

}  // namespace game
