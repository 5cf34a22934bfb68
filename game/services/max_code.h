#pragma once
#include <string>

#include "engine/core/behaviour.h"
#include "engine/scene/registry.h"

namespace sdk {
class AdMediation;
struct AdReward;
struct AdSdkConfiguration;
}  // namespace sdk

namespace game {

/// The ad controller: starts the ad service on its first frame, prepares the banner,
/// interstitial, rewarded and MREC formats once the service has started, then leads on to the
/// consent scene. It keeps both full-screen formats loaded (a load failure retries 3 s later,
/// a display failure or a close reloads at once) and offers the show-and-wait operations, which
/// the scenes' controls invoke as "MaxCode.<operation>"; no other class of the game calls it.
class MaxCode : public engine::Behaviour {
public:
    static constexpr const char* kPlaceholderId = "xxxxxxxxxxxxxxxx";
    static constexpr const char* kConsentScene = "KivoConsent";
    static constexpr float kLoadRetrySeconds = 3.0f;

    std::string bannerAdUnitId = kPlaceholderId;
    std::string interstitialAdUnitId = kPlaceholderId;
    std::string rewardedAdUnitId = kPlaceholderId;
    std::string mrecAdUnitId = kPlaceholderId;
    bool reward_dismissed = false;
    bool interstitial_dismissed = false;

    static void describe(engine::FieldSet<MaxCode>& f);

    void awake() override;
    void start() override;

    void banner_show();
    void banner_hide();
    bool interstitial_check();
    void interstitial_show();
    void setInterStitialDismissed(bool flag) { interstitial_dismissed = flag; }
    bool checkInterStitialDismissed() const { return interstitial_dismissed; }
    bool reward_check();
    void reward_show();
    void setRewardDismissed(bool flag) { reward_dismissed = flag; }
    bool checkRewardDismissed() const { return reward_dismissed; }
    void showDebugger();

    void initThisSDK();
    void InitializeBannerAds();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void InitializeMRecAds();
    void LoadInterstitial();
    void LoadRewardedAd();
    void mrec_change_center();
    void mrec_change_bottom();
    void mrec_show();
    void mrec_hide();
    void SdkInitializedEvent(const sdk::AdSdkConfiguration& sdkConfiguration);

    void OnInterstitialLoadedEvent(const std::string& adUnitId);
    void OnInterstitialFailedEvent(const std::string& adUnitId, int errorCode);
    void InterstitialFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
    void OnInterstitialDismissedEvent(const std::string& adUnitId);
    void OnRewardedAdLoadedEvent(const std::string& adUnitId);
    void OnRewardedAdFailedEvent(const std::string& adUnitId, int errorCode);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId);
    void OnRewardedAdClickedEvent(const std::string& adUnitId);
    void OnRewardedAdDismissedEvent(const std::string& adUnitId);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const sdk::AdReward& reward);

private:
    sdk::AdMediation& ads() const;
};

}  // namespace game
