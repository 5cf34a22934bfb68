#pragma once
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/coroutine.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"
#include "game/consent/kivo_consent_define.h"

namespace engine {
class World;
}

namespace game {

class KivoConsentDialog;
class KivoConsentErrorDialog;
struct KivoConsentDialogEventArgs;
struct ResponseData;

/// The consent gate of the scene "KivoConsent": asks the publisher's service whether the player
/// must be asked, shows the dialog when so, stores and applies the answer, then loads
/// `LaunchSceneName`. Every failure of the service leads on without storing anything.
class KivoConsent : public engine::Behaviour {
public:
    enum class ProgressStatus : int { None = 0, CheckingNeedConsent = 1, DisplayedDialog = 2, End = 3 };
    /// The whole request, from connecting to the last byte, in seconds of real time.
    static constexpr double kTimeoutSeconds = 5.0;

    KivoDeveloperType DeveloperType = KivoDeveloperType::Type0;
    /// Empty: the setting "launch_scene", else "stage1".
    std::string LaunchSceneName;
    engine::Ref<KivoConsentDialog> _mConsentDialog;
    engine::Ref<KivoConsentErrorDialog> _mErrorDialog;
    ProgressStatus _mStatus = ProgressStatus::None;

    static void describe(engine::FieldSet<KivoConsent>& f);

    void awake() override;
    void start() override;

    void NextScene();
    void Request();
    void ShowDialog(const ResponseData& response);

    /// The start-up step, once per launch before the first scene: applies a choice stored in an
    /// earlier run to every outside service.
    static void DoOptInOrOut(engine::World& world);
    /// The address asked: the endpoint with "?nocache=" and the current milliseconds (0-999).
    static std::string requestAddress(const std::string& endpoint, int millis);

private:
    engine::Routine requestRoutine(std::string address, unsigned ticket);
    void handleResponse(const std::string& body);
    void onConsent(const KivoConsentDialogEventArgs& args);
    void onRetry();

    unsigned ticket_ = 0;  // only the latest request may answer
};

}  // namespace game
