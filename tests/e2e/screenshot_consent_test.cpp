// The consent dialog, the error dialog and the settings panel's toggle as a player sees them in a
// window: the message (English, Japanese, long) laid out on phone screens, the buttons where the
// layout puts them, the toggle's two faces. STROKEFALL_KEEP_SCREENSHOT=PREFIX keeps the pictures
// as PREFIX-<case>.png.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/object.h"
#include "engine/net/threaded_http_client.h"
#include "engine/platform/sdl2/sdl_backend.h"
#include "engine/render/render_system.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/consent/kivo_consent.h"
#include "game/consent/kivo_consent_dialog.h"
#include "game/flow/main_code.h"
#include "tests/support/local_servers.h"
#include "tests/support/test_world.h"

namespace {

struct Shot {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    glm::ivec3 at(int x, int y) const {  // y from the bottom
        const std::size_t i = (std::size_t(h - 1 - y) * w + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    /// Pixels in the rectangle darker than a white panel's text background.
    int inked(const engine::Rect& r) const {
        int n = 0;
        for (int y = int(r.min.y); y < int(r.max.y); y += 2)
            for (int x = int(r.min.x); x < int(r.max.x); x += 2)
                if (x >= 0 && y >= 0 && x < w && y < h && at(x, y).r < 150) ++n;
        return n;
    }
};

class ScreenshotConsent : public ::testing::Test {
protected:
    // Here, not in open(): a skip in a helper ends only the helper, and the test would run on.
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
    }
    void open(int width, int height) {
        engine::SdlWindowOptions wo;
        wo.width = width;
        wo.height = height;
        std::string error;
        ASSERT_TRUE(window.open(wo, error)) << error;
        tw.world.setBackend(&window);
        // Frames at a fixed 1/60 s as fast as they draw: animations end on time, the test waits not.
        tw.world.time().vSyncCount = 0;
        tw.world.time().targetFrameRate = -1;
        tw.world.setStore(&store);
        tw.world.application().http = std::make_shared<engine::net::ThreadedHttpClient>();
        tw.world.application().settings["consent.developers.0.name"] = "Strokefall Studio";
        tw.world.application().settings["consent.developers.0.privacy_policy_url"] = "https://example.com/privacy";
        tw.world.application().settings["consent.developers.0.terms_of_use_url"] = "https://example.com/terms";
    }
    /// Opens the consent scene against a server answering MESSAGE and draws until the dialog
    /// has opened and its text has been baked.
    Shot dialogWith(const std::string& message) {
        server.reply("/c", 200, std::string(R"({"message": )") + message + "}");
        tw.world.application().settings["consent.developers.0.endpoint"] = server.url("/c");
        EXPECT_TRUE(tw.world.loadSceneNow("KivoConsent"));
        auto* gate = tw.world.find("KivoConsent")->getComponent<game::KivoConsent>();
        gate->LaunchSceneName = "stroke_test";
        for (int i = 0; i < 2000 && gate->_mStatus != game::KivoConsent::ProgressStatus::DisplayedDialog; ++i) {
            step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(gate->_mStatus, game::KivoConsent::ProgressStatus::DisplayedDialog);
        return draw(30);
    }
    /// Frames without drawing (a software renderer makes each drawn frame slow).
    void step(int frames) {
        tw.world.setBackend(nullptr);
        for (int i = 0; i < frames; ++i) tw.world.frame(1.0 / 60.0);
        tw.world.setBackend(&window);
    }
    /// FRAMES more frames, then two drawn ones with every glyph asked for baked.
    Shot draw(int frames) {
        step(frames);
        tw.world.system<engine::RenderSystem>().bakeGlyphs(1e9);
        for (int i = 0; i < 2; ++i) {
            window.setCaptureFrames(i == 1);
            window.beginFrame(tw.world);
            tw.world.frame(1.0 / 60.0);
            window.endFrame(tw.world);
        }
        Shot s;
        EXPECT_TRUE(window.lastFrame(s.rgba, s.w, s.h));
        return s;
    }
    void keep(const char* name) {
        if (const char* prefix = std::getenv("STROKEFALL_KEEP_SCREENSHOT")) {
            std::string error;
            EXPECT_TRUE(window.saveScreenshot(std::string(prefix) + "-" + name + ".png", &error)) << error;
        }
    }
    engine::Rect rectOf(const char* path) {
        engine::Rect r;
        engine::Object* o = tw.world.find("KivoConsent")->findChild(path);
        EXPECT_TRUE(o && tw.world.system<engine::UiSystem>().rectOf(*o, r)) << path;
        return r;
    }
    static constexpr const char* kPanel = "Canvas/ConsentDialog/SafeArea/Panel";

    testing_support::LocalHttpServer server;
    engine::SdlBackend window;
    engine::MemoryStore store;
    testing_support::TestWorld tw;
};

TEST_F(ScreenshotConsent, JapaneseMessageReadsOnASmallPhone) {
    open(360, 780);
    // "We value your privacy. This game is free thanks to ads. Please agree to the use of data."
    const Shot s = dialogWith(
        "\"%D_NAME%\\u306f\\u3001\\u304a\\u5ba2\\u69d8\\u306e\\u30d7\\u30e9\\u30a4\\u30d0\\u30b7\\u30fc\\u3092"
        "\\u5927\\u5207\\u306b\\u3057\\u3066\\u3044\\u307e\\u3059\\u3002\\u3053\\u306e\\u30b2\\u30fc\\u30e0\\u306f"
        "\\u5e83\\u544a\\u306b\\u3088\\u3063\\u3066\\u7121\\u6599\\u3067\\u904a\\u3079\\u307e\\u3059\\u3002"
        "\\u30c7\\u30fc\\u30bf\\u306e\\u5229\\u7528\\u306b\\u540c\\u610f\\u3057\\u3066\\u304f\\u3060\\u3055\\u3044\\u3002\"");
    keep("japanese-360x780");
    ASSERT_EQ(s.w, 360);
    const engine::Rect message = rectOf("Canvas/ConsentDialog/SafeArea/Panel/Scroll/Contents/MessageText");
    EXPECT_GT(message.size().y, 3 * 17.0f) << "the Japanese message wraps over several lines";
    EXPECT_GT(s.inked(message), 200) << "its characters are drawn";
    const engine::Rect agree = rectOf("Canvas/ConsentDialog/SafeArea/Panel/ButtonAgree");
    EXPECT_GE(agree.min.y, 0.0f);
    const glm::ivec3 blue = s.at(int(agree.min.x + 12), int(agree.center().y));
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r, 120);
    const engine::Rect panel = rectOf(kPanel);
    EXPECT_GT(panel.min.x, 0.0f);
    EXPECT_LT(panel.max.x, 360.0f);
}

TEST_F(ScreenshotConsent, LongMessageScrollsBetweenTheTitleAndTheButtons) {
    open(720, 1280);
    std::string longText = "\"";
    for (int i = 0; i < 12; ++i)
        longText += "Our partners may store and access information on your device and process personal data such as "
                    "your advertising identifier for personalised ads and measurement. ";
    const Shot s = dialogWith(longText + "\"");
    keep("long-720x1280");
    const engine::Rect scroll = rectOf("Canvas/ConsentDialog/SafeArea/Panel/Scroll");
    const engine::Rect contents = rectOf("Canvas/ConsentDialog/SafeArea/Panel/Scroll/Contents");
    EXPECT_GT(contents.size().y, 2 * scroll.size().y);
    engine::Object* thumb = tw.world.find("KivoConsent")->findChild("Canvas/ConsentDialog/SafeArea/Panel/Scroll/Thumb");
    ASSERT_TRUE(thumb && thumb->activeSelf()) << "a long text shows its scrollbar";
    // Below the scroll view the text is clipped: the rule and the buttons stay clear.
    const engine::Rect agree = rectOf("Canvas/ConsentDialog/SafeArea/Panel/ButtonAgree");
    EXPECT_LT(agree.max.y, scroll.min.y);
    const engine::Rect gap{{scroll.min.x, agree.max.y + 4}, {scroll.max.x, scroll.min.y - 4}};
    EXPECT_EQ(s.inked(gap), 0);
}

TEST_F(ScreenshotConsent, TabletShowsTheWholeEnglishDialog) {
    open(768, 1024);
    dialogWith("\"We keep this game free by showing ads. With your permission we and our partners use data "
               "about your device to show ads that suit you.\"");
    keep("english-768x1024");
    const engine::Rect panel = rectOf(kPanel);
    EXPECT_GT(panel.min.y, 0.0f);
    EXPECT_LT(panel.max.y, 1024.0f);
}

TEST_F(ScreenshotConsent, ErrorDialogOffersToTryAgain) {
    open(720, 1280);
    ASSERT_TRUE(tw.world.loadSceneNow("KivoConsent"));
    tw.world.find("KivoConsent")->getComponent<game::KivoConsent>()->setEnabled(false);  // no request
    tw.world.find("ErrorDialog")->getComponent<game::KivoConsentErrorDialog>()->Show();
    const Shot s = draw(40);
    keep("error-720x1280");
    const engine::Rect retry = rectOf("Canvas/ErrorDialog/SafeArea/Panel/ButtonRetry");
    EXPECT_GT(s.at(int(retry.min.x + 14), int(retry.center().y)).b, 200);
    EXPECT_GT(s.inked(rectOf("Canvas/ErrorDialog/SafeArea/Panel/Title")), 50);
}

TEST_F(ScreenshotConsent, SettingsPanelShowsTheToggleOnceConsentIsSettled) {
    open(720, 1280);
    store.setInt("kivoisconsent", 1);
    ASSERT_TRUE(tw.world.loadSceneNow("intro"));
    step(2);
    engine::Object* settings = tw.world.find("Canvas")->findChild("ViewArea/Settings");
    ASSERT_NE(settings, nullptr);
    settings->setActive(true);
    Shot on = draw(20);
    keep("settings-on");
    engine::Object* row = settings->findChild("Stack/Panel/OptOut");
    ASSERT_TRUE(row && row->activeInHierarchy());
    engine::Rect sw;
    ASSERT_TRUE(tw.world.system<engine::UiSystem>().rectOf(*row->findChild("Switch"), sw));
    const glm::ivec3 green = on.at(int(sw.min.x + 8), int(sw.center().y));
    EXPECT_GT(green.g, green.r + 60) << "collection on: the green face";
    row->getComponent<engine::Button>()->click();
    Shot off = draw(4);
    keep("settings-off");
    const glm::ivec3 grey = off.at(int(sw.max.x - 8), int(sw.center().y));
    EXPECT_LT(std::abs(grey.g - grey.r), 30) << "collection off: the grey face";
    EXPECT_EQ(store.getInt("kivo_optout"), 1);
}

}  // namespace
