// The outside services' stand-ins: start-up delays on the game's clock, fills and failures by
// their settings, the full-screen show and close cycle, the social start with its completion
// callbacks, attribution instances per key, the consent switches, and records that hold no key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "sdk/services.h"
#include "store_test_dir.h"

namespace {

using sdk::AdMediation;
using sdk::FullscreenAdState;

// Drives the outside services through an engine world that the tests step by hand, so every delay
// passes in counted frames, not in real time. A test fetches a service from the world, gives it
// settings, makes its requests and runs frames. It then checks what came back: events, states,
// overlay objects, captured log lines or the JSON records in a temporary folder. The settings go
// in before the start and the handlers before the requests they watch, so no early report is
// missed.
constexpr double kFrame = 1.0 / 60.0;
// One letter repeated 86 times does not turn up in a record or log line by chance, so finding it
// there means the key itself was written.
const std::string kSdkKey(86, 'K');
const std::string kApiKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

class StandInTest : public testing::Test {
protected:
    // The data folder is set before any test fetches a service, so the records land in this test's
    // own folder. Capture has to be on from here as well, since logHas and the search for keys
    // read the captured lines.
    StandInTest() {
        world.log().setEchoToStderr(false);
        world.log().setCapture(true);
        world.application().dataDir = dir.path();
    }
    // Runs the whole number of frames nearest to S: 0.45 s is 27 frames, 0.1 s is 6. The added 0.5
    // makes the cast round; without it a quotient just under 6 would be cut to 5 and the waits
    // would come up a frame short.
    void seconds(double s) {
        for (int i = 0, n = static_cast<int>(s / kFrame + 0.5); i < n; ++i) world.frame(kFrame);
    }
    /// An ad service that has started, with TIMINGS applied.
    AdMediation& startedAds(sdk::AdMediationSettings timings = {}) {
        AdMediation& ads = world.system<AdMediation>();
        ads.setSettings(timings);
        ads.setSdkKey(kSdkKey);
        ads.initializeSdk();
        // Six frames more than the delay, so that rounding in the summed frame times cannot leave
        // the service just short of its start.
        seconds(timings.initSeconds + 0.1);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a reference.
        EXPECT_TRUE(ads.isInitialized());
        return ads;
    }
    // With exceptions off, text that is not JSON gives a discarded value instead of a throw. Check
    // is_object() before reading members, as the record test does.
    nlohmann::json record(const std::string& stem) {
        return nlohmann::json::parse(store_testing::readBytes(dir.file("services/" + stem + ".json")), nullptr, false);
    }
    // Searches all lines captured since the fixture was built, so a match says that the line was
    // logged, not when.
    bool logHas(const std::string& part) {
        for (const std::string& l : world.log().captured())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    // Declared before the world and therefore destroyed after it: the folder is still there while
    // the world and its services shut down.
    store_testing::TempDir dir;
    engine::World world;
};

TEST_F(StandInTest, AdServiceReportsItsStartAfterTheDelayOnTheGameClock) {
    AdMediation& ads = world.system<AdMediation>();
    ads.setSettings({.initSeconds = 0.5f});
    int reports = 0;
    ads.onSdkInitialized.subscribe([&](const sdk::AdSdkConfiguration&) { ++reports; });
    ads.setSdkKey(kSdkKey);
    ads.initializeSdk();
    ads.initializeSdk();  // while it starts: nothing more
    // 27 frames, or 0.45 s, stay below the delay of 0.5 s; the 6 frames of the next wait bring it
    // to 0.55 s.
    seconds(0.45);
    EXPECT_FALSE(ads.isInitialized());
    EXPECT_EQ(reports, 0);
    seconds(0.1);
    EXPECT_TRUE(ads.isInitialized());
    EXPECT_EQ(reports, 1);
    ads.initializeSdk();  // once started: the report comes again
    seconds(0.05);
    EXPECT_EQ(reports, 2);
    // The call that was ignored during the start is counted too: the count is of calls, not of
    // starts.
    EXPECT_EQ(ads.callCount("initializeSdk"), 3);
}

TEST_F(StandInTest, WithNoFillEveryLoadFailsAfterItsLatency) {
    AdMediation& ads = startedAds({.loadSeconds = 1.0f, .fillRate = 0.0f});
    // Keeps the codes instead of a count, so one comparison checks both how many failures came and
    // which. Two loads must give a single code, because the second was ignored.
    std::vector<int> codes;
    ads.interstitialEvents.onLoadFailed.subscribe([&](const std::string& id, int code) {
        EXPECT_EQ(id, "inter");
        codes.push_back(code);
    });
    ads.loadInterstitial("inter");
    ads.loadInterstitial("inter");  // already loading: ignored
    EXPECT_EQ(ads.interstitialState("inter"), FullscreenAdState::Loading);
    seconds(0.9);
    EXPECT_TRUE(codes.empty());
    seconds(0.2);
    EXPECT_EQ(codes, std::vector<int>{AdMediation::kErrorNoFill});
    EXPECT_FALSE(ads.isInterstitialReady("inter"));
}

TEST_F(StandInTest, LoadsBeforeTheStartFail) {
    // Fetched directly and not through startedAds, which would start the service.
    AdMediation& ads = world.system<AdMediation>();
    int failures = 0;
    ads.rewardedEvents.onLoadFailed.subscribe([&](const std::string&, int code) {
        EXPECT_EQ(code, AdMediation::kErrorNotInitialized);
        ++failures;
    });
    ads.loadRewardedAd("rew");
    seconds(0.1);
    EXPECT_EQ(failures, 1);
}

TEST_F(StandInTest, InterstitialShowsClosesOnlyOnceItsCloseButtonIsUpAndIsThenSpent) {
    AdMediation& ads = startedAds({.loadSeconds = 0.5f, .interstitialCloseSeconds = 2.0f});
    // All five handlers append to one list, so the final comparison checks the order across events
    // as well as their number.
    std::vector<std::string> events;
    auto& e = ads.interstitialEvents;
    e.onLoaded.subscribe([&](const std::string&) { events.push_back("loaded"); });
    e.onDisplayed.subscribe([&](const std::string&) { events.push_back("displayed"); });
    e.onClicked.subscribe([&](const std::string&) { events.push_back("clicked"); });
    e.onHidden.subscribe([&](const std::string&) { events.push_back("hidden"); });
    e.onDisplayFailed.subscribe([&](const std::string&, int code) { events.push_back("failed " + std::to_string(code)); });

    // Gives the "failed" entry that heads the expected list; the later load and show must work in
    // spite of it.
    ads.showInterstitial("inter");  // nothing loaded
    ads.loadInterstitial("inter");
    seconds(0.6);
    ASSERT_TRUE(ads.isInterstitialReady("inter"));
    ads.showInterstitial("inter");
    seconds(0.1);
    EXPECT_EQ(ads.shownFullscreenAd(), "inter");
    engine::Object* overlay = world.find("AdMediationOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->findChild("Interstitial")->activeSelf());
    EXPECT_FALSE(overlay->findChild("Interstitial/Close")->activeSelf());
    // Only 0.1 s of the 2 s have passed, so the close is refused and must leave no "hidden" event.
    // The click is accepted already and does not close the ad.
    EXPECT_FALSE(ads.closeShownAd());
    EXPECT_TRUE(ads.clickShownAd());
    // Brings the time on screen to about 2.1 s, past the 2 s after which the close button appears.
    seconds(2.0);
    EXPECT_TRUE(overlay->findChild("Interstitial/Close")->activeSelf());
    EXPECT_TRUE(ads.closeShownAd());
    seconds(0.1);
    EXPECT_FALSE(overlay->findChild("Interstitial")->activeSelf());
    // Back to Idle, not Ready: showing used up the loaded ad, and another show needs another load.
    EXPECT_EQ(ads.interstitialState("inter"), FullscreenAdState::Idle);
    // The parentheses around the vector are needed: the preprocessor does not see braces as
    // grouping and would split the macro's arguments at the commas.
    EXPECT_EQ(events, (std::vector<std::string>{"failed " + std::to_string(AdMediation::kErrorNotReady), "loaded",
                                                "displayed", "clicked", "hidden"}));
}

TEST_F(StandInTest, RewardedAdEarnsItsRewardAtTheEndOfTheCountdownOrIsClosedWithout) {
    AdMediation& ads = startedAds({.loadSeconds = 0.2f, .rewardedSeconds = 3.0f});
    int rewards = 0, hidden = 0;
    ads.onRewardedAdReceivedReward.subscribe([&](const std::string&, const sdk::AdReward& r) {
        EXPECT_GT(r.amount, 0);
        ++rewards;
    });
    ads.rewardedEvents.onHidden.subscribe([&](const std::string&) { ++hidden; });
    // The first round closes after 1 s of the 3 s countdown and earns nothing; the second waits
    // 3.1 s and earns the reward. Both closes are accepted, unlike an interstitial's early one,
    // which gives two hidden events but one reward. Each round loads again because the ad shown
    // before is spent.
    for (bool watchToEnd : {false, true}) {
        ads.loadRewardedAd("rew");
        seconds(0.3);
        ASSERT_TRUE(ads.isRewardedAdReady("rew"));
        ads.showRewardedAd("rew");
        seconds(watchToEnd ? 3.1 : 1.0);
        EXPECT_TRUE(ads.closeShownAd());
        seconds(0.1);
    }
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(hidden, 2);
}

TEST_F(StandInTest, ASecondShowWhileOneIsUpFailsToDisplay) {
    AdMediation& ads = startedAds({.loadSeconds = 0.1f});
    int failures = 0;
    ads.rewardedEvents.onDisplayFailed.subscribe([&](const std::string&, int code) {
        EXPECT_EQ(code, AdMediation::kErrorAlreadyShowing);
        ++failures;
    });
    ads.loadInterstitial("inter");
    ads.loadRewardedAd("rew");
    seconds(0.2);
    // Both ads are loaded by now, and no frame runs between the two shows. The second must be
    // refused on account of the first even so.
    ads.showInterstitial("inter");
    ads.showRewardedAd("rew");
    seconds(0.1);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(ads.isRewardedAdReady("rew"));  // still there for later
}

TEST_F(StandInTest, BannerAndMRecAreShownHiddenAndMoved) {
    AdMediation& ads = startedAds();
    ads.createBanner("ban", sdk::AdViewPosition::BottomCenter);
    ads.setBannerBackgroundColor("ban", {0, 0, 0, 1});
    ads.createMRec("mrec", sdk::AdViewPosition::Centered);
    // No frame runs from here to the end of the test: creating, showing, moving and hiding these
    // views must take effect within the call.
    engine::Object* overlay = world.find("AdMediationOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->findChild("Banner:ban")->activeSelf());  // created hidden
    ads.showBanner("ban");
    ads.showMRec("mrec");
    ads.updateMRecPosition("mrec", sdk::AdViewPosition::BottomCenter);
    EXPECT_TRUE(overlay->findChild("Banner:ban")->activeSelf());
    EXPECT_TRUE(overlay->findChild("MRec:mrec")->activeSelf());
    EXPECT_EQ(ads.mrecPosition("mrec"), sdk::AdViewPosition::BottomCenter);
    ads.hideBanner("ban");
    ads.hideMRec("mrec");
    ads.showBanner("unknown");  // logged, nothing else
    EXPECT_FALSE(ads.bannerShown("ban"));
    EXPECT_FALSE(overlay->findChild("MRec:mrec")->activeSelf());
    EXPECT_TRUE(logHas("no banner of that id"));
}

TEST_F(StandInTest, TheOverlaySurvivesSceneLoads) {
    AdMediation& ads = startedAds();
    ads.createBanner("ban", sdk::AdViewPosition::BottomCenter);
    world.createObject("SceneObject");
    world.loadScene("elsewhere");  // no scene source: the old scene's objects go all the same
    // Gives the load frames to run in before the overlay is looked up by name.
    seconds(0.1);
    EXPECT_NE(world.find("AdMediationOverlay"), nullptr);
}

TEST_F(StandInTest, RecordsShowCallsAndSwitchesButNeverAKey) {
    AdMediation& ads = startedAds();
    ads.setHasUserConsent(true);
    ads.setDoNotSell(true);
    auto& social = world.system<sdk::Social>();
    social.init(nullptr);
    world.system<sdk::Attribution>().instance(kApiKey).connect();
    world.system<sdk::GameAnalytics>().initialize();
    seconds(2.0);  // the records are rewritten at most once a second

    const nlohmann::json a = record("ad_mediation");
    ASSERT_TRUE(a.is_object());
    // State values are recorded as text, so the comparison is with "true" and not with a boolean;
    // the call counts are numbers.
    EXPECT_EQ(a["state"]["has_user_consent"], "true");
    EXPECT_EQ(a["state"]["do_not_sell"], "true");
    EXPECT_EQ(a["state"]["sdk_key_set"], "true");
    EXPECT_EQ(a["calls"]["initializeSdk"], 1);
    EXPECT_EQ(record("social")["state"]["initialized"], "true");
    // The record names the instance by its number, which keeps the key out of the member names
    // too.
    EXPECT_EQ(record("attribution")["state"]["instance1.connects"], "1");
    EXPECT_EQ(record("game_analytics")["state"]["initialized"], "true");
    // Searches the raw text and not the parsed values, so a key would be found anywhere in the
    // record, member names included.
    for (const char* stem : {"ad_mediation", "social", "attribution", "game_analytics"}) {
        const std::string text = store_testing::readBytes(dir.file(std::string("services/") + stem + ".json"));
        EXPECT_EQ(text.find(kSdkKey), std::string::npos) << stem;
        EXPECT_EQ(text.find(kApiKey), std::string::npos) << stem;
    }
    for (const std::string& l : world.log().captured()) {
        EXPECT_EQ(l.find(kSdkKey), std::string::npos) << l;
        EXPECT_EQ(l.find(kApiKey), std::string::npos) << l;
    }
}

TEST_F(StandInTest, SocialCallsEachCompletionCallbackOnceItHasStarted) {
    // Settings are text, the delay included, and this one is in place before the service is first
    // fetched.
    world.application().settings["social.init_seconds"] = "0.5";
    auto& social = world.system<sdk::Social>();
    int completed = 0;
    social.activateApp();  // refused before the start
    social.init([&] { ++completed; });
    social.init([&] { ++completed; });  // while starting: called too, once
    seconds(0.4);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(social.isInitialized());
    seconds(0.2);
    EXPECT_EQ(completed, 2);
    EXPECT_TRUE(social.isInitialized());
    // No frame runs before the check, so the callback has to be called inside init itself.
    social.init([&] { ++completed; });  // already started: at once
    EXPECT_EQ(completed, 3);
    // Shows that the call made before the start was dropped, not kept and carried out later.
    EXPECT_EQ(social.activations(), 0);
    social.activateApp();
    EXPECT_EQ(social.activations(), 1);

    social.setDataProcessingOptions({"LDU"}, 1, 1000);
    social.setAutoLogAppEventsEnabled(false);
    EXPECT_EQ(social.dataProcessingOptions(), std::vector<std::string>{"LDU"});
    EXPECT_EQ(social.dataProcessingCountry(), 1);
    EXPECT_EQ(social.dataProcessingState(), 1000);
    EXPECT_FALSE(social.autoLogAppEventsEnabled());
}

TEST_F(StandInTest, AttributionKeepsOneInstancePerKeyAndSendsNothingWhileOptedOut) {
    auto& attribution = world.system<sdk::Attribution>();
    sdk::AttributionInstance& a = attribution.instance(kApiKey);
    // Compares addresses: the same key must give the same object, not an equal copy.
    EXPECT_EQ(&attribution.instance(kApiKey), &a);
    EXPECT_TRUE(a.keyWellFormed());
    // A badly formed key still gets an instance, which is why the count below is 2.
    EXPECT_FALSE(attribution.instance("short").keyWellFormed());
    EXPECT_EQ(attribution.instanceCount(), 2u);
    a.connect();
    a.optOut();
    a.connect();
    a.optIn();
    a.connect();
    // Each connect counts, but the one between optOut and optIn sends no session: 3 connects, 2
    // sessions.
    EXPECT_EQ(a.connects(), 3);
    EXPECT_EQ(a.sessionsSent(), 2);
}

TEST_F(StandInTest, GameAnalyticsSwitchesEventSubmission) {
    auto& ga = world.system<sdk::GameAnalytics>();
    // Submission is on by default and can be switched before initialize is called.
    EXPECT_TRUE(ga.eventSubmissionEnabled());
    ga.setEventSubmissionEnabled(false);
    EXPECT_FALSE(ga.eventSubmissionEnabled());
    ga.initialize();
    ga.initialize();
    EXPECT_TRUE(ga.isInitialized());
    EXPECT_TRUE(logHas("already initialized"));
}

}  // namespace
