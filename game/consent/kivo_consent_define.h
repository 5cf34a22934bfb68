#pragma once
#include <string>

namespace engine {
struct Application;
}

namespace game {

/// Which of the two developer identities a consent gate speaks for.
enum class KivoDeveloperType : int { Type0 = 0, Type1 = 1 };

/// One developer identity: where its consent service answers, its name for the dialog's texts and
/// its two pages. Read from the settings "consent.developers.N.endpoint", ".name",
/// ".privacy_policy_url" and ".terms_of_use_url", N being the developer type.
struct KivoConsentDefine {
    std::string endpoint;
    std::string name;
    std::string privacyPolicyUrl;
    std::string termsOfUseUrl;

    /// The identity of TYPE from the application's settings (empty fields where unset).
    static KivoConsentDefine of(const engine::Application& app, KivoDeveloperType type);
};

}  // namespace game
