// The ad controller over the ad service's stand-in: the start-up and its report, the formats it
// prepares, the reload policy, the dismissed flags of the show-and-wait protocol and the MREC
// moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/services/max_code.h"
#include "game_code_fixture.h"
#include "sdk/ad_mediation.h"
#include "tests/support/test_world.h"

namespace {

using game::MaxCode;
using game_code_testing::MemoryScenes;
using sdk::AdMediation;
using sdk::FullscreenAdState;

// Has to equal the time one TestWorld frame advances, since seconds() uses it to turn a duration
// into a number of frames.
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kInit = 0.5f;
constexpr float kLoad = 1.0f;

// The ad unit ids come back in log lines and state queries, so the tests compare against these
// strings. DontDestroyCode keeps the controller alive through the scene change at start-up.
const char* kEntry = R"({"objects": [
  {"name": "MaxCode", "components": [{"class": "MaxCode", "bannerAdUnitId": "banner-unit",
    "interstitialAdUnitId": "inter-unit", "rewardedAdUnitId": "reward-unit", "mrecAdUnitId": "mrec-unit"},
    {"class": "DontDestroyCode"}]}]})";

// Holds a world whose scenes come from memory. A test calls start() with the service's timings and
// failure rates, moves time on with seconds(), then compares the controller's flags and log lines
// with the state the ad service reports.
class AdController : public ::testing::Test {
protected:
    AdController() : scenes(tw.library()) {
        tw.world.setSceneSource(&scenes);
        scenes.texts["entry"] = kEntry;
        // The controller moves to this scene once the service has reported, so it must exist; the
        // marker is its only content.
        scenes.texts["KivoConsent"] = R"({"objects": [{"name": "ConsentMarker"}]})";
        tw.world.application().settings["ads.sdk_key"] = std::string(86, 'k');
    }
    /// Starts the controller with the service's TIMINGS; with STARTED, runs until it has started.
    void start(sdk::AdMediationSettings timings = {.initSeconds = kInit, .loadSeconds = kLoad}, bool started = true) {
        // Must come before the scene loads, because the controller starts the service on its first
        // frame and these timings have to be in force by then.
        ads().setSettings(timings);
        ASSERT_TRUE(tw.world.loadSceneNow("entry"));
        tw.frames(1);
        // A failed ASSERT here leaves start() only, and the calling test goes on.
        ASSERT_NE(max(), nullptr);
        // The extra 0.05 s is three frames, enough for the report to arrive and be handled.
        if (started) seconds(kInit + 0.05f);
    }
    // Rounds to the nearest frame. A plain cast could turn 2.9999 frames into 2 and lose one.
    void seconds(float s) { tw.frames(static_cast<int>(s / kFrame + 0.5f)); }
    // Looked up anew on each call, so it does not hold a stale pointer across the scene change.
    // Null if the object or the component is gone.
    MaxCode* max() {
        engine::Object* o = tw.find("MaxCode");
        return o ? o->getComponent<MaxCode>() : nullptr;
    }
    AdMediation& ads() { return tw.world.system<AdMediation>(); }
    /// The controller's own log lines ("###:Max:..."), in order.
    std::vector<std::string> maxLines() {
        std::vector<std::string> out;
        // The log keeps growing until clearCaptured, so the result covers everything since the
        // last clear. Lines from other sources are skipped by their prefix.
        for (const std::string& l : tw.world.log().captured())
            if (l.rfind("###:Max:", 0) == 0) out.push_back(l);
        return out;
    }
    // A running total, so tests note it first and compare the difference.
    int loads(const char* call) { return ads().callCount(call); }

    // Declared before scenes, whose constructor takes this world's library: members are built in
    // the order of their declaration.
    testing_support::TestWorld tw;
    MemoryScenes scenes;
};

TEST_F(AdController, StartsTheServiceOnItsFirstFrameAndPreparesTheFormatsWhenItReports) {
    // Stops after the first frame, so that the state before the service's report can be checked.
    start({.initSeconds = kInit, .loadSeconds = kLoad}, false);
    // Both handlers are in place before the report.
    EXPECT_EQ(ads().onSdkInitialized.handlerCount(), 2u);
    EXPECT_EQ(ads().stateValue("sdk_key_set"), "true");
    EXPECT_TRUE(maxLines().empty());
    EXPECT_EQ(loads("loadInterstitial"), 0);  // nothing is made before the report
    seconds(kInit + 0.05f);
    // Compares the whole list, so a missing, extra or reordered step fails.
    EXPECT_EQ(maxLines(), (std::vector<std::string>{"###:Max:SdkInitializedEvent", "###:Max:initThisSDK",
                                                    "###:Max:InitializeBannerAds", "###:Max:InitializeInterstitialAds",
                                                    "###:Max:InitializeRewardedAds", "###:Max:InitializeMRecAds"}));
    EXPECT_EQ(tw.world.sceneName(), "KivoConsent");
    ASSERT_NE(max(), nullptr);  // it outlives the entry scene
    EXPECT_FALSE(max()->reward_dismissed);
    EXPECT_FALSE(max()->interstitial_dismissed);
    // Banner at the bottom centre and MREC in the centre, both hidden until shown; both
    // full-screen formats loading.
    EXPECT_EQ(ads().bannerPosition("banner-unit"), sdk::AdViewPosition::BottomCenter);
    EXPECT_FALSE(ads().bannerShown("banner-unit"));
    EXPECT_EQ(ads().mrecPosition("mrec-unit"), sdk::AdViewPosition::Centered);
    EXPECT_FALSE(ads().mrecShown("mrec-unit"));
    EXPECT_EQ(ads().interstitialState("inter-unit"), FullscreenAdState::Loading);
    EXPECT_EQ(ads().rewardedState("reward-unit"), FullscreenAdState::Loading);
    // The loads began with the report, a few frames ago, so another full load time takes them past
    // their end.
    seconds(kLoad);
    EXPECT_TRUE(max()->interstitial_check());
    EXPECT_TRUE(max()->reward_check());
}

TEST_F(AdController, AShowWhileNotReadyLogsOnlyItsLineAndKeepsTheFlag) {
    struct Case {
        // Member pointers let one body check both formats, which must behave alike.
        const char* line;
        void (MaxCode::*show)();
        bool MaxCode::*flag;
    };
    const Case cases[] = {{"###:Max:interstitial_show", &MaxCode::interstitial_show, &MaxCode::interstitial_dismissed},
                          {"###:Max:reward_show", &MaxCode::reward_show, &MaxCode::reward_dismissed}};
    start({.initSeconds = kInit, .loadSeconds = kLoad, .fillRate = 0.0f});
    for (const Case& c : cases) {
        // Tries both starting values, so a show that wrote either true or false to the flag would
        // be caught.
        for (bool before : {true, false}) {
            max()->*c.flag = before;
            // Drops the start-up lines and those of earlier rounds, so only what this show logs is
            // compared.
            tw.world.log().clearCaptured();
            (max()->*c.show)();
            // Four rounds of 0.1 s all fall within the first 1 s load, so no load result arrives
            // to add a line of its own.
            seconds(0.1f);
            EXPECT_EQ(maxLines(), std::vector<std::string>{c.line});
            EXPECT_EQ(max()->*c.flag, before) << c.line;
            EXPECT_TRUE(ads().shownFullscreenAd().empty());
        }
    }
}

TEST_F(AdController, RewardedFlagIsFalseWhileShowingAndTrueOnceClosedWithOrWithoutTheReward) {
    start({.initSeconds = kInit, .loadSeconds = kLoad, .rewardedSeconds = 2.0f});
    // An ad takes 2 s to earn its reward: one pass closes it early, the other after the reward is
    // due. The flag must come out the same.
    for (float watched : {0.5f, 2.5f}) {
        // Waits for the first load on the first pass, and on the second for the reload that the
        // previous close began.
        seconds(kLoad + 0.05f);
        // Set to true first, so that finding it false after the show proves the show cleared it.
        max()->setRewardDismissed(true);
        ASSERT_TRUE(max()->reward_check());
        max()->reward_show();
        EXPECT_FALSE(max()->checkRewardDismissed());
        seconds(watched);
        EXPECT_FALSE(max()->checkRewardDismissed());
        EXPECT_EQ(ads().shownFullscreenAd(), "reward-unit");
        ASSERT_TRUE(ads().closeShownAd());
        // Gives the close event a few frames to reach the controller.
        seconds(0.05f);
        EXPECT_TRUE(max()->checkRewardDismissed()) << "watched " << watched;
        // The close line with the ad unit id, and the next ad loading at once.
        EXPECT_EQ(maxLines().back(), "###:Max:reward_dismissed_event:reward-unit");
        EXPECT_EQ(ads().rewardedState("reward-unit"), FullscreenAdState::Loading);
    }
}

TEST_F(AdController, InterstitialCloseLogsTheAdUnitIdAppendedAndReloadsAtOnce) {
    start({.initSeconds = kInit, .loadSeconds = kLoad, .interstitialCloseSeconds = 1.0f});
    seconds(kLoad + 0.05f);
    max()->interstitial_show();
    EXPECT_FALSE(max()->checkInterStitialDismissed());
    // Just over the 1 s after which this ad can be closed.
    seconds(1.1f);
    // Counted right before the close, so the one extra load can only come from it.
    const int before = loads("loadInterstitial");
    ASSERT_TRUE(ads().closeShownAd());
    seconds(0.05f);
    EXPECT_TRUE(max()->checkInterStitialDismissed());
    EXPECT_EQ(maxLines().back(), "###:Max:interstitial_dismissed_event:inter-unit");
    EXPECT_EQ(loads("loadInterstitial"), before + 1);
    max()->setInterStitialDismissed(false);
    EXPECT_FALSE(max()->checkInterStitialDismissed());
}

TEST_F(AdController, EveryLoadFailureSchedulesItsOwnRetryThreeSecondsLater) {
    // With no load time and no fill, each load fails as soon as it is made.
    start({.initSeconds = kInit, .loadSeconds = 0.0f, .fillRate = 0.0f});
    // The first loads failed at once; each has its retry pending by name.
    EXPECT_TRUE(max()->isInvoking("LoadInterstitial"));
    EXPECT_TRUE(max()->isInvoking("LoadRewardedAd"));
    const int inter = loads("loadInterstitial"), reward = loads("loadRewardedAd");
    // A second failure a second later: two attempts, each 3 s after its own failure.
    seconds(1.0f);
    // Calls the handler directly, which adds a failure while the first retry is still waiting.
    // That retry must be neither replaced nor put off.
    max()->OnInterstitialFailedEvent("inter-unit", AdMediation::kErrorNoFill);
    // About 2.95 s after the first failure, so just short of its retry.
    seconds(1.9f);
    EXPECT_EQ(loads("loadInterstitial"), inter);
    // Now past 3 s for the first failure but only about 2.1 s for the second, so one retry has
    // run.
    seconds(0.2f);
    EXPECT_EQ(loads("loadInterstitial"), inter + 1);
    EXPECT_EQ(loads("loadRewardedAd"), reward + 1);
    // Past 3 s for the second failure as well. The first retry failed in its turn, but its own
    // retry is not due until about 6 s, so the rewarded count stays.
    seconds(1.0f);
    EXPECT_EQ(loads("loadInterstitial"), inter + 2);
    EXPECT_EQ(loads("loadRewardedAd"), reward + 1);
}

TEST_F(AdController, ADisplayFailureReloadsAtOnce) {
    // Ads load normally, but every attempt to show one fails.
    start({.initSeconds = kInit, .loadSeconds = kLoad, .displayFailureRate = 1.0f});
    seconds(kLoad + 0.05f);
    const int inter = loads("loadInterstitial"), reward = loads("loadRewardedAd");
    max()->interstitial_show();
    max()->reward_show();
    seconds(0.05f);
    EXPECT_EQ(loads("loadInterstitial"), inter + 1);
    EXPECT_EQ(loads("loadRewardedAd"), reward + 1);
    // The reload is made directly and not through the delayed retry used for failed loads.
    EXPECT_FALSE(max()->isInvoking("LoadInterstitial"));
}

TEST_F(AdController, BannerAndMRecAreShownHiddenAndMovedByTheirOperations) {
    start();
    max()->banner_show();
    EXPECT_TRUE(ads().bannerShown("banner-unit"));
    max()->banner_hide();
    EXPECT_FALSE(ads().bannerShown("banner-unit"));
    max()->mrec_show();
    max()->mrec_change_bottom();
    EXPECT_EQ(ads().mrecPosition("mrec-unit"), sdk::AdViewPosition::BottomCenter);
    max()->mrec_change_center();
    EXPECT_EQ(ads().mrecPosition("mrec-unit"), sdk::AdViewPosition::Centered);
    // Moving it must leave it shown.
    EXPECT_TRUE(ads().mrecShown("mrec-unit"));
    max()->mrec_hide();
    EXPECT_FALSE(ads().mrecShown("mrec-unit"));
    const std::vector<std::string> lines = maxLines();
    // Guards the end() - 6 below, which would reach before the start of a shorter list.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
              (std::vector<std::string>{"###:Max:banner_show", "###:Max:banner_hide", "###:Max:mrec_show",
                                        "###:Max:mrec_change_bottom", "###:Max:mrec_change_center",
                                        "###:Max:mrec_hide"}));
    // Called after the lines were copied, so whatever it logs does not affect the comparison
    // above.
    max()->showDebugger();
    EXPECT_TRUE(ads().mediationDebuggerShown());
}

}  // namespace
