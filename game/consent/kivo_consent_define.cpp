/*
 * Collects one developer identity from the settings, with the enum's number as part of each key:
 * `Type1` reads "consent.developers.1.endpoint" and its siblings. Renumbering the enum would
 * therefore change which settings are read.
 */
#include "game/consent/kivo_consent_define.h"

#include "engine/core/application.h"

namespace game {

KivoConsentDefine KivoConsentDefine::of(const engine::Application& app, KivoDeveloperType type) {
    const std::string base = "consent.developers." + std::to_string(static_cast<int>(type)) + ".";
    KivoConsentDefine d;
    d.endpoint = app.setting(base + "endpoint");
    d.name = app.setting(base + "name");
    d.privacyPolicyUrl = app.setting(base + "privacy_policy_url");
    d.termsOfUseUrl = app.setting(base + "terms_of_use_url");
    return d;
}

}  // namespace game
