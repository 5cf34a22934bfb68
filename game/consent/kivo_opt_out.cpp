/*
 * Keeps the opt-out choice in the store and passes it on to five services. SetNeedOptOut writes
 * the choice and then runs DoOptOut or DoOptIn, while DoOptInOrOut runs the same passes from what
 * is already stored. Both passes visit the services in the same order and write a log line before
 * each one. The settings toggle holds no copy of the choice: it reads the store to draw itself and
 * goes through SetNeedOptOut when clicked.
 */
#include "game/consent/kivo_opt_out.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "sdk/services.h"

namespace game {

namespace {

void logLine(engine::World& world, const char* line) { world.log().line(line); }

}  // namespace

// Only a stored 1 counts as opted out. A missing store, a missing key or another number reads as
// opted in, and hasStore is tested first so that store() is not called without one.
bool KivoOptOut::NeedOptOut(engine::World& world) {
    return world.hasStore() && world.store().getInt("kivo_optout", 0) == 1;
}

// The choice is committed before any service is called, so a failure in a switch comes after the
// write. Without a store the services are still switched, but nothing is kept for a later read.
void KivoOptOut::SetNeedOptOut(engine::World& world, bool flg) {
    if (world.hasStore()) {
        world.store().setInt("kivo_optout", flg ? 1 : 0);
        world.store().commit();
    }
    if (flg) DoOptOut(world);
    else DoOptIn(world);
}

// Writes nothing to the store, so it can be repeated, for instance to reach a service that was not
// ready during an earlier pass.
void KivoOptOut::DoOptInOrOut(engine::World& world) {
    if (NeedOptOut(world)) DoOptOut(world);
    else DoOptIn(world);
}

void KivoOptOut::DoOptOut(engine::World& world) {
    logLine(world, "### KivoOptOut : DoOptOut");
    MaxOptOut(world);
    TenjinOptOut(world);
    GameAnalyticsOptOut(world);
    FacebookOptOut(world);
    EngineAnalyticsOptOut(world);
    logLine(world, "### KivoOptOut : Done OptOut");
}

void KivoOptOut::DoOptIn(engine::World& world) {
    logLine(world, "### KivoOptOut : DoOptIn");
    MaxOptIn(world);
    TenjinOptIn(world);
    GameAnalyticsOptIn(world);
    FacebookOptIn(world);
    EngineAnalyticsOptIn(world);
    logLine(world, "### KivoOptOut : Done OptIn");
}

void KivoOptOut::MaxOptOut(engine::World& world) {
    logLine(world, "### KivoOptOut : MaxOptOut");
    // The two flags run in opposite senses, so they have to change together: opting out sets
    // do-not-sell and withdraws consent.
    auto& ads = world.system<sdk::AdMediation>();
    ads.setDoNotSell(true);
    ads.setHasUserConsent(false);
}

void KivoOptOut::MaxOptIn(engine::World& world) {
    logLine(world, "### KivoOptOut : MaxOptIn");
    auto& ads = world.system<sdk::AdMediation>();
    ads.setDoNotSell(false);
    ads.setHasUserConsent(true);
}

void KivoOptOut::TenjinOptOut(engine::World& world) {
    logLine(world, "### KivoOptOut : TenjinOptOut");
    // The instance is looked up by the configured key, and TenjinOptIn must use the same setting
    // to address the same one.
    world.system<sdk::Attribution>().instance(world.application().setting("attribution.api_key")).optOut();
}

void KivoOptOut::TenjinOptIn(engine::World& world) {
    logLine(world, "### KivoOptOut : TenjinOptIn");
    world.system<sdk::Attribution>().instance(world.application().setting("attribution.api_key")).optIn();
}

void KivoOptOut::GameAnalyticsOptOut(engine::World& world) {
    logLine(world, "### KivoOptOut : GameAnalyticsOptOut");
    world.system<sdk::GameAnalytics>().setEventSubmissionEnabled(false);
}

void KivoOptOut::GameAnalyticsOptIn(engine::World& world) {
    logLine(world, "### KivoOptOut : GameAnalyticeOptIn");
    world.system<sdk::GameAnalytics>().setEventSubmissionEnabled(true);
}

void KivoOptOut::FacebookOptOut(engine::World& world) {
    logLine(world, "### KivoOptOut : FacebookOptOut");
    auto& social = world.system<sdk::Social>();
    // Before initialisation the call ends here, although its log line is already written. Nothing
    // is queued, so the choice has to be applied again once the service is ready.
    if (!social.isInitialized()) return;
    social.setDataProcessingOptions({});
    social.setAutoLogAppEventsEnabled(false);
}

void KivoOptOut::FacebookOptIn(engine::World& world) {
    logLine(world, "### KivoOptOut : FacebookOptIn");
    auto& social = world.system<sdk::Social>();
    if (!social.isInitialized()) return;
    social.setDataProcessingOptions({"LDU"}, 1, 1000);
    social.setAutoLogAppEventsEnabled(true);
}

void KivoOptOut::EngineAnalyticsOptOut(engine::World& world) {
    logLine(world, "### KivoOptOut : EngineAnalyticsOptOut");
    auto& analytics = world.system<sdk::Analytics>();
    analytics.setEnabled(false);
    analytics.setDeviceStatisticsEnabled(false);
    // This flag is a restriction, so it takes the opposite value to the enabling flags around it.
    analytics.setLimitTracking(true);
    analytics.setInitializeOnStartup(false);
}

void KivoOptOut::EngineAnalyticsOptIn(engine::World& world) {
    logLine(world, "### KivoOptOut : EngineAnalyticsOptIn");
    auto& analytics = world.system<sdk::Analytics>();
    analytics.setEnabled(true);
    analytics.setDeviceStatisticsEnabled(true);
    analytics.setLimitTracking(false);
    analytics.setInitializeOnStartup(true);
}

// ---- toggle ----------------------------------------------------------------------------------

void KivoOptOutButton::describe(engine::FieldSet<KivoOptOutButton>& f) {
    f.field("_mBtnOnObject", &KivoOptOutButton::_mBtnOnObject).field("_mBtnOffObject", &KivoOptOutButton::_mBtnOffObject);
}

// The click handler is bound before start runs, because start may deactivate the object. Running
// start again later does no harm: it only reads the store and sets which objects are active.
void KivoOptOutButton::awake() {
    world().system<engine::UiSystem>().actions().bindMethod(*this, "KivoOptOutButton", "OnClick", &KivoOptOutButton::OnClick);
    // Shown with the settings panel, the toggle is drawn in that very frame: settle its face now
    // rather than show the default one until its first frame.
    start();
}

// "kivoisconsent" is a separate key from the opt-out choice. Unless it is 1 the whole object is
// deactivated, not just its two faces.
void KivoOptOutButton::start() {
    if (world().hasStore() && world().store().getInt("kivoisconsent", 0) == 1) DrawToggle();
    else object().setActive(false);
}

void KivoOptOutButton::DrawToggle() {
    const bool out = KivoOptOut::NeedOptOut(world());
    // Exactly one face should show: opted out gives On hidden and Off shown. Each has its own
    // guard so that trouble with one does not keep the other from being set.
    engine::guarded([&] { _mBtnOnObject->setActive(!out); });
    engine::guarded([&] { _mBtnOffObject->setActive(out); });
}

void KivoOptOutButton::OnClick() {
    KivoOptOut::SetNeedOptOut(world(), !KivoOptOut::NeedOptOut(world()));
    DrawToggle();
}

}  // namespace game
