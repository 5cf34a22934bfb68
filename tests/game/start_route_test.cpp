// The shipped start-up route: "intro" starts the ad service, whose report leads through the
// consent scene to the launch stage, and the first stage controller resumes the saved stage. The
// stage buttons wait for the first stage; the settings panel's row of test ads is there only in
// debug mode; a full-screen ad over the stage takes every press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/input/pointer_track.h"
#include "engine/input/track_player.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "engine/ui/ui_system.h"
#include "game/drawing/handle_ray_code.h"
#include "game/flow/game_code.h"
#include "game/flow/main_code.h"
#include "game/services/max_code.h"
#include "game_code_fixture.h"
#include "tests/support/test_world.h"

namespace {

using game_code_testing::MemoryScenes;

const char* kStageButtons[] = {"ButtonSettings", "ButtonRetry", "ButtonNext", "ButtonFinger", "ButtonHide"};

std::string shipped(const std::string& scene) {
    std::string text;
    EXPECT_TRUE(engine::ContentLibrary::readFile(STROKEFALL_SOURCE_DIR "/content/scenes/" + scene + ".json", text));
    return text;
}

class StartRoute : public ::testing::Test {
protected:
    StartRoute() {
        tw.world.setStore(&store);
        tw.world.screen() = {750, 1334};
        tw.world.application().version = STROKEFALL_VERSION;
        std::string error;
        EXPECT_TRUE(engine::readSettingsFile(STROKEFALL_SOURCE_DIR "/content/settings.json",
                                             tw.world.application().settings, error))
            << error;
    }
    /// Runs frames until the scene is NAME, noting every scene passed through; false after N.
    bool runUntil(const std::string& name, int n = 600) {
        for (int i = 0; i < n; ++i) {
            if (visited.empty() || visited.back() != tw.world.sceneName()) visited.push_back(tw.world.sceneName());
            if (tw.world.sceneName() == name) return true;
            tw.frames(1);
        }
        return false;
    }
    engine::Object* overlay(const std::string& path) { return tw.find("Canvas")->findChild("ViewArea/" + path); }
    bool anyStageButtonShown() {
        for (const char* b : kStageButtons)
            if (overlay(b)->activeSelf()) return true;
        return false;
    }
    game::MainCode* main() { return tw.find("MainCode")->getComponent<game::MainCode>(); }
    /// Lines that start with one of PREFIXES, in order.
    std::vector<std::string> lines(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> out;
        for (const std::string& l : tw.world.log().captured())
            for (const char* p : prefixes)
                if (l.rfind(p, 0) == 0) {
                    out.push_back(l);
                    break;
                }
        return out;
    }

    engine::MemoryStore store;
    testing_support::TestWorld tw;
    std::vector<std::string> visited;
};

TEST_F(StartRoute, AFreshStartRunsThroughTheAdServiceAndTheConsentSceneToStageOne) {
    ASSERT_TRUE(tw.world.loadSceneNow("intro"));
    tw.frames(1);
    EXPECT_FALSE(anyStageButtonShown());
    ASSERT_TRUE(runUntil("stage1"));
    tw.frames(2);
    EXPECT_EQ(visited, (std::vector<std::string>{"intro", "KivoConsent", "stage1"}));
    EXPECT_EQ(lines({"###:Max:", "##########", "level_start"}),
              (std::vector<std::string>{"###:Max:SdkInitializedEvent", "###:Max:initThisSDK",
                                        "###:Max:InitializeBannerAds", "###:Max:InitializeInterstitialAds",
                                        "###:Max:InitializeRewardedAds", "###:Max:InitializeMRecAds",
                                        "########## [start] current_stage:1",
                                        "level_start=level_index:1,dl_version:" STROKEFALL_VERSION}));
    EXPECT_EQ(lines({"###:GA", "###:Tenjin"}),
              (std::vector<std::string>{"###:GA init...", "###:Tenjin Connect in Start()"}));
    for (const char* b : kStageButtons) EXPECT_TRUE(overlay(b)->activeSelf()) << b;
    // No ad interrupts the stage.
    EXPECT_FALSE(tw.find("AdMediationOverlay")->findChild("Interstitial")->activeSelf());
    EXPECT_FALSE(tw.find("AdMediationOverlay")->findChild("Banner:b0a1e7f2c3d40001")->activeSelf());
}

TEST_F(StartRoute, ALaterStartResumesTheSavedStage) {
    store.setInt("check", 1);
    store.setString("data_dl_version", "0.9.0");
    store.setInt("data_current_stage", 4);
    ASSERT_TRUE(tw.world.loadSceneNow("intro"));
    ASSERT_TRUE(runUntil("stage4"));
    EXPECT_EQ(visited, (std::vector<std::string>{"intro", "KivoConsent", "stage1", "stage4"}));
}

TEST_F(StartRoute, TheStageButtonsNeitherShowNorAnswerBeforeTheFirstStage) {
    // A consent scene that waits, as the real gate does while it asks.
    MemoryScenes scenes(tw.library());
    scenes.texts["intro"] = shipped("intro");
    scenes.texts["KivoConsent"] = R"({"objects": [{"name": "ConsentMarker"}]})";
    scenes.texts["stage1"] = shipped("stage1");
    tw.world.setSceneSource(&scenes);
    ASSERT_TRUE(tw.world.loadSceneNow("intro"));
    ASSERT_TRUE(runUntil("KivoConsent"));
    tw.frames(1);
    EXPECT_FALSE(anyStageButtonShown());
    // Where the next button will be: top right (750 x 1334 is the canvas's own size).
    const glm::vec2 next(750 - 28 - 54, 1334 - 168 - 54);
    EXPECT_EQ(tw.world.system<engine::UiSystem>().hitTest(next), nullptr);
    auto& p = tw.world.pointer();
    p = engine::Pointer{true, true, false, next};
    tw.frames(1);
    p = engine::Pointer{false, false, true, next};
    tw.frames(1);
    p = engine::Pointer{};
    EXPECT_FALSE(main()->next);

    tw.world.loadScene("stage1");  // the gate leads on
    tw.frames(3);
    EXPECT_TRUE(overlay("ButtonNext")->activeSelf());
    EXPECT_EQ(main()->data_stage_status[1], 1);  // started, not cleared
    EXPECT_TRUE(lines({"level_complete"}).empty());
    engine::Rect r;
    ASSERT_TRUE(tw.world.system<engine::UiSystem>().rectOf(*overlay("ButtonNext"), r));
    EXPECT_NEAR(r.center().x, next.x, 1.0f);
    EXPECT_NEAR(r.center().y, next.y, 1.0f);
}

TEST_F(StartRoute, AFullScreenAdTakesTheStrokeThatWouldWinTheStage) {
    std::string text, error;
    ASSERT_TRUE(engine::ContentLibrary::readFile(STROKEFALL_TEST_DIR "/stages/stage1-win.json", text));
    engine::PointerTrack track;
    ASSERT_TRUE(engine::PointerTrack::parse(text, track, error)) << error;
    ASSERT_TRUE(tw.world.loadSceneNow("intro"));
    ASSERT_TRUE(runUntil("stage1"));
    auto* max = tw.find("MaxCode")->getComponent<game::MaxCode>();
    for (int i = 0; i < 300 && !max->interstitial_check(); ++i) tw.frames(1);
    // Shown by a scene event, not from the settings panel: nothing but the ad keeps the stroke off.
    max->interstitial_show();
    ASSERT_TRUE(tw.find("AdMediationOverlay")->findChild("Interstitial")->activeSelf());
    engine::TrackPlayer player(std::move(track));
    while (!player.finished() && tw.world.sceneName() == "stage1") {
        player.apply(tw.world);
        tw.frames(1);
    }
    // Without the ad the stroke wins and the next stage has loaded by now.
    ASSERT_EQ(tw.world.sceneName(), "stage1");
    EXPECT_EQ(tw.find("HandleRayCode")->getComponent<game::HandleRayCode>()->count, 0);
    auto* game = tw.find("GameCode")->getComponent<game::GameCode>();
    EXPECT_FALSE(game->finish || game->dead);
    EXPECT_FALSE(max->checkInterStitialDismissed());
}

TEST_F(StartRoute, TheRowOfTestAdsIsInTheSettingsPanelOnlyInDebugMode) {
    for (const char* debug : {"false", "true"}) {
        testing_support::TestWorld w;
        engine::MemoryStore s;
        w.world.setStore(&s);
        w.world.application().settings = tw.world.application().settings;
        w.world.application().settings["debug"] = debug;
        ASSERT_TRUE(w.world.loadSceneNow("intro"));
        w.frames(1);
        w.find("MainCode")->getComponent<game::MainCode>()->pushedSettingButton();
        w.frames(1);
        engine::Object* row = w.find("Canvas")->findChild("ViewArea/Settings/Stack/AdsDebug");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->activeInHierarchy(), std::string(debug) == "true") << "debug " << debug;
    }
}

}  // namespace
