#pragma once
// The ad-mediation service, as a local stand-in: it starts after a short delay, fills or fails
// loads by its settings, and shows its formats for real through the engine's overlay (a banner
// strip, a medium rectangle, a full-screen interstitial and a rewarded ad with a countdown),
// each marked as a test ad. Headless the same overlay objects exist without being drawn. A real
// binding would replace this class behind the same calls. Events arrive on the main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "sdk/service_event.h"
#include "sdk/stand_in.h"

namespace engine {
class Object;
}

namespace sdk {

/// Where a banner or an MREC sits on the screen.
enum class AdViewPosition { TopCenter, Centered, BottomCenter };

struct AdColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

/// What the service reports once it has started.
struct AdSdkConfiguration {
    bool testMode = true;
    /// The consent switches as they stood when it started.
    bool hasUserConsent = false;
    bool doNotSell = false;
};

/// Timings and failure rates of the stand-in, from the settings "ads.*" (see settings.json).
struct AdMediationSettings {
    float initSeconds = 0.6f;              ///< from initializeSdk to the "initialised" report
    float loadSeconds = 1.2f;              ///< latency of a full-screen load
    float fillRate = 1.0f;                 ///< share of loads that fill; 0 fails every load
    float displayFailureRate = 0.0f;       ///< share of shows that fail to display
    float interstitialCloseSeconds = 3.0f; ///< until an interstitial can be closed
    float rewardedSeconds = 5.0f;          ///< countdown of a rewarded ad until its reward
    std::uint32_t seed = 1;
};

/// One full-screen ad unit's state.
enum class FullscreenAdState { Idle, Loading, Ready, Showing };

class AdMediation : public StandIn {
public:
    static constexpr int kErrorNotInitialized = -1;
    static constexpr int kErrorNoFill = 204;
    static constexpr int kErrorAlreadyShowing = -23;
    static constexpr int kErrorNotReady = -24;
    static constexpr int kErrorDisplayFailed = -4205;
    static constexpr std::size_t kSdkKeyLength = 86;

    explicit AdMediation(engine::World& world);
    ~AdMediation() override;

    // --- start-up ---------------------------------------------------------------------------
    /// The account key; kept in memory only, never logged or recorded.
    void setSdkKey(const std::string& key);
    bool sdkKeySet() const { return !sdkKey_.empty(); }
    /// Starts initialisation; "initialised" is raised after `initSeconds`. A call while it starts
    /// does nothing more; a call once started raises "initialised" again on the next frame.
    void initializeSdk();
    bool isInitialized() const { return initialized_; }
    ServiceEvent<const AdSdkConfiguration&> onSdkInitialized;

    // --- banner and MREC ----------------------------------------------------------------------
    void createBanner(const std::string& adUnitId, AdViewPosition position);
    void setBannerBackgroundColor(const std::string& adUnitId, AdColor color);
    void showBanner(const std::string& adUnitId);
    void hideBanner(const std::string& adUnitId);
    void createMRec(const std::string& adUnitId, AdViewPosition position);
    void updateMRecPosition(const std::string& adUnitId, AdViewPosition position);
    void showMRec(const std::string& adUnitId);
    void hideMRec(const std::string& adUnitId);
    /// Whether a created banner or MREC of that id is shown, and where. The formats keep apart
    /// even under one ad unit id.
    bool bannerShown(const std::string& adUnitId) const { return viewShown(adUnitId, false); }
    bool mrecShown(const std::string& adUnitId) const { return viewShown(adUnitId, true); }
    AdViewPosition bannerPosition(const std::string& adUnitId) const { return viewPosition(adUnitId, false); }
    AdViewPosition mrecPosition(const std::string& adUnitId) const { return viewPosition(adUnitId, true); }

    // --- interstitial and rewarded ------------------------------------------------------------
    void loadInterstitial(const std::string& adUnitId);
    bool isInterstitialReady(const std::string& adUnitId) const;
    void showInterstitial(const std::string& adUnitId);
    void loadRewardedAd(const std::string& adUnitId);
    bool isRewardedAdReady(const std::string& adUnitId) const;
    void showRewardedAd(const std::string& adUnitId);

    /// The events of one full-screen format; the error code comes with the two failures.
    struct FullscreenEvents {
        ServiceEvent<const std::string&> onLoaded;
        ServiceEvent<const std::string&, int> onLoadFailed;
        ServiceEvent<const std::string&, int> onDisplayFailed;
        ServiceEvent<const std::string&> onDisplayed;
        ServiceEvent<const std::string&> onClicked;
        ServiceEvent<const std::string&> onHidden;
    };
    FullscreenEvents interstitialEvents;
    FullscreenEvents rewardedEvents;
    ServiceEvent<const std::string&, const AdReward&> onRewardedAdReceivedReward;

    FullscreenAdState interstitialState(const std::string& adUnitId) const { return state(adUnitId, false); }
    FullscreenAdState rewardedState(const std::string& adUnitId) const { return state(adUnitId, true); }
    /// The ad unit shown full screen now, or empty.
    const std::string& shownFullscreenAd() const { return shown_; }
    /// Seconds left of the shown rewarded ad's countdown (0 once earned or for an interstitial).
    float rewardSecondsLeft() const;
    /// Whether the shown ad's close button is there yet.
    bool canCloseShownAd() const;
    /// Closes the shown full-screen ad as its close button does; false when there is none or it
    /// cannot be closed yet.
    bool closeShownAd();
    /// Taps the shown full-screen ad's call to action.
    bool clickShownAd();

    // --- mediation debugger -------------------------------------------------------------------
    /// Opens a screen listing the service's state and every ad unit; its close button shuts it.
    void showMediationDebugger();
    bool mediationDebuggerShown() const;
    void closeMediationDebugger();

    // --- consent switches ---------------------------------------------------------------------
    void setDoNotSell(bool on);
    bool doNotSell() const { return doNotSell_; }
    void setHasUserConsent(bool on);
    bool hasUserConsent() const { return hasUserConsent_; }

    // --- settings -----------------------------------------------------------------------------
    const AdMediationSettings& settings() const { return settings_; }
    /// Replaces the timings and rates (tests make every load fail with a fill rate of 0).
    void setSettings(const AdMediationSettings& s);

    void lateUpdate(float dt) override;

private:
    class Overlay;
    struct AdView {
        std::string id;
        bool mrec = false;
        AdViewPosition position = AdViewPosition::BottomCenter;
        AdColor background;
        bool shown = false;
    };
    struct Fullscreen {
        std::string id;
        bool rewarded = false;
        FullscreenAdState state = FullscreenAdState::Idle;
        std::uint64_t loadTicket = 0;
    };
    // Formats are told apart by a prefix: one ad unit id may serve several.
    static std::string key(bool second, const std::string& adUnitId) { return (second ? "2:" : "1:") + adUnitId; }
    bool viewShown(const std::string& adUnitId, bool mrec) const;
    AdViewPosition viewPosition(const std::string& adUnitId, bool mrec) const;
    FullscreenAdState state(const std::string& adUnitId, bool rewarded) const;

    void load(const std::string& adUnitId, bool rewarded);
    void show(const std::string& adUnitId, bool rewarded);
    bool ready(const std::string& adUnitId, bool rewarded) const;
    FullscreenEvents& events(bool rewarded) { return rewarded ? rewardedEvents : interstitialEvents; }
    AdView* adView(const std::string& adUnitId, bool mrec, const char* call);
    AdView& makeView(const std::string& adUnitId, bool mrec, AdViewPosition position);
    Fullscreen& entry(const std::string& adUnitId, bool rewarded);
    void endShow();
    void recordStates();
    AdSdkConfiguration configuration() const;
    Overlay& overlay();

    AdMediationSettings settings_;
    std::string sdkKey_;
    bool initializing_ = false;
    bool initialized_ = false;
    bool doNotSell_ = false;
    bool hasUserConsent_ = false;
    std::map<std::string, AdView> views_;
    std::map<std::string, Fullscreen> fullscreen_;
    std::string shown_;
    bool shownRewarded_ = false;
    float shownSeconds_ = 0.0f;
    bool rewardGranted_ = false;
    std::uint64_t nextTicket_ = 0;
    std::unique_ptr<Overlay> overlay_;
};

const char* toString(AdViewPosition p);
const char* toString(FullscreenAdState s);

}  // namespace sdk
