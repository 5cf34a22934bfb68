/*
 * Decides whether the player has to answer the consent dialog before the next scene loads. `start`
 * goes straight on when the store says the question is settled; otherwise `Request` starts a
 * routine that waits for the service, and `handleResponse` either moves on or shows the dialog,
 * whose event leads to `onConsent`. Each way out of the gate goes through `NextScene`. The static
 * `DoOptInOrOut` stands apart: it needs no instance and works from stored values alone.
 */
#include "game/consent/kivo_consent.h"

#include <chrono>
#include <memory>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/net/http_client.h"
#include "engine/store/key_value_store.h"
#include "game/consent/kivo_consent_dialog.h"
#include "game/consent/kivo_opt_out.h"
#include "game/consent/response_data.h"

namespace game {

void KivoConsent::describe(engine::FieldSet<KivoConsent>& f) {
    f.field("DeveloperType", &KivoConsent::DeveloperType, KivoDeveloperType::Type1).field("LaunchSceneName", &KivoConsent::LaunchSceneName);
}

void KivoConsent::DoOptInOrOut(engine::World& world) {
    world.log().line("### KivoConsent DoOptInOrOut (start-up)");
    // A 1 here means the question was answered, not that the player agreed: `onConsent` stores it
    // for a refusal too and keeps the refusal itself in the opt-out flag.
    const bool settled = world.hasStore() && world.store().getInt("kivoisconsent", 0) == 1;
    if (settled) {
        world.log().line("### KivoConsent 起動時 DoOptInOrOut");
        KivoOptOut::DoOptInOrOut(world);
        return;
    }
    world.log().line("### KivoConsent 同意前なので処理なし");
    if (KivoOptOut::NeedOptOut(world)) {
        world.log().line(
            "ただし、設定画面からオプトアウトしてる可能性もあるので、オプトアウト状態だったらオプトアウトだけさせる");
        KivoOptOut::DoOptOut(world);
    }
}

std::string KivoConsent::requestAddress(const std::string& endpoint, int millis) {
    // The endpoint must not carry a query of its own, since the "?" is added unconditionally. The
    // number is not padded: 7 gives "?nocache=7".
    return endpoint + "?nocache=" + std::to_string(millis);
}

void KivoConsent::awake() {
    // Left empty in the scene, the next scene is the one the settings name (tests and tools
    // lead elsewhere through "launch_scene").
    if (LaunchSceneName.empty()) LaunchSceneName = world().application().setting("launch_scene", "stage1");
    // The name has to be settled by now, because both this preparation and `NextScene` use it.
    world().prepareSceneAhead(LaunchSceneName);
    _mConsentDialog = object().getComponentInChildren<KivoConsentDialog>();
    _mErrorDialog = object().getComponentInChildren<KivoConsentErrorDialog>();
    // Either dialog may be absent from the scene; its event is then not subscribed.
    if (KivoConsentDialog* d = _mConsentDialog.get())
        d->OnConsent.subscribe(*this, [this](const KivoConsentDialogEventArgs& a) { onConsent(a); });
    if (KivoConsentErrorDialog* e = _mErrorDialog.get()) e->OnRetry.subscribe(*this, [this](const bool&) { onRetry(); });
}

void KivoConsent::start() {
    if (world().hasStore() && world().store().getInt("kivoisconsent", 0) == 1) NextScene();
    else Request();
}

void KivoConsent::NextScene() {
    _mStatus = ProgressStatus::End;
    world().loadScene(LaunchSceneName);
}

void KivoConsent::Request() {
    _mStatus = ProgressStatus::CheckingNeedConsent;
    const std::string endpoint = KivoConsentDefine::of(world().application(), DeveloperType).endpoint;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The remainder is taken before narrowing to int, which could not hold the full count:
    // 1700000000123 becomes 123.
    const int millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
    // An empty endpoint stays an empty address, because adding the query would hide that it is
    // unset. The ticket is raised first, so a routine still waiting from an earlier request holds
    // an older number.
    startRoutine(requestRoutine(endpoint.empty() ? std::string() : requestAddress(endpoint, millis), ++ticket_));
}

engine::Routine KivoConsent::requestRoutine(std::string address, unsigned ticket) {
    // A missing endpoint or client becomes a failed request, so it takes the same path as a
    // network error. The shared pointer keeps the request alive while the routine is suspended.
    std::shared_ptr<engine::net::HttpRequest> request;
    if (address.empty()) request = engine::net::failedRequest("no consent endpoint is set");
    else if (!world().application().http) request = engine::net::failedRequest("no network client");
    else {
        log("### KivoConsent Request : " + address);
        request = world().application().http->get(address, kTimeoutSeconds);
    }
    co_await engine::waitFor(*request);
    if (ticket != ticket_) co_return;  // a retry has asked again since
    const engine::net::HttpResponse& r = request->response();
    if (!r.ok) {
        log("### KivoConsent Request failed : " + r.error);
        NextScene();
        co_return;
    }
    handleResponse(r.body);
}

void KivoConsent::handleResponse(const std::string& body) {
    ResponseData response;
    std::string error;
    if (!ResponseData::Parse(body, response, error)) {
        log("### KivoConsent unreadable answer : " + error);
        NextScene();
        return;
    }
    if (!response.NeedConsent()) {
        log("### KivoConsent 同意不要");
        NextScene();
        return;
    }
    // With this setting the answer counts as agreement without a dialog: the question is stored as
    // settled and the opt-out is cleared.
    if (world().application().setting("consent.in_editor") == "true") {
        world().store().setInt("kivoisconsent", 1);
        world().store().commit();
        KivoOptOut::SetNeedOptOut(world(), false);
        NextScene();
        return;
    }
    if (!_mConsentDialog) {
        log("### KivoConsent the scene has no consent dialog");
        NextScene();
        return;
    }
    ShowDialog(response);
}

void KivoConsent::ShowDialog(const ResponseData& response) {
    _mStatus = ProgressStatus::DisplayedDialog;
    // `handleResponse` has checked that the dialog exists; any other caller must make sure of it
    // too. The texts are filled in before the dialog is shown.
    KivoConsentDialog& dialog = *_mConsentDialog.must();
    dialog.Setup(DeveloperType, response.message);
    dialog.Show();
}

void KivoConsent::onConsent(const KivoConsentDialogEventArgs& args) {
    world().store().setInt("kivoisconsent", 1);
    world().store().commit();
    // The opt-out flag is the inverse of the answer: a refusal stores true. Both values are set
    // before the scene changes.
    KivoOptOut::SetNeedOptOut(world(), !args.IsConsent);
    NextScene();
}

void KivoConsent::onRetry() {
    // Hiding is guarded on its own, so the new request goes out even if the error dialog cannot be
    // hidden.
    engine::guarded([&] { _mErrorDialog->Hide(); });
    Request();
}

}  // namespace game
