// The start-up route and the ad formats in a real window (under Xvfb in the suite): the game
// comes up through the entry scene to stage 1, and in debug mode the settings panel's row shows
// and closes each format, drawn over the stage where a player would see it.
// STROKEFALL_AD_SHOTS=DIR keeps a PNG of every step there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/platform/sdl2/sdl_backend.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "game/flow/main_code.h"
#include "game/services/max_code.h"
#include "sdk/ad_mediation.h"
#include "tests/support/test_world.h"

namespace {

struct Frame {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    // X from the left, Y from the bottom, like the pointer.
    glm::ivec3 at(int x, int y) const {
        const std::size_t i = (std::size_t(h - 1 - y) * w + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

bool near(glm::ivec3 got, glm::ivec3 want) {
    return std::abs(got.r - want.r) <= 8 && std::abs(got.g - want.g) <= 8 && std::abs(got.b - want.b) <= 8;
}

class WindowAdFormats : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
        engine::SdlWindowOptions wo;
        wo.width = 720;
        wo.height = 1280;
        std::string error;
        ASSERT_TRUE(window.open(wo, error)) << error;
        window.setCaptureFrames(true);
        auto& settings = tw.world.application().settings;
        ASSERT_TRUE(engine::readSettingsFile(STROKEFALL_SOURCE_DIR "/content/settings.json", settings, error)) << error;
        settings["debug"] = "true";
        // Short waits: the window runs in real time.
        settings["ads.init_seconds"] = "0.1";
        settings["ads.load_seconds"] = "0.1";
        settings["ads.interstitial_close_seconds"] = "0.5";
        settings["ads.rewarded_seconds"] = "0.5";
        tw.world.setStore(&store);
        tw.world.setBackend(&window);
    }
    void frames(int n) { tw.world.runFrames(n); }
    /// Runs until the current scene is NAME (at most N frames).
    bool reach(const std::string& name, int n = 300) {
        for (int i = 0; i < n && tw.world.sceneName() != name; ++i) tw.world.runFrame();
        return tw.world.sceneName() == name;
    }
    /// Taps the game overlay's button at PATH below "Canvas" (as the handler a tap would call).
    void tap(const std::string& path) {
        engine::Object* canvas = tw.find("Canvas");
        ASSERT_NE(canvas, nullptr);
        engine::Object* o = canvas->findChild(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        ASSERT_TRUE(o->getComponent<engine::Button>()->click()) << path;
        frames(3);
    }
    void tapAd(const std::string& path) {
        engine::Object* o = tw.find("AdMediationOverlay")->findChild(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        ASSERT_TRUE(o->getComponent<engine::Button>()->click()) << path;
        frames(3);
    }
    Frame shot(const std::string& name) {
        Frame f;
        EXPECT_TRUE(window.lastFrame(f.rgba, f.w, f.h));
        if (const char* dir = std::getenv("STROKEFALL_AD_SHOTS")) {
            EXPECT_TRUE(window.saveScreenshot(std::string(dir) + "/" + name + ".png"));
        }
        return f;
    }
    game::MaxCode& max() { return *tw.find("MaxCode")->getComponent<game::MaxCode>(); }

    engine::SdlBackend window;
    engine::MemoryStore store;
    testing_support::TestWorld tw;
};

TEST_F(WindowAdFormats, EachFormatShowsAndClosesOverTheStage) {
    ASSERT_TRUE(tw.world.loadSceneNow("intro"));
    frames(2);
    shot("intro");
    ASSERT_TRUE(reach("stage1"));
    frames(30);
    shot("stage1");

    tap("ViewArea/ButtonSettings");
    const glm::ivec3 bottomLeft = shot("settings").at(4, 4);
    tap("ViewArea/Settings/Stack/AdsDebug/BannerShow");
    Frame banner = shot("banner");
    EXPECT_TRUE(near(banner.at(4, 4), {0, 0, 0})) << "the banner strip is black at the bottom";

    tap("ViewArea/Settings/Stack/AdsDebug/MRecShow");
    shot("mrec-centre");
    tap("ViewArea/Settings/Stack/AdsDebug/MRecBottom");
    shot("mrec-bottom");
    tap("ViewArea/Settings/Stack/AdsDebug/MRecHide");
    tap("ViewArea/Settings/Stack/AdsDebug/BannerHide");
    EXPECT_TRUE(near(shot("views-hidden").at(4, 4), bottomLeft)) << "the banner is gone again";

    auto& ads = tw.world.system<sdk::AdMediation>();
    ASSERT_TRUE(ads.isInterstitialReady(max().interstitialAdUnitId));
    tap("ViewArea/Settings/Stack/AdsDebug/Interstitial");
    Frame inter = shot("interstitial");
    EXPECT_TRUE(near(inter.at(4, 640), {10, 15, 28})) << "the interstitial covers the screen";
    EXPECT_FALSE(max().checkInterStitialDismissed());
    frames(40);
    shot("interstitial-closable");
    tapAd("Interstitial/Close");
    EXPECT_TRUE(max().checkInterStitialDismissed());
    EXPECT_FALSE(near(shot("interstitial-closed").at(4, 640), {10, 15, 28}));

    frames(12);  // the next interstitial and the rewarded ad load
    tap("ViewArea/Settings/Stack/AdsDebug/Rewarded");
    shot("rewarded-countdown");
    EXPECT_FALSE(max().checkRewardDismissed());
    frames(45);
    shot("rewarded-earned");
    tapAd("Rewarded/Close");
    EXPECT_TRUE(max().checkRewardDismissed());

    tap("ViewArea/Settings/Stack/AdsDebug/Debugger");
    shot("debugger");
    EXPECT_TRUE(ads.mediationDebuggerShown());
    tapAd("Debugger/Panel/Close");
    EXPECT_FALSE(ads.mediationDebuggerShown());

    tap("ViewArea/Settings/Stack/Panel/Header/ButtonClose");
    EXPECT_EQ(tw.world.sceneName(), "stage1");
}

}  // namespace
