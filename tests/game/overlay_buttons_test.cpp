// The overlay's show and hide operations, the button handlers and their flags, clean-screen
// mode, the settings panel and the privacy-policy button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/store/sqlite_store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "../engine/store_test_dir.h"
#include "overlay_fixture.h"

using game::MainCode;

namespace {

// Six of the show operations share one shape, so a table of member pointers drives them. Each row
// pairs an operation with the path it must affect, and a row with the wrong path would fail on its
// first or second check.
TEST(OverlayButtons, ShowAndHideOperationsActOnTheirPaths) {
    struct Case {
        void (MainCode::*op)(bool);
        const char* path;
    } cases[] = {
        {&MainCode::showSettingButton, "ViewArea/ButtonSettings"}, {&MainCode::showRetryButton, "ViewArea/ButtonRetry"},
        {&MainCode::showNextButton, "ViewArea/ButtonNext"},       {&MainCode::showFingerButton, "ViewArea/ButtonFinger"},
        {&MainCode::showHideButton, "ViewArea/ButtonHide"},       {&MainCode::showFullButton, "ViewArea/ButtonFull"},
    };
    // One overlay serves the whole table. Each row ends with its own button shown, so a row leaves
    // nothing hidden for the next.
    overlay_testing::Overlay o;
    for (const Case& c : cases) {
        (o.main->*c.op)(false);
        EXPECT_FALSE(o.shown(c.path)) << c.path;
        // Found while hidden, so it can be shown again.
        (o.main->*c.op)(true);
        EXPECT_TRUE(o.shown(c.path)) << c.path;
    }
    // The start object is a root of its own, reached through the objectStart reference and not by
    // a path under the canvas, so it is checked apart from the table.
    o.main->showStart(false);
    EXPECT_FALSE(o.root("Start").activeSelf());
}

TEST(OverlayButtons, MissingOverlayPieceEndsTheStep) {
    overlay_testing::Overlay o;
    // Destroying an object takes effect at the flush, so both calls are needed before the lookup
    // by path can come back empty.
    o.at("ViewArea/ButtonNext").destroy();
    o.tw.world.flushDestroyed();
    // guarded returns false when the step inside it ends early, so a false result here is the
    // expected outcome. A missing child and a null reference must both end the step in this way.
    EXPECT_FALSE(engine::guarded([&] { o.main->showNextButton(true); }));
    o.main->objectStage = nullptr;
    EXPECT_FALSE(engine::guarded([&] { o.main->showStage(true, 2); }));
    // Through a button the handler fails quietly and the frame goes on.
    o.at("ViewArea/Settings").destroy();
    o.tw.world.flushDestroyed();
    // The tap still counts as a click although its handler fails: the result of click says that
    // the button was pressed, not that the handler got to its end.
    EXPECT_TRUE(o.tap("ViewArea/ButtonSettings"));
    // The flag must not be set before the panel has been found. Otherwise the game would believe
    // that a panel is open which nobody can see or close.
    EXPECT_FALSE(o.main->setting);
    o.tw.frames(1);
}

TEST(OverlayButtons, FlagButtonsSetTheirFlags) {
    overlay_testing::Overlay o;
    // The full button is inactive in the scene, so it is shown before it is tapped.
    o.main->showFullButton(true);
    EXPECT_TRUE(o.tap("ViewArea/ButtonFull"));
    EXPECT_TRUE(o.tap("ViewArea/ButtonNext"));
    EXPECT_TRUE(o.tap("ViewArea/ButtonRetry"));
    // The three flags are read only after the three taps, which also shows that no handler clears
    // the flag of another. No frame runs in between, so no per-frame step can use them up first.
    EXPECT_TRUE(o.main->full);
    EXPECT_TRUE(o.main->next);
    EXPECT_TRUE(o.main->retry);
    EXPECT_TRUE(o.tap("ViewArea/ButtonFinger"));
    EXPECT_TRUE(o.main->finger);
    // The finger button is a toggle, unlike the three above: a second tap takes the flag back to
    // false.
    EXPECT_TRUE(o.tap("ViewArea/ButtonFinger"));
    EXPECT_FALSE(o.main->finger);
}

// The setting flag and the panel's visibility must change together, both on opening and on
// closing.
TEST(OverlayButtons, SettingsPanelOpensAndClosesAndPausesDrawing) {
    overlay_testing::Overlay o;
    EXPECT_TRUE(o.tap("ViewArea/ButtonSettings"));
    EXPECT_TRUE(o.shown("ViewArea/Settings"));
    EXPECT_TRUE(o.main->setting);
    EXPECT_TRUE(o.tap("ViewArea/Settings/ButtonClose"));
    EXPECT_FALSE(o.shown("ViewArea/Settings"));
    EXPECT_FALSE(o.main->setting);
}

TEST(OverlayButtons, CleanScreenModeOnAndOff) {
    overlay_testing::Overlay o;
    o.main->current_stage = 7;
    // setStatus puts up the label for current_stage, giving a visible "Stage 7" for clean-screen
    // mode to take away.
    o.main->setStatus();
    ASSERT_TRUE(o.stage().activeSelf());

    EXPECT_TRUE(o.tap("ViewArea/ButtonHide"));
    EXPECT_TRUE(o.main->hide);
    EXPECT_FALSE(o.stage().activeSelf());
    // Only the images are switched off. The objects stay active, and the next button keeps its
    // image because it is not among those that this mode blanks.
    EXPECT_FALSE(o.imageEnabled("ViewArea/ButtonSettings"));
    EXPECT_FALSE(o.imageEnabled("ViewArea/ButtonRetry"));
    EXPECT_TRUE(o.shown("ViewArea/ButtonSettings"));  // the buttons stay
    EXPECT_TRUE(o.imageEnabled("ViewArea/ButtonNext"));
    // While on, any showStage keeps the label hidden.
    o.main->showStage(true, 8);
    EXPECT_FALSE(o.stage().activeSelf());
    // The text is still 7 and not 8: while hide is set, showStage leaves the label's text alone as
    // well as its visibility.
    EXPECT_EQ(o.label(), "Stage 7");

    // The same button ends the mode. It was never blanked or deactivated, so the player can find
    // the way back.
    EXPECT_TRUE(o.tap("ViewArea/ButtonHide"));
    EXPECT_FALSE(o.main->hide);
    EXPECT_TRUE(o.stage().activeSelf());
    EXPECT_EQ(o.label(), "Stage 7");
    EXPECT_TRUE(o.imageEnabled("ViewArea/ButtonSettings"));
    EXPECT_TRUE(o.imageEnabled("ViewArea/ButtonRetry"));
}

// Hiding the label through the argument differs from hiding it by clean-screen mode. Here hide is
// off, so the text is written although the label goes inactive, and a later show has the right
// stage number.
TEST(OverlayButtons, HiddenLabelStillTakesItsText) {
    overlay_testing::Overlay o;
    o.main->showStage(false, 3);
    EXPECT_FALSE(o.stage().activeSelf());
    EXPECT_EQ(o.label(), "Stage 3");
}

// The scheme is matched without regard to case, and something must follow it. Other schemes are
// refused, and so is an address with a space or a line break in it, even when it begins correctly.
TEST(OverlayButtons, PrivacyPolicyOpensOnlyWebAddresses) {
    struct Case {
        const char* setting;
        bool opens;
    } cases[] = {
        {"https://example.com/privacy", true},
        {"HTTP://example.com/p?x=1", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--arg", false},
        {"https://", false},
        {"", false},
    };
    // A fresh overlay for each row keeps the setting and the recorded calls of one row out of the
    // next.
    for (const Case& c : cases) {
        overlay_testing::Overlay o;
        std::vector<std::string> opened;
        // Stands in for the platform's browser launcher. It records what it is given and returns
        // true, which the handler takes as a page that opened.
        o.tw.world.application().openUrl = [&](const std::string& u) {
            opened.push_back(u);
            return true;
        };
        // The key is added only for a row that has text. For a row without any, the setting stays
        // absent.
        if (*c.setting) o.tw.world.application().settings["privacy_policy_url"] = c.setting;
        o.main->pushedSettingButton();
        EXPECT_TRUE(o.tap("ViewArea/Settings/ButtonPP"));
        // This has to be an assertion that stops the test, because the check below reads
        // opened[0], which does not exist when nothing was opened.
        ASSERT_EQ(opened.size(), c.opens ? 1u : 0u) << c.setting;
        if (c.opens) {
            // The address is handed on exactly as configured. The upper-case HTTP of the second
            // row, for example, is accepted but not rewritten.
            EXPECT_EQ(opened[0], c.setting);
        }
        EXPECT_TRUE(o.main->setting);  // the panel stays open
    }
}

// Where no browser can be started the player still learns where the policy is: its address
// shows under the button for a few seconds, and goes again.
TEST(OverlayButtons, PrivacyAddressShowsForAFewSecondsWhenThePageCannotBeOpened) {
    // The first pass leaves openUrl as the fixture has it, and the second installs a launcher that
    // reports failure. Both must lead to the same log line and the same visible address.
    for (bool launcher : {false, true}) {
        overlay_testing::Overlay o;
        if (launcher) o.tw.world.application().openUrl = [](const std::string&) { return false; };
        o.tw.world.application().settings["privacy_policy_url"] = "https://example.com/privacy";
        o.main->pushedSettingButton();
        EXPECT_TRUE(o.tap("ViewArea/Settings/ButtonPP"));
        EXPECT_TRUE(o.tw.world.log().contains("### privacy policy page could not be opened"));
        engine::Object& address = o.at("ViewArea/Settings/Stack/Panel/PrivacyRow/Address");
        EXPECT_TRUE(address.activeSelf());
        EXPECT_EQ(address.getComponent<engine::Text>()->text, "Open in a browser: https://example.com/privacy");
        // Frames are a sixtieth of a second. The first run stops 10 frames short of the limit and
        // the next goes 10 past it, so rounding in the summed frame times cannot decide the
        // result. A limit of 5 seconds, for instance, would be checked at 290 and 310 frames.
        o.tw.frames(int(MainCode::kPrivacyAddressSeconds * 60.0f) - 10);
        EXPECT_TRUE(address.activeSelf());
        o.tw.frames(20);
        EXPECT_FALSE(address.activeSelf());
    }
    // A refused address is not shown.
    overlay_testing::Overlay o;
    o.tw.world.application().settings["privacy_policy_url"] = "file:///etc/passwd";
    // The panel is not opened first here. The check below reads the address's own active flag, so
    // it holds whether or not the panel around it is showing.
    EXPECT_TRUE(o.tap("ViewArea/Settings/ButtonPP"));
    EXPECT_FALSE(o.at("ViewArea/Settings/Stack/Panel/PrivacyRow/Address").activeSelf());
}

// The sound switch in the settings panel mutes everything and survives a relaunch: it is kept
// in the saved store under a key of its own, beside the progress.
TEST(OverlayButtons, SoundSwitchMutesAndIsRememberedAcrossLaunches) {
    store_testing::TempDir dir;
    engine::Log log;
    std::string error;
    // One launch of the game against the same database file. The store is opened before the
    // overlay and so outlives it, which matters because the world holds only a plain pointer to
    // it. A failed assertion in here leaves this launch only, not the whole test.
    auto launch = [&](auto&& body) {
        auto saved = engine::SqliteStore::open(dir.file("progress.db"), log, error);
        ASSERT_TRUE(saved) << error;
        overlay_testing::Overlay o(1080, 2340, overlay_testing::kOverlayScene, saved.get());
        body(o, *saved);
        o.tw.world.shutdown();
    };
    // The icon name is what the player sees of the switch, so it is checked beside the audio
    // system's own muted state.
    auto looks = [](overlay_testing::Overlay& o) {
        return o.at("ViewArea/Settings/Stack/Panel/Header/ButtonSound").getComponent<engine::Image>()->icon;
    };
    launch([&](overlay_testing::Overlay& o, engine::KeyValueStore& saved) {
        // A first launch plays sound.
        EXPECT_FALSE(saved.hasKey(MainCode::kPrefSound));
        EXPECT_FALSE(o.tw.world.system<engine::AudioSystem>().muted());
        EXPECT_EQ(looks(o), "sound");
        o.main->pushedSettingButton();
        EXPECT_TRUE(o.tap("ViewArea/Settings/Stack/Panel/Header/ButtonSound"));
        EXPECT_TRUE(o.tw.world.system<engine::AudioSystem>().muted());
        EXPECT_EQ(looks(o), "sound_off");
        o.tw.frames(1);
    });
    launch([&](overlay_testing::Overlay& o, engine::KeyValueStore& saved) {
        // The fallback of -1 tells a missing key from a stored 0. Muted is stored as 0 and audible
        // as 1.
        EXPECT_EQ(saved.getInt(MainCode::kPrefSound, -1), 0);
        EXPECT_TRUE(o.tw.world.system<engine::AudioSystem>().muted());
        EXPECT_EQ(looks(o), "sound_off");
        // The progress keys are as they always were.
        EXPECT_EQ(saved.getInt("data_active_count", 0), 2);
        EXPECT_TRUE(o.tap("ViewArea/Settings/Stack/Panel/Header/ButtonSound"));
        EXPECT_FALSE(o.tw.world.system<engine::AudioSystem>().muted());
        o.tw.frames(1);
    });
    launch([&](overlay_testing::Overlay& o, engine::KeyValueStore& saved) {
        // Turning the sound on again stores an explicit 1 and does not remove the key.
        EXPECT_EQ(saved.getInt(MainCode::kPrefSound, -1), 1);
        EXPECT_FALSE(o.tw.world.system<engine::AudioSystem>().muted());
        EXPECT_EQ(looks(o), "sound");
    });
}

}  // namespace
