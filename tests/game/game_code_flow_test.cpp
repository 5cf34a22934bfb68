// The stage controller on tiny scenes: binding and the saved-stage correction, the first frame,
// the verdicts with their overlays and timers, and the three button flags.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/render/text_mesh.h"
#include "game_code_fixture.h"

using game_code_testing::stageScene;
using game_code_testing::StageLoop;

namespace {

// --- creation ------------------------------------------------------------------------------

TEST_F(StageLoop, StageSceneWithoutApplicationControllerFallsBackToIntro) {
    // The world goes straight to a stage without startApp, so there is no MainCode to bind to. A
    // time scale of 1 at the end shows that the stage's own scale is not left behind in the intro.
    ASSERT_TRUE(tw.world.loadSceneNow("stage3"));
    tw.frames(2);
    EXPECT_EQ(tw.world.sceneName(), "intro");
    EXPECT_FLOAT_EQ(tw.world.time().timeScale, 1.0f);
}

TEST_F(StageLoop, StageSceneWithoutStrokeCaptureFallsBackToIntro) {
    startApp(3);
    // MainCode exists this time; only the HandleRayCode object is left out of the stage.
    scenes.texts["stage3"] = R"({"objects": [
      {"name": "GameCode", "components": [{"class": "GameCode"}]}]})";
    ASSERT_TRUE(tw.world.loadSceneNow("stage3"));
    tw.frames(1);
    EXPECT_EQ(tw.world.sceneName(), "intro");
    EXPECT_FLOAT_EQ(tw.world.time().timeScale, 1.0f);
}

TEST_F(StageLoop, ControllerListedBeforeTheStrokeCaptureStillFindsIt) {
    startApp(3);
    scenes.texts["stage3"] = R"({"objects": [
      {"name": "GameCode", "components": [{"class": "GameCode",
        "objectBGs": [{"ref": "BG0"}, {"ref": "BG1"}], "objectHelp": {"ref": "Help"}}]},
      {"name": "BG0"}, {"name": "BG1"}, {"name": "Help"},
      {"name": "HandleRayCode", "components": [{"class": "HandleRayCode"}]}]})";
    ASSERT_TRUE(tw.world.loadSceneNow("stage3"));
    tw.frames(2);
    EXPECT_EQ(tw.world.sceneName(), "stage3");
    // The fallback to the intro leaves the scale at 1, so the stage's scale confirms that binding
    // went through.
    EXPECT_FLOAT_EQ(tw.world.time().timeScale, game::GameCode::kTimeScale);
}

TEST_F(StageLoop, LaunchIntoAnotherStageResumesTheSavedOneOnce) {
    startApp(12, {{12, 1}});
    ASSERT_TRUE(tw.world.loadSceneNow("stage1"));
    // Ten frames leave room for a second reload, which the build count of 1 then rules out. Stage
    // 1 is only passed through and must keep status 0.
    tw.frames(10);
    EXPECT_EQ(tw.world.sceneName(), "stage12");
    EXPECT_EQ(builds(12), 1);
    EXPECT_EQ(main()->current_stage, 12);
    EXPECT_EQ(status(1), 0);
    EXPECT_FLOAT_EQ(tw.world.time().timeScale, game::GameCode::kTimeScale);
}

TEST_F(StageLoop, ResumedStageIsMarkedStartedOnce) {
    // No status is given for stage 12, so this is its first entry. The detour through stage1 must
    // add neither a second event nor one for stage 1.
    startApp(12);
    ASSERT_TRUE(tw.world.loadSceneNow("stage1"));
    tw.frames(10);
    EXPECT_EQ(status(12), 1);
    EXPECT_EQ(events("level_start"), std::vector<std::string>{"12:0.9.0"});
}

TEST_F(StageLoop, SavedStageOutsideTheLoopStaysOnTheLaunchSceneWithoutHarm) {
    // The loop has stages 1 to 27, so there is no scene to resume for 300. The number is kept as
    // it is, and no start is reported for it.
    startApp(300);
    ASSERT_TRUE(tw.world.loadSceneNow("stage1"));
    tw.frames(3);
    EXPECT_EQ(tw.world.sceneName(), "stage1");
    EXPECT_EQ(main()->current_stage, 300);
    EXPECT_TRUE(events("level_start").empty());
    // The next stage after an unknown number is the first.
    main()->next = true;
    // The scene is called stage1 before and after the press, so the saved number going from 300 to
    // 1 is what shows that the press was handled.
    tw.frames(1);
    EXPECT_EQ(tw.world.sceneName(), "stage1");
    EXPECT_EQ(main()->data_current_stage, 1);
}

// --- first frame ---------------------------------------------------------------------------

TEST_F(StageLoop, BackgroundFollowsTheParityOfTheStage) {
    // The background index is the stage number modulo 2: stage 1 shows BG1, stage 2 shows BG0.
    enterStage(1);
    EXPECT_FALSE(shown("BG0"));
    EXPECT_TRUE(shown("BG1"));
    main()->next = true;
    // The first frame takes the press and loads stage2 at its end; the second is the new stage's
    // first frame, which picks the background.
    tw.frames(2);
    ASSERT_EQ(tw.world.sceneName(), "stage2");
    EXPECT_TRUE(shown("BG0"));
    EXPECT_FALSE(shown("BG1"));
}

TEST_F(StageLoop, FirstFrameShowsButtonsAndLabelButNotTheFullScreenButton) {
    enterStage(5);
    // All of these start inactive in the application scene, so being shown is the work of the
    // stage's first frame.
    for (const char* b : {"ButtonSettings", "ButtonRetry", "ButtonNext", "ButtonFinger", "ButtonHide"})
        EXPECT_TRUE(shown(std::string("Canvas/ViewArea/") + b)) << b;
    EXPECT_FALSE(shown("Canvas/ViewArea/ButtonFull"));
    EXPECT_TRUE(shown(kLabel));
    EXPECT_EQ(at(kLabel + "/text")->getComponent<engine::TextMesh>()->text, "Stage 5");
}

TEST_F(StageLoop, FirstEntryMarksTheStageSavesAndReportsIt) {
    startApp(4);
    // Cleared after the launch, so that the save counted below belongs to the stage entry.
    // enterStage would clear the log too late for this.
    tw.world.log().clearCaptured();
    ASSERT_TRUE(tw.world.loadSceneNow("stage4"));
    tw.frames(1);
    EXPECT_TRUE(tw.world.log().contains("########## [start] current_stage:4"));
    EXPECT_EQ(status(4), 1);
    EXPECT_EQ(store.getInt(game::MainCode::statusKey(4)), 1);
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(events("level_start"), std::vector<std::string>{"4:0.9.0"});
}

TEST_F(StageLoop, FailingOverlayStepFallsBackToTheFirstBackgroundAndStillMarks) {
    std::string app = game_code_testing::kAppScene;
    const std::string next = R"({"name": "ButtonNext", "active": false},)";
    // Without ButtonNext the overlay setup fails midway: Settings and Retry come before it,
    // Finger, Hide and the label after it.
    app.erase(app.find(next), next.size());
    scenes.texts["app"] = app;
    startApp(3);
    ASSERT_TRUE(tw.world.loadSceneNow("stage3"));
    tw.frames(2);
    // Stage 3 is odd and would normally show BG1, so BG0 marks the fallback. The progress mark and
    // the event must survive the failure.
    EXPECT_TRUE(shown("BG0"));
    EXPECT_FALSE(shown("BG1"));
    // The steps before the failure took effect, the ones after it did not.
    EXPECT_TRUE(shown("Canvas/ViewArea/ButtonRetry"));
    EXPECT_FALSE(shown("Canvas/ViewArea/ButtonFinger"));
    EXPECT_FALSE(shown(kLabel));
    EXPECT_EQ(status(3), 1);
    EXPECT_EQ(events("level_start"), std::vector<std::string>{"3:0.9.0"});
}

TEST_F(StageLoop, ShortBackgroundListFallsBackWithoutHarm) {
    // Stage 3 asks for index 1 of a list with one entry. BG0 starts inactive, so seeing it shown
    // proves that the fallback switches it on.
    scenes.texts["stage3"] = R"({"objects": [
      {"name": "HandleRayCode", "components": [{"class": "HandleRayCode"}]},
      {"name": "GameCode", "components": [{"class": "GameCode", "objectBGs": [{"ref": "BG0"}]}]},
      {"name": "BG0", "active": false}]})";
    startApp(3);
    ASSERT_TRUE(tw.world.loadSceneNow("stage3"));
    tw.frames(2);
    EXPECT_TRUE(shown("BG0"));
    EXPECT_EQ(status(3), 1);
}

// --- verdicts ------------------------------------------------------------------------------

TEST_F(StageLoop, WinStopsDrawingShowsSuccessAfterOneSecondAndAdvancesAfterThreeMore) {
    enterStage(5, {{5, 1}});
    game()->setFinish(true);
    // Drawing stops with the verdict itself, not when the overlay appears a second later.
    EXPECT_TRUE(handleRay()->ignore);
    stageSeconds(0.9f);
    EXPECT_FALSE(shown(kLogo));
    stageSeconds(0.2f);
    EXPECT_TRUE(successShown());
    EXPECT_TRUE(shown("Canvas/ViewArea/ButtonFull"));
    // The value -1 means that the success delay is no longer running.
    EXPECT_FLOAT_EQ(game()->finish_timer, -1.0f);
    // The delay of 1 second and the auto-advance of 3 end at 4. This check falls at 3.9 seconds,
    // the next one at 4.3.
    stageSeconds(2.8f);
    EXPECT_EQ(tw.world.sceneName(), "stage5");
    stageSeconds(0.4f);
    EXPECT_EQ(tw.world.sceneName(), "stage6");
    EXPECT_EQ(status(5), 2);
    EXPECT_EQ(events("level_complete"), std::vector<std::string>{"5:0.9.0"});
    EXPECT_EQ(store.getInt("data_current_stage"), 6);
}

TEST_F(StageLoop, WinTakesAboutEightTenthsOfARealSecondToShow) {
    enterStage(5, {{5, 1}});
    game()->setFinish(true);
    // Frames are counted directly because stageSeconds works in scaled time. The delay ends
    // between frames 47 and 49, so stage time runs about a quarter faster than real time.
    tw.frames(47);  // 0.78 s of real time
    EXPECT_FALSE(shown(kLogo));
    tw.frames(2);
    EXPECT_TRUE(successShown());
}

TEST_F(StageLoop, WinAndLossInOneFrameCountAsLost) {
    enterStage(5, {{5, 1}});
    game()->setFinish(true);
    game()->setDead(true);
    // A loss shows its overlay at once, while a win waits a second, so the later loss can still
    // overrule it.
    EXPECT_TRUE(failureShown());
    EXPECT_TRUE(shown("Canvas/ViewArea/ButtonFull"));
    // Runs past the end of the success delay, which must not bring up the success picture over the
    // failure.
    stageSeconds(1.5f);
    EXPECT_FALSE(playing(kLogo + "/anim_goodjob", "anim_goodjob_in"));
    EXPECT_TRUE(failureShown());
    // At 3.2 seconds the auto-advance started by the loss is over. It leads to a retry of stage 5
    // instead of stage 6, and the stage is not marked cleared.
    stageSeconds(1.7f);
    EXPECT_EQ(tw.world.sceneName(), "stage5");
    EXPECT_EQ(builds(5), 1);
    EXPECT_EQ(status(5), 1);
    EXPECT_TRUE(events("level_complete").empty());
}

TEST_F(StageLoop, LossAfterTheSuccessOverlayRetriesWhenTheRunningAutoAdvanceEnds) {
    enterStage(5, {{5, 1}});
    game()->setFinish(true);
    // The success overlay appears at 1 second and starts the 3-second auto-advance, which is
    // therefore due at 4.
    stageSeconds(2.0f);
    ASSERT_TRUE(successShown());
    game()->setDead(true);
    EXPECT_TRUE(failureShown());
    EXPECT_TRUE(playing(kLogo + "/anim_goodjob", "anim_goodjob_out"));
    // The loss came at 2 seconds. No reload at 3.8 and one at 4.2 show that the running timer was
    // kept; restarted by the loss, it would end at 5.
    stageSeconds(1.8f);
    EXPECT_EQ(builds(5), 0);
    stageSeconds(0.4f);
    EXPECT_EQ(builds(5), 1);
    EXPECT_EQ(tw.world.sceneName(), "stage5");
    EXPECT_EQ(status(5), 1);
    EXPECT_EQ(main()->data_current_stage, 5);
    EXPECT_TRUE(events("level_complete").empty());
}

TEST_F(StageLoop, LossBeforeWinLetsTheSuccessDelayRunOutSilently) {
    enterStage(5, {{5, 1}});
    game()->setDead(true);
    stageSeconds(0.5f);
    game()->setFinish(true);
    // The win came at 0.5 seconds, so its delay ends at 1.5. At 1.7 the timer must be off without
    // the failure picture having been replaced.
    stageSeconds(1.2f);
    EXPECT_FLOAT_EQ(game()->finish_timer, -1.0f);
    EXPECT_FALSE(playing(kLogo + "/anim_goodjob", "anim_goodjob_in"));
    EXPECT_TRUE(failureShown());
    // This is 3.2 seconds after the loss, whose auto-advance was not put off by the win.
    stageSeconds(1.5f);
    EXPECT_EQ(builds(5), 1);
    EXPECT_EQ(status(5), 1);
}

TEST_F(StageLoop, SecondLossRestartsTheOverlayButNotTheAutoAdvance) {
    enterStage(5, {{5, 1}});
    game()->setDead(true);
    stageSeconds(2.0f);
    game()->setDead(true);
    tw.frames(1);
    // A clip still running from the first loss would be well past this point, so a small time
    // shows that it was started anew.
    EXPECT_LT(at(kLogo + "/anim_failed")->getComponent<engine::ClipPlayer>()->time("anim_failed_in"), 0.1f);
    // The total is now just over 3.2 seconds since the first loss. A timer restarted by the second
    // one would run until 5.
    stageSeconds(1.2f);
    EXPECT_EQ(builds(5), 1);
}

TEST_F(StageLoop, StageAfterALossStartsWithTheFullScreenButtonHidden) {
    enterStage(5, {{5, 1}});
    game()->setDead(true);
    ASSERT_TRUE(shown("Canvas/ViewArea/ButtonFull"));
    // After a loss the full-screen tap retries at once. The second frame is the reloaded stage's
    // first, which hides the button again.
    main()->full = true;
    tw.frames(2);
    ASSERT_EQ(builds(5), 1);
    EXPECT_FALSE(shown("Canvas/ViewArea/ButtonFull"));
    EXPECT_FALSE(shown(kLogo));
}

TEST_F(StageLoop, AVerdictFromTheOldScenesLastFrameDoesNotStayOverTheNewStage) {
    enterStage(5, {{5, 1}});
    main()->retry = true;
    tw.frames(1);  // the reload happens at the end of this frame
    ASSERT_EQ(builds(5), 1);
    main()->showLogoMiss(true);  // as the old scene's rule would in that same frame
    ASSERT_TRUE(shown(kLogo));
    // The overlay belongs to the Canvas, which is kept across loads, so the new stage's first
    // frame has to clear it.
    tw.frames(1);
    EXPECT_FALSE(shown(kLogo));
}

TEST_F(StageLoop, FullScreenTapWhileUndecidedOnlyHidesTheOverlays) {
    enterStage(5, {{5, 1}});
    main()->full = true;
    tw.frames(1);
    EXPECT_FALSE(main()->full);
    EXPECT_FALSE(shown(kLogo));
    // Four seconds would outlast an auto-advance of 3, so a timer wrongly started by the tap would
    // show up as a reload.
    stageSeconds(4.0f);
    EXPECT_EQ(builds(5), 0);
    EXPECT_FALSE(tw.world.sceneLoadPending());
}

TEST_F(StageLoop, FullScreenTapAfterWinMovesOnAtOnce) {
    enterStage(5, {{5, 1}});
    game()->setFinish(true);
    // The success overlay is up by now; the tap skips the nearly 3 seconds of auto-advance that
    // are left.
    stageSeconds(1.1f);
    main()->full = true;
    tw.frames(1);
    EXPECT_EQ(tw.world.sceneName(), "stage6");
    EXPECT_FALSE(shown(kLogo));
}

// --- a broken overlay ----------------------------------------------------------------------

class BrokenOverlay : public StageLoop {
protected:
    /// The application scene with the controller's reference to the success and failure
    /// pictures left out, so that every call that shows or hides them fails.
    void SetUp() override {
        std::string app = game_code_testing::kAppScene;
        const std::string logo = R"(, "objectLogo": {"ref": "Canvas/Logo"})";
        // The cut text includes the leading comma, so the remaining JSON stays valid.
        app.erase(app.find(logo), logo.size());
        scenes.texts["app"] = app;
    }
};

TEST_F(BrokenOverlay, LossStopsWhereTheOverlayFailsAndLeavesTheAutoAdvanceOff) {
    enterStage(5, {{5, 1}});
    game()->setDead(true);
    // The order inside setDead shows here: the dead flag and the drawing stop are set before the
    // overlay call that fails, the full-screen button and the auto-advance come after it.
    EXPECT_TRUE(game()->dead);
    EXPECT_TRUE(handleRay()->ignore);
    EXPECT_FALSE(shown("Canvas/ViewArea/ButtonFull"));
    EXPECT_FALSE(game()->auto_);
}

TEST_F(BrokenOverlay, FailedReactionUsesUpItsPressSkipsTheRestAndTheSuccessDelayStillRuns) {
    enterStage(5, {{5, 1}});
    game()->setFinish(true);
    // Just under the 1-second delay, so the single frame below carries the timer over the limit.
    game()->finish_timer = 0.99f;
    main()->next = true;
    main()->retry = true;
    tw.frames(1);
    EXPECT_FALSE(main()->next);
    // The reaction to next runs first and its failure ends the handling of buttons for this frame,
    // so retry stays set. The success delay must still be counted down.
    EXPECT_TRUE(main()->retry);
    EXPECT_EQ(builds(6), 0);
    EXPECT_EQ(status(5), 1);
    EXPECT_FLOAT_EQ(game()->finish_timer, -1.0f);
    // The press left over is used up now, but its reaction fails at the overlay as well, so no
    // reload follows.
    tw.frames(1);
    EXPECT_FALSE(main()->retry);
    EXPECT_EQ(builds(5), 0);
    EXPECT_EQ(tw.world.sceneName(), "stage5");
}

TEST_F(StageLoop, SettingsOpenThroughTheAutoAdvanceKeepDrawingPausedInTheNextStage) {
    enterStage(5, {{5, 1}});
    main()->setting = true;
    game()->setFinish(true);
    stageSeconds(4.2f);  // the success delay and the auto-advance run out
    ASSERT_EQ(builds(6), 1);
    tw.frames(1);
    EXPECT_TRUE(main()->setting);
    // The pointer is set by hand to imitate a press. The setting flag lives in MainCode, which
    // outlasts the scene change, so the new stage's stroke capture must still refuse the touch.
    tw.world.pointer().wentDown = true;
    tw.world.pointer().held = true;
    tw.frames(1);
    EXPECT_FALSE(handleRay()->touch);  // no touch is taken while the panel is open
}

// --- buttons -------------------------------------------------------------------------------

TEST_F(StageLoop, NextWhilePlayingClearsTheStageAndMovesOn) {
    enterStage(7, {{7, 1}});
    main()->next = true;
    tw.frames(1);
    EXPECT_FALSE(main()->next);
    EXPECT_TRUE(tw.world.log().contains("########## [clear] current_stage:7"));
    EXPECT_EQ(tw.world.sceneName(), "stage8");
    EXPECT_EQ(status(7), 2);
    EXPECT_EQ(store.getInt(game::MainCode::statusKey(7)), 2);
    EXPECT_EQ(events("level_complete"), std::vector<std::string>{"7:0.9.0"});
    EXPECT_EQ(main()->data_current_stage, 8);
    EXPECT_EQ(store.getInt("data_current_stage"), 8);
    // One save goes with the cleared status and one with the move to stage 8. Replaying a cleared
    // stage needs only the second.
    EXPECT_EQ(saves(), 2);
    // The load came at the end of the previous frame; stage 8 is marked and reported in its own
    // first frame.
    tw.frames(1);
    EXPECT_EQ(status(8), 1);
    EXPECT_EQ(events("level_start").back(), "8:0.9.0");
}

TEST_F(StageLoop, RetryReloadsTheStageAndSavesNothing) {
    enterStage(7, {{7, 1}});
    // Taken before the retry, so that an event sent on re-entry would raise the count.
    const std::size_t sent = tw.world.system<sdk::Analytics>().events().size();
    main()->retry = true;
    tw.frames(2);
    EXPECT_FALSE(main()->retry);
    EXPECT_EQ(builds(7), 1);
    EXPECT_EQ(tw.world.sceneName(), "stage7");
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(status(7), 1);
    EXPECT_EQ(main()->current_stage, 7);
    // Entered again: no second "level_start".
    EXPECT_EQ(tw.world.system<sdk::Analytics>().events().size(), sent);
}

TEST_F(StageLoop, NextAndRetryInOneFrameBothAskForTheNewStage) {
    enterStage(7, {{7, 1}});
    main()->next = true;
    main()->retry = true;
    tw.frames(1);
    EXPECT_EQ(tw.world.sceneName(), "stage8");
    EXPECT_EQ(builds(8), 1);
    // Next is handled first and moves the current stage to 8, so the retry asks for stage 8 as
    // well. The two requests end in a single build, and stage 7 is not loaded again.
    EXPECT_EQ(builds(7), 0);
    EXPECT_EQ(status(7), 2);
    EXPECT_EQ(main()->data_current_stage, 8);
}

TEST_F(StageLoop, ClearingTheLastStageLeadsToTheFirst) {
    enterStage(27, {{27, 1}});
    main()->next = true;
    tw.frames(1);
    // Stage 27 is the last of the loop, so the number wraps to 1 rather than going on to 28.
    EXPECT_EQ(tw.world.sceneName(), "stage1");
    EXPECT_EQ(main()->current_stage, 1);
    EXPECT_EQ(store.getInt("data_current_stage"), 1);
    EXPECT_EQ(events("level_complete"), std::vector<std::string>{"27:0.9.0"});
}

TEST_F(StageLoop, ReplayingAClearedStageReportsNothing) {
    // Status 2 means cleared. Entering must not lower it to 1, nor report a start.
    enterStage(9, {{9, 2}});
    EXPECT_TRUE(events("level_start").empty());
    main()->next = true;
    tw.frames(1);
    EXPECT_EQ(tw.world.sceneName(), "stage10");
    EXPECT_EQ(status(9), 2);
    EXPECT_TRUE(events("level_complete").empty());
    EXPECT_EQ(saves(), 1);
}

/// Presses "next" once, after every other behaviour's frame step, in a frame that ends with a
/// scene load.
class LatePress : public engine::Behaviour {
public:
    void update() override {
        // A load is pending only once the stage controller has reacted in this frame, so the press
        // arrives too late for it. The flag keeps it to one press, even if another load follows.
        if (pressed || !world().sceneLoadPending()) return;
        pressed = true;
        find("MainCode")->getComponent<game::MainCode>()->next = true;
    }
    bool pressed = false;
};

TEST_F(StageLoop, PressDuringASceneChangeIsTakenByTheNextStageController) {
    enterStage(10, {{10, 1}});
    tw.world.createObject("Presser").addComponent<LatePress>();
    tw.frames(1);
    main()->retry = true;
    tw.frames(1);
    EXPECT_EQ(builds(10), 1);
    // The old controller has already had its turn, and MainCode survives the load, so the press is
    // still waiting.
    EXPECT_TRUE(main()->next);
    // The reloaded stage 10 takes the press in its first frame and treats it as a normal next:
    // cleared, then on to stage 11.
    tw.frames(1);
    EXPECT_FALSE(main()->next);
    EXPECT_EQ(tw.world.sceneName(), "stage11");
    EXPECT_EQ(status(10), 2);
}

// --- helpers -------------------------------------------------------------------------------

TEST_F(StageLoop, HelpMarkerFollowsUntilTheFirstTouchThenStaysParked) {
    enterStage(2);
    engine::Object* help = tw.find("Help");
    game()->updateHelp({1.5f, -0.25f, 1.0f});
    EXPECT_EQ(help->transform().position(), glm::vec3(1.5f, -0.25f, 1.0f));
    // Setting the flag by hand stands for the player's first stroke. From then on the position
    // passed in is ignored and the marker goes to x = -1000 instead.
    handleRay()->touch = true;
    game()->updateHelp({2.0f, 0.0f, 1.0f});
    EXPECT_EQ(help->transform().position(), glm::vec3(-1000.0f, 0.0f, 1.0f));
}

TEST_F(StageLoop, CrossFadeLastsThreeTenthsOfASecond) {
    // The SUCCESS clip lasts 2 seconds, far longer than the test, so the state cannot run out
    // before the last check.
    scenes.texts["stage2"] = stageScene(R"(,
      {"name": "Skin", "components": [{"class": "Animator", "controller": {
        "states": [{"name": "IDLE", "clip": {"name": "idle", "length": 0.6, "loop": true}},
                   {"name": "SUCCESS", "clip": {"name": "cheer", "length": 2}}],
        "default": "IDLE"}}]})");
    enterStage(2);
    engine::Object* skin = tw.find("Skin");
    auto* animator = skin->getComponent<engine::Animator>();
    game()->crossFade(skin, "SUCCESS");
    // The checks fall at 0.25 and 0.35 seconds of stage time, on either side of the 0.3-second
    // fade.
    stageSeconds(0.25f);
    EXPECT_TRUE(animator->isInTransition());
    EXPECT_EQ(animator->nextStateName(), "SUCCESS");
    stageSeconds(0.1f);
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_EQ(animator->currentStateName(), "SUCCESS");
}

TEST_F(StageLoop, SetAnimationRestartsTheClipAtNormalSpeed) {
    enterStage(2);
    // The logo starts hidden, so it is switched on for its child to be active and play.
    at(kLogo)->setActive(true);
    engine::Object* failed = at(kLogo + "/anim_failed");
    auto* player = failed->getComponent<engine::ClipPlayer>();
    EXPECT_FALSE(game()->checkIsPlayAnimation(failed, "anim_failed_in"));
    game()->setAnimation(failed, "anim_failed_in");
    player->setSpeed("anim_failed_in", 3.0f);
    // Half a real second at speed 3 brings the clip to at least 1.5 seconds, past the 1 asserted
    // below and still short of its length of 5.
    tw.frames(30);
    ASSERT_GT(player->time("anim_failed_in"), 1.0f);
    game()->setAnimation(failed, "anim_failed_in");
    EXPECT_TRUE(game()->checkIsPlayAnimation(failed, "anim_failed_in"));
    // No frame has run since the restart, so the time is exactly 0. The speed of 3 must be reset
    // too, or a later showing would keep it.
    EXPECT_FLOAT_EQ(player->time("anim_failed_in"), 0.0f);
    EXPECT_FLOAT_EQ(player->speed("anim_failed_in"), 1.0f);
}

}  // namespace
