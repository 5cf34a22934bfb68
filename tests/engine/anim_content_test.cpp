// The shipped animation content: every file under content/animations reads, the character's
// controller has the states the game plays and its clips fit the character's skeleton, and a
// dialog's show and hide run on their triggers, and a limp ragdoll is left to physics.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/active_ragdoll.h"
#include "engine/anim/animation_events.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "tests/engine/store_test_dir.h"
#include "tests/support/test_world.h"

namespace {

// The macro has to expand to a string literal, as it is joined to "/content" at compile time.
// Tests that use this path read the real content folder, not a temporary one.
const std::string kContent = STROKEFALL_SOURCE_DIR "/content";

TEST(AnimContent, EveryAnimationFileReads) {
    engine::AnimationLibrary lib;
    lib.setContentDir(kContent);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kContent + "/animations")) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        const std::string name = entry.path().stem().string();
        // The file is tried as a clip first and as a controller only when that gives nothing, so a
        // failure has two reasons. Keeping them apart lets the message below print both.
        std::string clipError, controllerError;
        // Controllers are the files that list states.
        const bool ok = lib.clip(name, clipError) || lib.controller(name, controllerError);
        EXPECT_TRUE(ok) << name << ": " << clipError << " / " << controllerError;
    }
    // An empty folder would otherwise pass, because the loop would have nothing to check.
    EXPECT_GT(files, 0);
}

// A tiny animations folder: a controller, the clip it names, a clip of its own, and a clip with a
// fault.
struct AheadFolder {
    store_testing::TempDir dir;
    AheadFolder() {
        std::filesystem::create_directories(dir.file("animations"));
        // The controller names the clip "walk", so reading this one file leads to a second one.
        // The library test relies on that link to check that the clip is shared.
        store_testing::writeBytes(dir.file("animations/walker.json"),
                                  R"({"states": [{"name": "WALK", "clip": "walk"}], "default": "WALK"})");
        store_testing::writeBytes(dir.file("animations/walk.json"), R"({"length": 1, "loop": true, "curves": [
            {"path": "", "property": "position", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}]})");
        store_testing::writeBytes(dir.file("animations/wave.json"), R"({"length": 2, "curves": [
            {"path": "", "property": "scale", "keys": [[0, 1], [2, 2]]}]})");
        // The negative length is the fault: the JSON itself is well formed, so the refusal comes
        // from checking the values.
        store_testing::writeBytes(dir.file("animations/broken.json"), R"({"length": -1, "curves": []})");
    }
};

TEST(AnimLibraryAhead, ReadsEveryFileAheadAndLeavesFaultsToTheirUse) {
    AheadFolder folder;
    // Both libraries look at the same folder. The plain one reads on request and serves as the
    // measure for the error text of the one that reads ahead.
    engine::AnimationLibrary plain, ahead;
    plain.setContentDir(folder.dir.path());
    ahead.setContentDir(folder.dir.path());
    ahead.readAhead();
    // A frame may ask while the worker reads: it gets the same, read once.
    std::string error;
    const auto walker = ahead.controller("walker", error);
    ASSERT_NE(walker, nullptr) << error;
    // The wait has to come before the folder is removed below, or the worker could still be
    // opening files that are going away.
    ahead.finishReadingAhead();
    std::string plainError, aheadError;
    // The plain library is asked while broken.json still exists, so that its message comes from
    // the file's content and not from a missing file.
    EXPECT_EQ(plain.clip("broken", plainError), nullptr);
    EXPECT_EQ(ahead.clip("broken", aheadError), nullptr);
    EXPECT_FALSE(aheadError.empty());
    EXPECT_EQ(aheadError, plainError);

    // What was read ahead is kept: the files are no longer needed.
    std::filesystem::remove_all(folder.dir.file("animations"));
    // Pointers are compared, not contents: a second request has to hand out the same object as the
    // first.
    EXPECT_EQ(ahead.controller("walker", error), walker);
    const auto walk = ahead.clip("walk", error);
    ASSERT_NE(walk, nullptr) << error;
    // The state holds the very clip that the library gives out by name, so the clip exists once
    // however it is reached.
    EXPECT_EQ(walker->states.at(0).clip, walk);
    // No controller names "wave" and nobody has asked for it yet, so finding it now shows that the
    // whole folder was read.
    const auto wave = ahead.clip("wave", error);
    ASSERT_NE(wave, nullptr) << error;
    EXPECT_EQ(wave->length, 2.0f);
    EXPECT_EQ(ahead.clip("broken", error), nullptr);
}

TEST(AnimLibraryAhead, AWorldsFirstAnimatorFindsItsControllerReadAhead) {
    AheadFolder folder;
    testing_support::TestWorld tw;
    tw.world.application().contentDir = folder.dir.path();
    engine::AnimationLibrary& lib = tw.world.system<engine::AnimationSystem>().library();
    lib.readAhead();
    lib.finishReadingAhead();
    // With the folder gone, the controller can come only from what the library holds in memory.
    std::filesystem::remove_all(folder.dir.file("animations"));
    tw.load(R"({"objects": [{"name": "mover", "components": [{"class": "Animator", "controller": "walker"}]}]})");
    auto* animator = tw.find("mover")->getComponent<engine::Animator>();
    ASSERT_NE(animator->controller(), nullptr);
    // WALK is the controller's default state, and it is current straight after loading, before a
    // frame has run.
    EXPECT_EQ(animator->currentStateName(), "WALK");
}

TEST(AnimContent, CharacterStatesFitTheSkeleton) {
    testing_support::TestWorld tw;
    tw.world.application().contentDir = kContent;
    tw.load(R"({"objects": [{"name": "chara", "template": "chara"}]})");
    engine::Object* model = tw.find("chara")->findChild("model");
    ASSERT_NE(model, nullptr);
    auto* animator = model->getComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->controller(), nullptr);
    for (const char* s : {"IDLE", "WALK", "DIE_FAST", "GUN_RIGHT_STOP", "GUN_LEFT", "GUN_RIGHT", "SUCCESS"})
        EXPECT_TRUE(animator->hasState(s)) << s;
    // A complaint about an animation does not make the load fail, so the captured log is searched
    // for one.
    for (const auto& line : tw.world.log().captured())
        EXPECT_EQ(line.find("animation:"), std::string::npos) << line;
    // Walking swings the legs.
    animator->crossFade("WALK", 0.3f / animator->currentStateLength());
    // At 60 frames a second this is about 0.67 s, well past the fade. The fade length is given as
    // a share of the current state: 0.3 s of a 2 s state would be 0.15.
    tw.frames(40);
    EXPECT_EQ(animator->currentStateName(), "WALK");
    engine::Object* leg = model->findChild("hips/leg_upper_L");
    // The angle is in radians, so the leg has to be turned by more than about 5.7 degrees at this
    // moment.
    EXPECT_GT(glm::angle(leg->transform().localRotation()), 0.1f);
}

/// Records the dialog's frame events.
class DialogEvents : public engine::Behaviour, public engine::AnimationEvents {
public:
    // Counts are kept instead of flags, so an event that fires twice is noticed.
    int shown = 0;
    int hidden = 0;
    // The result tells the caller whether the name was known; an unknown name changes neither
    // count.
    bool animationEvent(std::string_view name) override {
        if (name == "DidShow_FrameEvent") ++shown;
        else if (name == "DidHide_FrameEvent") ++hidden;
        else return false;
        return true;
    }
};

TEST(AnimContent, DialogShowsAndHidesOnItsTriggersWithTheirFrameEvents) {
    testing_support::TestWorld tw;
    tw.world.application().contentDir = kContent;
    tw.load(R"({"objects": [{"name": "dialog", "components": [{"class": "Animator", "controller": "dialog"}]}]})");
    engine::Object* dialog = tw.find("dialog");
    auto& events = dialog->addComponent<DialogEvents>();
    auto* animator = dialog->getComponent<engine::Animator>();
    // No trigger has been set yet, so the dialog has to rest closed, at scale 0.
    tw.frames(2);
    EXPECT_FLOAT_EQ(dialog->transform().localScale().x, 0.0f);
    ASSERT_TRUE(animator->setTrigger("Show"));
    tw.frames(12);  // 0.2 s: still opening
    EXPECT_EQ(events.shown, 0);
    // Now 24 frames, or 0.4 s, have passed since the trigger: the opening is over and its event
    // has fired once.
    tw.frames(12);
    EXPECT_EQ(events.shown, 1);
    EXPECT_FLOAT_EQ(dialog->transform().localScale().x, 1.0f);
    // Another second with the dialog open must not fire the event again.
    tw.frames(60);
    EXPECT_EQ(events.shown, 1);
    ASSERT_TRUE(animator->setTrigger("Hide"));
    tw.frames(30);
    EXPECT_EQ(events.hidden, 1);
    EXPECT_FLOAT_EQ(dialog->transform().localScale().x, 0.0f);
}

TEST(AnimContent, AnimationLeavesSimulatedBonesToPhysics) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [{"name": "rig", "children": [
      {"name": "bone", "components": [{"class": "Rigidbody"}]}],
      "components": [{"class": "Animator", "controller": {"states": [{"name": "UP", "clip": {"length": 1,
        "curves": [{"path": "bone", "property": "position", "keys": [[0, 0, 0, 0], [1, 0, 2, 0]]}]}}]}},
        {"class": "ActiveRagdoll", "mode": 1}]}]})");
    engine::Object* rig = tw.find("rig");
    engine::Object* bone = rig->findChild("bone");
    // 15 frames are 0.25 s. The curve takes y from 0 to 2 in one second, so a straight line would
    // give 0.5; the bound of 0.3 leaves room for easing.
    tw.frames(15);
    const float y = bone->transform().localPosition().y;
    EXPECT_GT(y, 0.3f);  // following the animation while kinematic
    rig->getComponent<engine::ActiveRagdoll>()->setMode(engine::ActiveRagdoll::Mode::Active);
    // The curve stays between 0 and 2, so a write by the animation could not leave y at -1.
    bone->transform().setLocalPosition(glm::vec3(0, -1, 0));  // where the simulation put it
    // The animation system is stepped alone, because a whole frame would also let physics move the
    // bone and blur the result.
    tw.world.system<engine::AnimationSystem>().lateUpdate(0.1f);
    EXPECT_FLOAT_EQ(bone->transform().localPosition().y, -1.0f);
}

}  // namespace
