/*
 * Simulates an ad service with timers and seeded random draws in place of a network. Calls are
 * recorded first, then change the per-unit entries held in two maps, and the overlay draws the
 * result. A full-screen unit goes from idle through loading and ready to showing, then back to
 * idle, and one slot shared by both formats holds the ad on screen. Initialisation has to finish
 * before a load can succeed, and a load before a show. Outcomes reach listeners through deferred
 * callbacks, not from inside the call that caused them, while the per-frame update runs the
 * countdown and grants the reward.
 */
#include "sdk/ad_mediation.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/core/world.h"
#include "sdk/ad_overlay.h"

namespace sdk {

namespace {

// The cast matters because isalnum is undefined for a negative char, which a non-ASCII byte can
// be.
bool keyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

// Keeps a share within 0 to 1, so a setting of 1.5 counts as 1 and -0.2 as 0.
float rate(float v) { return std::clamp(v, 0.0f, 1.0f); }
// A negative delay becomes 0.
float seconds(float v) { return std::max(0.0f, v); }

const char* formatName(bool rewarded) { return rewarded ? "rewarded" : "interstitial"; }

}  // namespace

// These words go into the call records, the recorded states and the debugger text, so a new
// wording changes all three.
const char* toString(AdViewPosition p) {
    switch (p) {
        case AdViewPosition::TopCenter: return "top center";
        case AdViewPosition::Centered: return "centered";
        default: return "bottom center";
    }
}

const char* toString(FullscreenAdState s) {
    switch (s) {
        case FullscreenAdState::Loading: return "loading";
        case FullscreenAdState::Ready: return "ready";
        case FullscreenAdState::Showing: return "showing";
        default: return "idle";
    }
}

// The struct's defaults are passed along as the fallback for each setting. Going through
// setSettings gives configured values the same clamping as later changes, and the four flags are
// recorded at once so they can be read before any call is made.
AdMediation::AdMediation(engine::World& world) : StandIn(world, "ads", "ad_mediation") {
    AdMediationSettings s;
    s.initSeconds = floatSetting("ads.init_seconds", s.initSeconds);
    s.loadSeconds = floatSetting("ads.load_seconds", s.loadSeconds);
    s.fillRate = floatSetting("ads.fill_rate", s.fillRate);
    s.displayFailureRate = floatSetting("ads.display_failure_rate", s.displayFailureRate);
    s.interstitialCloseSeconds = floatSetting("ads.interstitial_close_seconds", s.interstitialCloseSeconds);
    s.rewardedSeconds = floatSetting("ads.rewarded_seconds", s.rewardedSeconds);
    s.seed = static_cast<std::uint32_t>(floatSetting("ads.seed", static_cast<float>(s.seed)));
    setSettings(s);
    setState("sdk_key_set", false);
    setState("initialized", false);
    setState("do_not_sell", false);
    setState("has_user_consent", false);
}

// Defined here, where Overlay is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
AdMediation::~AdMediation() = default;

// Also restarts the random sequence, even if only a timing changed. Rates and the countdown
// lengths are read when they are used, so a new fill rate decides loads already under way and a
// new rewarded length applies to the ad on screen.
void AdMediation::setSettings(const AdMediationSettings& s) {
    settings_ = s;
    settings_.initSeconds = seconds(s.initSeconds);
    settings_.loadSeconds = seconds(s.loadSeconds);
    settings_.fillRate = rate(s.fillRate);
    settings_.displayFailureRate = rate(s.displayFailureRate);
    settings_.interstitialCloseSeconds = seconds(s.interstitialCloseSeconds);
    settings_.rewardedSeconds = seconds(s.rewardedSeconds);
    seed(s.seed);
}

// Built on first use, and built again if its root object has gone. A rebuilt overlay starts
// without the views shown earlier; each comes back when a later call passes it on.
AdMediation::Overlay& AdMediation::overlay() {
    if (!overlay_ || !overlay_->root()) overlay_ = std::make_unique<Overlay>(*this, world());
    return *overlay_;
}

// ---- start-up ---------------------------------------------------------------------------------

void AdMediation::setSdkKey(const std::string& key) {
    const bool wellFormed = keyHasForm(key, kSdkKeyLength, keyChar);
    // Only the verdict on the form is recorded, never the key itself. A malformed key is still
    // stored and counts as set.
    record("setSdkKey", wellFormed ? "(well formed)" : "(not 86 letters, digits and hyphens)");
    sdkKey_ = key;
    setState("sdk_key_set", !key.empty());
    setState("sdk_key_well_formed", wellFormed);
}

void AdMediation::initializeSdk() {
    record("initializeSdk");
    // A second call during the delay must not queue a second timer, or listeners would hear two
    // reports for one start.
    if (initializing_) return;
    if (initialized_) {
        // Started already: the report comes again, so a late caller hears it too.
        after(0.0f, [this] { onSdkInitialized.raise(configuration()); });
        return;
    }
    if (sdkKey_.empty()) note("no SDK key set: serving test ads only");
    initializing_ = true;
    after(settings_.initSeconds, [this] {
        initializing_ = false;
        // The flags change before the event is raised, so a listener can load an ad straight from
        // its handler.
        initialized_ = true;
        setState("initialized", true);
        note("initialized");
        onSdkInitialized.raise(configuration());
    });
}

// Reads the consent switches at the moment of the call, so a repeated report carries their current
// values. The test mode flag keeps its default of true.
AdSdkConfiguration AdMediation::configuration() const {
    AdSdkConfiguration config;
    config.hasUserConsent = hasUserConsent_;
    config.doNotSell = doNotSell_;
    return config;
}

// ---- banner and MREC --------------------------------------------------------------------------

AdMediation::AdView* AdMediation::adView(const std::string& adUnitId, bool mrec, const char* call) {
    auto it = views_.find(key(mrec, adUnitId));
    if (it == views_.end()) {
        note(std::string(call) + " " + adUnitId + ": no " + (mrec ? "MREC" : "banner") + " of that id was created");
        return nullptr;
    }
    return &it->second;
}

void AdMediation::createBanner(const std::string& adUnitId, AdViewPosition position) {
    record("createBanner", adUnitId + " " + toString(position));
    // An early call is only noted; the view is created all the same. It starts hidden and needs
    // showBanner to appear.
    if (!initialized_) note("createBanner before the service has started");
    overlay().showAdView(adUnitId, makeView(adUnitId, false, position));
    recordStates();
}

// Creating an id again resets the existing entry, so the view is hidden once more and its
// background colour is lost.
AdMediation::AdView& AdMediation::makeView(const std::string& adUnitId, bool mrec, AdViewPosition position) {
    AdView& v = views_[key(mrec, adUnitId)];
    v = AdView{};
    v.id = adUnitId;
    v.mrec = mrec;
    v.position = position;
    return v;
}

void AdMediation::setBannerBackgroundColor(const std::string& adUnitId, AdColor color) {
    // Four %g floats take at most 12 characters each, so with the punctuation about 62 bytes are
    // needed. The default colour gives " rgba(0, 0, 0, 1)".
    char rgba[96];
    std::snprintf(rgba, sizeof rgba, " rgba(%g, %g, %g, %g)", color.r, color.g, color.b, color.a);
    record("setBannerBackgroundColor", adUnitId + rgba);
    if (AdView* v = adView(adUnitId, false, "setBannerBackgroundColor")) {
        v->background = color;
        // No recordStates here, since the recorded text holds visibility and position but not
        // colour.
        overlay().showAdView(adUnitId, *v);
    }
}

void AdMediation::showBanner(const std::string& adUnitId) {
    record("showBanner", adUnitId);
    if (AdView* v = adView(adUnitId, false, "showBanner")) {
        v->shown = true;
        overlay().showAdView(adUnitId, *v);
        recordStates();
    }
}

void AdMediation::hideBanner(const std::string& adUnitId) {
    record("hideBanner", adUnitId);
    if (AdView* v = adView(adUnitId, false, "hideBanner")) {
        v->shown = false;
        overlay().showAdView(adUnitId, *v);
        recordStates();
    }
}

void AdMediation::createMRec(const std::string& adUnitId, AdViewPosition position) {
    record("createMRec", adUnitId + " " + toString(position));
    if (!initialized_) note("createMRec before the service has started");
    // The true flag puts the view under the "2:" prefix, so a banner with the same ad unit id
    // stays untouched.
    overlay().showAdView(adUnitId, makeView(adUnitId, true, position));
    recordStates();
}

void AdMediation::updateMRecPosition(const std::string& adUnitId, AdViewPosition position) {
    record("updateMRecPosition", adUnitId + " " + toString(position));
    if (AdView* v = adView(adUnitId, true, "updateMRecPosition")) {
        v->position = position;
        overlay().showAdView(adUnitId, *v);
        recordStates();
    }
}

void AdMediation::showMRec(const std::string& adUnitId) {
    record("showMRec", adUnitId);
    if (AdView* v = adView(adUnitId, true, "showMRec")) {
        v->shown = true;
        overlay().showAdView(adUnitId, *v);
        recordStates();
    }
}

void AdMediation::hideMRec(const std::string& adUnitId) {
    record("hideMRec", adUnitId);
    if (AdView* v = adView(adUnitId, true, "hideMRec")) {
        v->shown = false;
        overlay().showAdView(adUnitId, *v);
        recordStates();
    }
}

bool AdMediation::viewShown(const std::string& adUnitId, bool mrec) const {
    auto it = views_.find(key(mrec, adUnitId));
    return it != views_.end() && it->second.shown;
}

// An unknown id answers bottom center, which is also the default of a new view, so the result does
// not prove that the view exists.
AdViewPosition AdMediation::viewPosition(const std::string& adUnitId, bool mrec) const {
    auto it = views_.find(key(mrec, adUnitId));
    return it == views_.end() ? AdViewPosition::BottomCenter : it->second.position;
}

// ---- full screen ------------------------------------------------------------------------------

void AdMediation::loadInterstitial(const std::string& adUnitId) { load(adUnitId, false); }
void AdMediation::loadRewardedAd(const std::string& adUnitId) { load(adUnitId, true); }
bool AdMediation::isInterstitialReady(const std::string& adUnitId) const { return ready(adUnitId, false); }
bool AdMediation::isRewardedAdReady(const std::string& adUnitId) const { return ready(adUnitId, true); }
void AdMediation::showInterstitial(const std::string& adUnitId) { show(adUnitId, false); }
void AdMediation::showRewardedAd(const std::string& adUnitId) { show(adUnitId, true); }

FullscreenAdState AdMediation::state(const std::string& adUnitId, bool rewarded) const {
    auto it = fullscreen_.find(key(rewarded, adUnitId));
    return it == fullscreen_.end() ? FullscreenAdState::Idle : it->second.state;
}

// Ready means loaded and not yet shown; the state leaves Ready as soon as the ad goes on screen or
// fails to display.
bool AdMediation::ready(const std::string& adUnitId, bool rewarded) const {
    return initialized_ && state(adUnitId, rewarded) == FullscreenAdState::Ready;
}

// Creates an idle entry when there is none, unlike state(), which leaves the map alone. Use it
// only where the unit should then appear in the recorded states and the debugger.
AdMediation::Fullscreen& AdMediation::entry(const std::string& adUnitId, bool rewarded) {
    Fullscreen& f = fullscreen_[key(rewarded, adUnitId)];
    f.id = adUnitId;
    f.rewarded = rewarded;
    return f;
}

void AdMediation::load(const std::string& adUnitId, bool rewarded) {
    record(rewarded ? "loadRewardedAd" : "loadInterstitial", adUnitId);
    const char* format = formatName(rewarded);
    if (!initialized_) {
        note(std::string(format) + " " + adUnitId + " failed to load: the service has not started");
        // The lambda keeps its own copy of the id, because the caller's string may be gone when it
        // runs. No entry was made, so the unit stays idle and can be loaded again after start-up.
        after(0.0f, [this, adUnitId, rewarded] { events(rewarded).onLoadFailed.raise(adUnitId, kErrorNotInitialized); });
        return;
    }
    Fullscreen& f = entry(adUnitId, rewarded);
    // One load at a time for each unit and format: a unit that is loading, ready or showing keeps
    // its state, and the caller gets a note but no event.
    if (f.state != FullscreenAdState::Idle) {
        note(std::string(format) + " " + adUnitId + " is " + toString(f.state) + ": load ignored");
        return;
    }
    f.state = FullscreenAdState::Loading;
    // Tickets start at 1, so the 0 of a new entry matches no load. The callback acts only if the
    // entry is still waiting for this very load.
    const std::uint64_t ticket = f.loadTicket = ++nextTicket_;
    recordStates();
    after(settings_.loadSeconds, [this, adUnitId, rewarded, ticket] {
        Fullscreen& g = entry(adUnitId, rewarded);
        if (g.loadTicket != ticket || g.state != FullscreenAdState::Loading) return;
        // The comparison is strict, so a fill rate of 0 fails even a draw of 0. At a rate of 0.5 a
        // draw of 0.3 fills and one of 0.5 does not.
        const bool filled = draw() < settings_.fillRate;
        // Set before the event is raised: a handler for a failed load finds the unit idle and may
        // load it again at once.
        g.state = filled ? FullscreenAdState::Ready : FullscreenAdState::Idle;
        recordStates();
        note(std::string(formatName(rewarded)) + " " + adUnitId + (filled ? " loaded" : " failed to load (no fill)"));
        if (filled) events(rewarded).onLoaded.raise(adUnitId);
        else events(rewarded).onLoadFailed.raise(adUnitId, kErrorNoFill);
    });
}

void AdMediation::show(const std::string& adUnitId, bool rewarded) {
    record(rewarded ? "showRewardedAd" : "showInterstitial", adUnitId);
    const char* format = formatName(rewarded);
    int error = 0;
    // The order decides which code is reported: an ad on screen, of either format, comes before a
    // unit that is not ready. A draw is spent only when both checks pass, so refused shows do not
    // shift the random sequence.
    if (!shown_.empty()) error = kErrorAlreadyShowing;
    else if (!ready(adUnitId, rewarded)) error = kErrorNotReady;
    else if (draw() < settings_.displayFailureRate) error = kErrorDisplayFailed;
    if (error != 0) {
        // A ready ad that failed to show is spent, as a real one would be.
        if (error == kErrorDisplayFailed) entry(adUnitId, rewarded).state = FullscreenAdState::Idle;
        recordStates();
        note(std::string(format) + " " + adUnitId + " failed to display (" + std::to_string(error) + ")");
        after(0.0f, [this, adUnitId, rewarded, error] { events(rewarded).onDisplayFailed.raise(adUnitId, error); });
        return;
    }
    // These fields have to be set before the overlay update below, which works out the countdown
    // and the close button from them. With the default settings a rewarded ad opens at 5 seconds
    // and closable, an interstitial at 3 seconds and not closable.
    entry(adUnitId, rewarded).state = FullscreenAdState::Showing;
    shown_ = adUnitId;
    shownRewarded_ = rewarded;
    shownSeconds_ = 0.0f;
    rewardGranted_ = false;
    overlay().showFullscreen(adUnitId, rewarded);
    overlay().updateFullscreen(rewardSecondsLeft(), canCloseShownAd(), false);
    recordStates();
    after(0.0f, [this, adUnitId, rewarded] { events(rewarded).onDisplayed.raise(adUnitId); });
}

// For an interstitial this counts down to its close button. With a length of 5 and 3.2 seconds
// shown the result is 1.8; it never drops below 0.
float AdMediation::rewardSecondsLeft() const {
    if (shown_.empty()) return 0.0f;
    const float length = shownRewarded_ ? settings_.rewardedSeconds : settings_.interstitialCloseSeconds;
    if (shownRewarded_ && rewardGranted_) return 0.0f;
    return std::max(0.0f, length - shownSeconds_);
}

bool AdMediation::canCloseShownAd() const {
    if (shown_.empty()) return false;
    // A rewarded ad can be closed at any time (the reward is lost before the countdown ends);
    // an interstitial only once its close button has come up.
    if (shownRewarded_) return true;
    return shownSeconds_ >= settings_.interstitialCloseSeconds;
}

// Closing a rewarded ad early forfeits the reward, because lateUpdate grants it only while the ad
// is still shown.
bool AdMediation::closeShownAd() {
    if (!canCloseShownAd()) return false;
    endShow();
    return true;
}

bool AdMediation::clickShownAd() {
    if (shown_.empty()) return false;
    // Copied because the ad may be closed, and shown_ emptied, before the deferred event runs. A
    // click leaves the ad open.
    const std::string id = shown_;
    const bool rewarded = shownRewarded_;
    note(std::string(formatName(rewarded)) + " " + id + " clicked");
    after(0.0f, [this, id, rewarded] { events(rewarded).onClicked.raise(id); });
    return true;
}

void AdMediation::endShow() {
    // Take the id and format before shown_ is cleared; the rest of the method and the deferred
    // event need them. The unit returns to idle, so it must be loaded again before its next show.
    const std::string id = shown_;
    const bool rewarded = shownRewarded_;
    entry(id, rewarded).state = FullscreenAdState::Idle;
    shown_.clear();
    overlay().hideFullscreen();
    recordStates();
    note(std::string(formatName(rewarded)) + " " + id + " closed");
    after(0.0f, [this, id, rewarded] { events(rewarded).onHidden.raise(id); });
}

void AdMediation::lateUpdate(float dt) {
    if (!shown_.empty()) {
        // Counts the world's unscaled time and not dt, so the countdown does not follow the game's
        // time scale.
        shownSeconds_ += world().time().unscaledDeltaTime;
        // The flag limits the reward to one per show, since the time condition stays true on every
        // later frame until the ad closes.
        if (shownRewarded_ && !rewardGranted_ && shownSeconds_ >= settings_.rewardedSeconds) {
            rewardGranted_ = true;
            const std::string id = shown_;
            note("rewarded " + id + " earned its reward");
            after(0.0f, [this, id] { onRewardedAdReceivedReward.raise(id, AdReward{"coins", 1}); });
        }
        overlay().updateFullscreen(rewardSecondsLeft(), canCloseShownAd(), rewardGranted_);
    }
    // Runs whether or not an ad is shown, so the base class gets its update on every frame.
    StandIn::lateUpdate(dt);
}

// Writes out every known unit, not just the changed one, under names such as "banner." plus the
// id, with values like "shown, top center". Call it after changing a view's visibility or position
// or a full-screen state.
void AdMediation::recordStates() {
    for (const auto& [k, v] : views_)
        setState(std::string(v.mrec ? "mrec." : "banner.") + v.id,
                 std::string(v.shown ? "shown" : "hidden") + ", " + toString(v.position));
    for (const auto& [k, f] : fullscreen_) setState(std::string(formatName(f.rewarded)) + "." + f.id, toString(f.state));
}

// ---- debugger ---------------------------------------------------------------------------------

void AdMediation::showMediationDebugger() {
    record("showMediationDebugger");
    auto yes = [](bool b) { return b ? "yes" : "no"; };
    std::string text;
    text += std::string("Service started: ") + yes(initialized_) + "\n";
    text += std::string("SDK key set: ") + yes(!sdkKey_.empty()) + "\n";
    text += std::string("Has user consent: ") + yes(hasUserConsent_) + "\n";
    text += std::string("Do not sell: ") + yes(doNotSell_) + "\n";
    // Adding 0.5 before the cast rounds to the nearest percent: 0.875 gives 87.5, then 88.
    text += "Fill rate: " + std::to_string(static_cast<int>(settings_.fillRate * 100.0f + 0.5f)) + " %\n\n";
    for (const auto& [k, v] : views_)
        text += std::string(v.mrec ? "MREC " : "Banner ") + v.id + "\n    " + (v.shown ? "shown" : "hidden") + ", " +
                toString(v.position) + "\n";
    for (const auto& [k, f] : fullscreen_)
        text += std::string(f.rewarded ? "Rewarded " : "Interstitial ") + f.id + "\n    " + toString(f.state) + "\n";
    if (views_.empty() && fullscreen_.empty()) text += "No ad units yet\n";
    // The text is a snapshot; changes made while the screen is open appear only when it is opened
    // again.
    overlay().showDebugger(text);
}

bool AdMediation::mediationDebuggerShown() const { return overlay_ && overlay_->debuggerShown(); }

void AdMediation::closeMediationDebugger() {
    // Uses the pointer and not overlay(), so closing a debugger that was never opened does not
    // build an overlay.
    if (overlay_) overlay_->hideDebugger();
}

// ---- consent ----------------------------------------------------------------------------------

void AdMediation::setDoNotSell(bool on) {
    // The switch is only stored and reported; loads and shows here do not depend on it.
    record("setDoNotSell", on ? "true" : "false");
    doNotSell_ = on;
    setState("do_not_sell", on);
}

void AdMediation::setHasUserConsent(bool on) {
    record("setHasUserConsent", on ? "true" : "false");
    hasUserConsent_ = on;
    setState("has_user_consent", on);
}

}  // namespace sdk
