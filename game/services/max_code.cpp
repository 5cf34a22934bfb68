/*
 * Runs the ad service from one object: start hooks the service's initialized event, and that event
 * prepares the four formats and then loads the consent scene. From there the service's callbacks
 * keep the interstitial and the rewarded ad loaded, as a failed load, a failed display or a close
 * each ask for the next one. The two full-screen show operations check readiness, clear a
 * dismissed flag and show; the hidden callback sets that flag again, so a caller can poll it to
 * learn of the close.
 */
#include "game/services/max_code.h"

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"
#include "sdk/ad_mediation.h"

namespace game {

void MaxCode::describe(engine::FieldSet<MaxCode>& f) {
    f.field("bannerAdUnitId", &MaxCode::bannerAdUnitId)
        .field("interstitialAdUnitId", &MaxCode::interstitialAdUnitId)
        .field("rewardedAdUnitId", &MaxCode::rewardedAdUnitId)
        .field("mrecAdUnitId", &MaxCode::mrecAdUnitId)
        .field("reward_dismissed", &MaxCode::reward_dismissed)
        .field("interstitial_dismissed", &MaxCode::interstitial_dismissed);
}

sdk::AdMediation& MaxCode::ads() const { return world().system<sdk::AdMediation>(); }

void MaxCode::awake() {
    // The public operations, for the controls that scenes bind to them.
    engine::UiActions& actions = world().system<engine::UiSystem>().actions();
    struct Operation {
        const char* name;
        // Only operations without parameters or a result fit this pointer type, which leaves out
        // the two bool checks and the flag setters.
        void (MaxCode::*fn)();
    };
    static constexpr Operation kOperations[] = {
        {"banner_show", &MaxCode::banner_show},         {"banner_hide", &MaxCode::banner_hide},
        {"interstitial_show", &MaxCode::interstitial_show}, {"reward_show", &MaxCode::reward_show},
        {"mrec_show", &MaxCode::mrec_show},             {"mrec_hide", &MaxCode::mrec_hide},
        {"mrec_change_center", &MaxCode::mrec_change_center},
        {"mrec_change_bottom", &MaxCode::mrec_change_bottom},
        {"showDebugger", &MaxCode::showDebugger},
    };
    // The row "banner_show", for one, becomes the action "MaxCode.banner_show".
    for (const Operation& op : kOperations) actions.bindMethod(*this, "MaxCode", op.name, op.fn);
}

void MaxCode::start() {
    // Both flags are content fields, so a scene could bring them in as true; the run starts with
    // no close reported.
    reward_dismissed = false;
    interstitial_dismissed = false;
    sdk::AdMediation& service = ads();
    // This handler only logs; the one subscribed further down does the preparing.
    service.onSdkInitialized.subscribe(*this, [this](const sdk::AdSdkConfiguration& c) { SdkInitializedEvent(c); });
    // The key has to be in place before the service is initialized.
    service.setSdkKey(world().application().setting("ads.sdk_key"));
    service.initializeSdk();
    // No ad unit is created or loaded before the service reports that it has started. The scene
    // change comes last, after the loads have been asked for.
    service.onSdkInitialized.subscribe(*this, [this](const sdk::AdSdkConfiguration&) {
        initThisSDK();
        world().loadScene(kConsentScene);
    });
}

void MaxCode::SdkInitializedEvent(const sdk::AdSdkConfiguration&) { log("###:Max:SdkInitializedEvent"); }

// ---- preparing the formats ---------------------------------------------------------------------

void MaxCode::initThisSDK() {
    log("###:Max:initThisSDK");
    // The banner and the MREC are only created here and wait for their show calls; the
    // interstitial and the rewarded ad begin loading at once.
    InitializeBannerAds();
    InitializeInterstitialAds();
    InitializeRewardedAds();
    InitializeMRecAds();
}

void MaxCode::InitializeBannerAds() {
    log("###:Max:InitializeBannerAds");
    ads().createBanner(bannerAdUnitId, sdk::AdViewPosition::BottomCenter);
    ads().setBannerBackgroundColor(bannerAdUnitId, sdk::AdColor{0.0f, 0.0f, 0.0f, 1.0f});
}

void MaxCode::InitializeInterstitialAds() {
    log("###:Max:InitializeInterstitialAds");
    // The callbacks are subscribed before the first load is asked for, so its result finds them in
    // place, even a quick failure that needs the retry.
    auto& e = ads().interstitialEvents;
    e.onLoaded.subscribe(*this, [this](const std::string& id) { OnInterstitialLoadedEvent(id); });
    e.onLoadFailed.subscribe(*this, [this](const std::string& id, int code) { OnInterstitialFailedEvent(id, code); });
    e.onDisplayFailed.subscribe(*this,
                                [this](const std::string& id, int code) { InterstitialFailedToDisplayEvent(id, code); });
    e.onHidden.subscribe(*this, [this](const std::string& id) { OnInterstitialDismissedEvent(id); });
    LoadInterstitial();
}

void MaxCode::InitializeRewardedAds() {
    log("###:Max:InitializeRewardedAds");
    sdk::AdMediation& service = ads();
    auto& e = service.rewardedEvents;
    e.onLoaded.subscribe(*this, [this](const std::string& id) { OnRewardedAdLoadedEvent(id); });
    e.onLoadFailed.subscribe(*this, [this](const std::string& id, int code) { OnRewardedAdFailedEvent(id, code); });
    e.onDisplayFailed.subscribe(*this,
                                [this](const std::string& id, int code) { OnRewardedAdFailedToDisplayEvent(id, code); });
    e.onDisplayed.subscribe(*this, [this](const std::string& id) { OnRewardedAdDisplayedEvent(id); });
    e.onClicked.subscribe(*this, [this](const std::string& id) { OnRewardedAdClickedEvent(id); });
    e.onHidden.subscribe(*this, [this](const std::string& id) { OnRewardedAdDismissedEvent(id); });
    // The reward is announced by the service itself, not by the group of rewarded events above.
    service.onRewardedAdReceivedReward.subscribe(
        *this, [this](const std::string& id, const sdk::AdReward& r) { OnRewardedAdReceivedRewardEvent(id, r); });
    LoadRewardedAd();
}

void MaxCode::InitializeMRecAds() {
    log("###:Max:InitializeMRecAds");
    // Only the starting place; the mrec_change operations move this same view later.
    ads().createMRec(mrecAdUnitId, sdk::AdViewPosition::Centered);
}

// Serves the first load, the delayed retries and the reloads after a close or a failed display.
void MaxCode::LoadInterstitial() { ads().loadInterstitial(interstitialAdUnitId); }
void MaxCode::LoadRewardedAd() { ads().loadRewardedAd(rewardedAdUnitId); }

// ---- public operations -------------------------------------------------------------------------

void MaxCode::banner_show() {
    log("###:Max:banner_show");
    ads().showBanner(bannerAdUnitId);
}

void MaxCode::banner_hide() {
    log("###:Max:banner_hide");
    ads().hideBanner(bannerAdUnitId);
}

bool MaxCode::interstitial_check() {
    log("###:Max:interstitial_check");
    return ads().isInterstitialReady(interstitialAdUnitId);
}

void MaxCode::interstitial_show() {
    log("###:Max:interstitial_show");
    // With no ad loaded the call ends here and the dismissed flag keeps its old value, so waiting
    // on the flag makes sense only after interstitial_check has returned true.
    if (!ads().isInterstitialReady(interstitialAdUnitId)) return;
    // Cleared before the show, so that a close reported early is not wiped out afterwards.
    interstitial_dismissed = false;
    ads().showInterstitial(interstitialAdUnitId);
}

bool MaxCode::reward_check() {
    log("###:Max:reward_check");
    return ads().isRewardedAdReady(rewardedAdUnitId);
}

void MaxCode::reward_show() {
    log("###:Max:reward_show");
    // As with the interstitial, a call without a loaded ad changes nothing, and reward_dismissed
    // may still be true from an earlier close.
    if (!ads().isRewardedAdReady(rewardedAdUnitId)) return;
    reward_dismissed = false;
    ads().showRewardedAd(rewardedAdUnitId);
}

void MaxCode::showDebugger() { ads().showMediationDebugger(); }

void MaxCode::mrec_change_center() {
    log("###:Max:mrec_change_center");
    // Moves the view without showing or hiding it.
    ads().updateMRecPosition(mrecAdUnitId, sdk::AdViewPosition::Centered);
}

void MaxCode::mrec_change_bottom() {
    log("###:Max:mrec_change_bottom");
    ads().updateMRecPosition(mrecAdUnitId, sdk::AdViewPosition::BottomCenter);
}

void MaxCode::mrec_show() {
    log("###:Max:mrec_show");
    ads().showMRec(mrecAdUnitId);
}

void MaxCode::mrec_hide() {
    log("###:Max:mrec_hide");
    ads().hideMRec(mrecAdUnitId);
}

// ---- keeping the full-screen formats loaded ----------------------------------------------------

void MaxCode::OnInterstitialLoadedEvent(const std::string&) {}

void MaxCode::OnInterstitialFailedEvent(const std::string&, int) {
    // The pause keeps a load that fails at once from turning into a tight loop. It neither grows
    // nor gives up: a minute without a network means at most about 20 tries.
    invoke("LoadInterstitial", kLoadRetrySeconds, [this] { LoadInterstitial(); });
}

// Reloads without a pause; should that load fail too, the delayed retry takes over.
void MaxCode::InterstitialFailedToDisplayEvent(const std::string&, int) { LoadInterstitial(); }

void MaxCode::OnInterstitialDismissedEvent(const std::string& adUnitId) {
    log("###:Max:interstitial_dismissed_event:" + adUnitId);
    interstitial_dismissed = true;
    // A shown ad is used up, so the next one is asked for right at the close.
    LoadInterstitial();
}

void MaxCode::OnRewardedAdLoadedEvent(const std::string&) {}

void MaxCode::OnRewardedAdFailedEvent(const std::string&, int) {
    // The same fixed pause as for the interstitial, on a separate retry, so one format's failures
    // do not hold up the other.
    invoke("LoadRewardedAd", kLoadRetrySeconds, [this] { LoadRewardedAd(); });
}

void MaxCode::OnRewardedAdFailedToDisplayEvent(const std::string&, int) { LoadRewardedAd(); }
void MaxCode::OnRewardedAdDisplayedEvent(const std::string&) {}
void MaxCode::OnRewardedAdClickedEvent(const std::string&) {}

void MaxCode::OnRewardedAdDismissedEvent(const std::string& adUnitId) {
    log("###:Max:reward_dismissed_event:" + adUnitId);
    // Tells that the ad was closed, not that a reward was earned.
    reward_dismissed = true;
    LoadRewardedAd();
}

void MaxCode::OnRewardedAdReceivedRewardEvent(const std::string&, const sdk::AdReward&) {}

}  // namespace game
