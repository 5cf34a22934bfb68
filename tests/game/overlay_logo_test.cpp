// The success and failure overlay: which clips each call starts, clean-screen mode, and the
// real overlay clips bringing the pictures in and out.
#include <gtest/gtest.h>

#include <string>

#include "overlay_fixture.h"

namespace {

// Each call drives both pictures. The one being shown gets its in clip and the other its out clip,
// so a verdict also clears away the one before it. The names come in the fixture's fixed order,
// the success picture first, whichever call was made.
TEST(OverlayLogo, ClipsStartedByEachCall) {
    overlay_testing::Overlay o;
    o.main->showLogoSuccess(true);
    EXPECT_TRUE(o.logo().activeSelf());
    EXPECT_EQ(o.playing(), "anim_goodjob_in anim_failed_out");

    o.tw.frames(10);
    o.main->showLogoMiss(true);
    EXPECT_TRUE(o.logo().activeSelf());
    // Each picture has switched to its opposite clip and the earlier one no longer counts as
    // playing, although only 10 frames have passed.
    EXPECT_EQ(o.playing(), "anim_goodjob_out anim_failed_in");
    EXPECT_FLOAT_EQ(o.picture("anim_failed").time("anim_failed_in"), 0.0f);

    o.main->showLogoMiss(false);
    EXPECT_FALSE(o.logo().activeSelf());
    // Hiding deactivates the root and also starts the out clip of the picture named by the call.
    // The clip counts as playing even under an inactive root.
    EXPECT_EQ(o.playing(), "anim_goodjob_out anim_failed_out");

    o.main->showLogoSuccess(false);
    EXPECT_FALSE(o.logo().activeSelf());
}

TEST(OverlayLogo, ALossReportedTwiceRestartsTheClipsFromTheirBeginning) {
    overlay_testing::Overlay o;
    o.main->showLogoMiss(true);
    o.tw.frames(12);
    // Twelve frames are 0.2 seconds, so the clip is well under way. Without this the later check
    // for time 0 could pass with no restart.
    ASSERT_GT(o.picture("anim_failed").time("anim_failed_in"), 0.1f);
    // An odd speed serves as a marker: the second call must reset the speed as well as the time.
    o.picture("anim_failed").setSpeed("anim_failed_in", 3.0f);
    o.main->showLogoMiss(true);
    EXPECT_FLOAT_EQ(o.picture("anim_failed").time("anim_failed_in"), 0.0f);
    EXPECT_FLOAT_EQ(o.picture("anim_failed").speed("anim_failed_in"), 1.0f);
}

TEST(OverlayLogo, CleanScreenShowsTheRootWithoutStartingClips) {
    for (bool success : {true, false}) {
        overlay_testing::Overlay o;
        // The flag is set directly, so only its effect on the logo calls is tested and not the
        // rest of what the hide button does.
        o.main->hide = true;
        if (success) o.main->showLogoSuccess(true);
        else o.main->showLogoMiss(true);
        EXPECT_TRUE(o.logo().activeSelf());
        EXPECT_EQ(o.playing(), "");
        // A full second is longer than the in clips need, so a clip started by mistake would have
        // changed the scale by now.
        o.tw.frames(60);
        // The pictures stay as they rest: out of sight.
        EXPECT_FLOAT_EQ(o.logo().findChild("anim_goodjob")->transform().localScale().x, 0.0f);
        EXPECT_FLOAT_EQ(o.logo().findChild("anim_failed")->transform().localScale().x, 0.0f);
    }
}

TEST(OverlayLogo, PicturesPopInAndTheHiddenOneStaysOutOfSight) {
    overlay_testing::Overlay o;
    engine::Object& good = *o.logo().findChild("anim_goodjob");
    engine::Object& failed = *o.logo().findChild("anim_failed");
    o.main->showLogoSuccess(true);
    // Looks early, while the in clip is still running, since a flash of the other picture would
    // come in its first frames.
    o.tw.frames(3);
    // The failure picture's out clip never flashes it: it was already out of sight.
    EXPECT_FLOAT_EQ(failed.transform().localScale().x, 0.0f);
    EXPECT_GT(good.transform().localScale().x, 0.0f);
    // Makes 60 frames in all. The in clip has ended by then, and the picture must keep its last
    // pose, full scale at the centre, and not fall back to the scale of 0 it has in the scene.
    o.tw.frames(57);
    EXPECT_FALSE(o.main->checkIsPlayAnimation(&good, "anim_goodjob_in"));
    EXPECT_NEAR(good.transform().localScale().x, 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(good.transform().localPosition()), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(failed.transform().localScale().x, 0.0f);

    o.main->showLogoMiss(true);
    o.tw.frames(60);
    // Unlike the failure picture above, this one was in full view, so its out clip has to bring it
    // down from 1 to 0.
    EXPECT_NEAR(good.transform().localScale().x, 0.0f, 1e-5f);
    EXPECT_NEAR(failed.transform().localScale().x, 1.0f, 1e-5f);
}

TEST(OverlayLogo, MissingPictureEndsTheStepAfterTheRootIsShown) {
    overlay_testing::Overlay o;
    o.logo().findChild("anim_failed")->destroy();
    o.tw.world.flushDestroyed();
    // The order inside the call can be read from what is left behind: the root is shown, the
    // success clip starts, and then the search for the failure picture ends the step. Nothing done
    // before that is taken back.
    EXPECT_FALSE(engine::guarded([&] { o.main->showLogoSuccess(true); }));
    EXPECT_TRUE(o.logo().activeSelf());
    EXPECT_TRUE(o.picture("anim_goodjob").isPlaying("anim_goodjob_in"));
    // A clip name that the player does not have ends the step too.
    EXPECT_FALSE(engine::guarded([&] { o.main->setAnimation(&*o.logo().findChild("anim_goodjob"), "nope"); }));
}

// A win's picture dismissed with its overlay (by a tap, or by the next stage hiding the root)
// must not flash under the next failure's picture while the failure pops in; nor the other way.
TEST(OverlayLogo, APictureDismissedWithItsOverlayDoesNotFlashUnderTheNextVerdict) {
    // hideRootDirectly separates the two ways an overlay goes away. A call to
    // showLogoSuccess(false) goes through MainCode, while deactivating the root starts no out clip
    // and leaves the picture at full scale underneath.
    struct Case {
        const char* what;
        bool winFirst;
        bool hideRootDirectly;
    } cases[] = {
        {"win dismissed, then a loss", true, false},
        {"win left up as the next stage hides the root, then a loss", true, true},
        {"loss dismissed, then a win", false, false},
        {"loss left up as the next stage hides the root, then a win", false, true},
    };
    for (const Case& c : cases) {
        overlay_testing::Overlay o;
        engine::Object& first = *o.logo().findChild(c.winFirst ? "anim_goodjob" : "anim_failed");
        engine::Object& second = *o.logo().findChild(c.winFirst ? "anim_failed" : "anim_goodjob");
        if (c.winFirst) o.main->showLogoSuccess(true);
        else o.main->showLogoMiss(true);
        o.tw.frames(60);
        // The first picture must really be at full scale, or its absence later would prove
        // nothing.
        ASSERT_NEAR(first.transform().localScale().x, 1.0f, 1e-5f) << c.what;
        if (c.hideRootDirectly) o.logo().setActive(false);
        else o.main->showLogoSuccess(false);
        // Half a second passes under the inactive root, so the next verdict does not follow
        // directly on the dismissal.
        o.tw.frames(30);

        if (c.winFirst) o.main->showLogoMiss(true);
        else o.main->showLogoSuccess(true);
        // Checked after each single frame, since a flash could last for just one. The 40 frames,
        // about 0.67 seconds, also give the second picture time to reach full scale.
        for (int frame = 0; frame < 40; ++frame) {
            o.tw.frames(1);
            EXPECT_FLOAT_EQ(first.transform().localScale().x, 0.0f) << c.what << ", frame " << frame;
        }
        EXPECT_NEAR(second.transform().localScale().x, 1.0f, 1e-5f) << c.what;
    }
}

}  // namespace
