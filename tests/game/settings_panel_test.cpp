// The shipped settings panel laid out on phone and tablet screens, with the opt-out row shown or
// not (before consent is settled it is hidden), in normal play and in debug mode (the card of test
// ads under it), and with the privacy address that could not be opened: the rows stack with no
// gap, nothing overlaps, and all of it lies on the screen.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/object.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "engine/ui/ui_system.h"
#include "game/flow/main_code.h"
#include "tests/support/test_world.h"

namespace {

struct Case {
    int width, height;
    bool consented, debug;
};

class SettingsPanel : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const Case& c = GetParam();
        tw.world.setStore(&store);
        tw.world.screen() = {c.width, c.height};
        std::string error;
        ASSERT_TRUE(engine::readSettingsFile(STROKEFALL_SOURCE_DIR "/content/settings.json",
                                             tw.world.application().settings, error))
            << error;
        tw.world.application().settings["debug"] = c.debug ? "true" : "false";
        if (c.consented) store.setInt("kivoisconsent", 1);
        ASSERT_TRUE(tw.world.loadSceneNow("intro"));
        tw.frames(1);
        tw.find("MainCode")->getComponent<game::MainCode>()->pushedSettingButton();
        tw.frames(1);
    }
    engine::Object& at(const std::string& path) {
        engine::Object* o = tw.find("Canvas")->findChild("ViewArea/Settings/Stack/" + path);
        if (!o) throw std::runtime_error("no " + path);
        return *o;
    }
    engine::Rect rect(const std::string& path) {
        engine::Rect r;
        EXPECT_TRUE(tw.world.system<engine::UiSystem>().rectOf(at(path), r)) << path;
        return r;
    }
    bool shown(const std::string& path) { return at(path).activeInHierarchy(); }
    void expectOnScreen(const engine::Rect& r, const std::string& what) {
        const Case& c = GetParam();
        EXPECT_GE(r.min.x, 0.0f) << what;
        EXPECT_GE(r.min.y, 0.0f) << what;
        EXPECT_LE(r.max.x, float(c.width)) << what;
        EXPECT_LE(r.max.y, float(c.height)) << what;
    }

    engine::MemoryStore store;
    testing_support::TestWorld tw;
};

TEST_P(SettingsPanel, RowsStackWithoutGapsAndNothingOverlaps) {
    const Case& c = GetParam();
    EXPECT_EQ(shown("Panel/OptOut"), c.consented);
    EXPECT_EQ(shown("AdsDebug"), c.debug);
    const engine::Rect panel = rect("Panel");
    expectOnScreen(panel, "the panel");
    // What sits just above the privacy button: the toggle when it is shown, else the tagline.
    const engine::Rect above = rect(c.consented ? "Panel/OptOut" : "Panel/Version");
    const engine::Rect privacy = rect("Panel/PrivacyRow/ButtonPP");
    const float gap = above.min.y - privacy.max.y;
    EXPECT_GT(gap, 0.0f);
    EXPECT_LT(gap, 0.05f * float(c.height)) << "no empty row between them";
    if (c.debug) {
        const engine::Rect card = rect("AdsDebug");
        expectOnScreen(card, "the test ads card");
        EXPECT_LT(card.max.y, panel.min.y) << "the card lies under the panel";
    }
    // The address the browser could not take shows under its button, inside the panel, and
    // moves nothing.
    tw.find("MainCode")->getComponent<game::MainCode>()->showPrivacyAddress("Open in a browser: https://example.com/privacy");
    tw.frames(1);
    const engine::Rect address = rect("Panel/PrivacyRow/Address");
    EXPECT_LT(address.max.y, privacy.min.y + 1.0f);
    EXPECT_GT(address.min.y, panel.min.y);
    const engine::Rect after = rect("Panel");
    EXPECT_NEAR(after.min.y, panel.min.y, 0.5f);
    EXPECT_NEAR(after.max.y, panel.max.y, 0.5f);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return std::to_string(c.width) + "x" + std::to_string(c.height) + (c.consented ? "_toggle" : "_notoggle") +
           (c.debug ? "_debug" : "");
}

INSTANTIATE_TEST_SUITE_P(Screens, SettingsPanel,
                         ::testing::Values(Case{720, 1280, true, false}, Case{720, 1280, false, true},
                                           Case{720, 1560, true, true}, Case{720, 1560, false, false},
                                           Case{768, 1024, true, true}, Case{768, 1024, false, true},
                                           Case{360, 780, true, true}),
                         caseName);

}  // namespace
