// MainCode's animation helpers and operating-system version helpers.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "overlay_fixture.h"

using game::MainCode;

namespace {

// A part is a whole number found between the dots, the first one after the iOS or iPhone OS name.
// "iOS 14.4.1" gives 14 and 4. A part that is missing, too large for an int or mixed with other
// characters gives -1, without spoiling the other part: "iOS 1x.2" still has a minor version of 2.
TEST(OverlayHelpers, VersionPartsOfOperatingSystemDescriptions) {
    struct Case {
        const char* os;
        int major, minor;
    } cases[] = {
        {"iOS 14.4.1", 14, 4},
        {"iPhone OS 9.3", 9, 3},
        {"iOS 15", 15, -1},
        {"iOS 16.0", 16, 0},
        {"iPhone OS 10.3.3", 10, 3},
        {"Android OS 11 / API-30 (RP1A.200720.012/G991BXXU3AUE1)", -1, 200720},  // taken as written
        {"Linux 6.1 Debian", -1, -1},
        {"", -1, -1},
        {"iOS .5", -1, 5},
        {"iOS 99999999999.1", -1, 1},
        {"iOS 1x.2", -1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainCode::osVersionPart(c.os, 0), c.major) << c.os;
        EXPECT_EQ(MainCode::osVersionPart(c.os, 1), c.minor) << c.os;
    }
    overlay_testing::Overlay o;
    // The member functions read the description from the application object, so setting it here is
    // enough to pose as another system.
    o.tw.world.application().operatingSystem = "iOS 14.4.1";
    EXPECT_EQ(o.main->getiOSMajorVersion(), 14);
    EXPECT_EQ(o.main->getiOSMinorVersion(), 4);
    o.main->reviewFromiOS();
}

// The states last 4 and 0.5 seconds so that a fade measured in state lengths would show up. A
// share of 0.3 would take 1.2 seconds from LONG and 0.15 from SHORT, and each would fail one of
// the checks below.
TEST(OverlayHelpers, CrossFadeLastsPointThreeSecondsWhateverTheStateLength) {
    const char* scene = R"({"objects": [{"name": "model", "children": [{"name": "bone"}], "components": [
      {"class": "Animator", "controller": {"states": [
        {"name": "LONG", "clip": {"length": 4, "loop": true, "curves": [{"path": "bone", "property": "position", "keys": [[0, 0, 0, 0]]}]}},
        {"name": "SHORT", "clip": {"length": 0.5, "loop": true, "curves": [{"path": "bone", "property": "position", "keys": [[0, 1, 0, 0]]}]}}]}}]}]})";
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {{"LONG", "SHORT"}, {"SHORT", "LONG"}};
    for (const Case& c : cases) {
        testing_support::TestWorld tw;
        tw.load(scene);
        engine::Object* model = tw.find("model");
        auto* animator = model->getComponent<engine::Animator>();
        animator->play(c.from);
        // Lets the starting state take hold, so the fade has something to leave.
        tw.frames(1);
        MainCode main;  // the helper needs no world of its own
        main.crossFade(model, c.to);
        EXPECT_TRUE(animator->isInTransition());
        // 0.3 seconds is exactly 18 frames, where rounding could go either way, so the checks sit
        // one frame before it and one after.
        tw.frames(17);  // 0.283 s
        EXPECT_TRUE(animator->isInTransition()) << c.from;
        tw.frames(2);  // 0.317 s
        EXPECT_FALSE(animator->isInTransition()) << c.from;
        EXPECT_EQ(animator->currentStateName(), c.to);
    }
    // Without an animator the step fails.
    testing_support::TestWorld tw;
    engine::Object& bare = tw.world.createObject("bare");
    MainCode main;
    EXPECT_FALSE(engine::guarded([&] { main.crossFade(&bare, "IDLE"); }));
    // A null object must end the step in the same way as one without an animator.
    EXPECT_FALSE(engine::guarded([&] { main.crossFade(nullptr, "IDLE"); }));
}

TEST(OverlayHelpers, ClipHelpersSetSpeedAndReportPlaying) {
    overlay_testing::Overlay o;
    engine::Object* good = o.logo().findChild("anim_goodjob");
    // The speed can be set while the clip is not playing, and setting it does not start the clip.
    o.main->setAnimationSpeed(good, "anim_goodjob_in", 0.5f);
    EXPECT_FLOAT_EQ(o.picture("anim_goodjob").speed("anim_goodjob_in"), 0.5f);
    EXPECT_FALSE(o.main->checkIsPlayAnimation(good, "anim_goodjob_in"));
    // The logo root starts inactive in the scene, so it is made active before the clip is started.
    o.logo().setActive(true);
    o.main->setAnimation(good, "anim_goodjob_in");
    EXPECT_TRUE(o.main->checkIsPlayAnimation(good, "anim_goodjob_in"));
    // Starting a clip puts its speed back to 1, so a custom speed has to be set after setAnimation
    // and not before it.
    EXPECT_FLOAT_EQ(o.picture("anim_goodjob").speed("anim_goodjob_in"), 1.0f);
    EXPECT_FALSE(engine::guarded([&] { o.main->setAnimationSpeed(good, "missing", 1.0f); }));
    // An object without a clip player is an error and not a plain "not playing": the step ends
    // instead of returning false.
    EXPECT_FALSE(engine::guarded([&] { o.main->checkIsPlayAnimation(&o.stage(), "anim_goodjob_in"); }));
}

}  // namespace
