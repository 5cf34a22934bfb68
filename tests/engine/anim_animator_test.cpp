// The animator: states and their lengths, cross-fades timed in units of the current state's
// length and blended, triggers and exit-time transitions, and controller faults.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_events.h"
#include "engine/core/behaviour.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "tests/support/test_world.h"

using engine::AnimationLibrary;
using engine::Animator;
using engine::Object;

namespace {

// Three states on the child "bone": HOLD0 keeps x at 0 (2 s), HOLD1 keeps x at 1 (0.5 s),
// SPIN turns it about z from 0 to 90 degrees (1 s). Triggers: "go" HOLD0 -> HOLD1, "spin" from
// any state -> SPIN; SPIN returns to HOLD0 after one pass.
const char* kScene = R"({"objects": [{"name": "rig", "children": [{"name": "bone", "position": [0, 5, 0]}],
  "components": [{"class": "Animator", "controller": {
    "states": [
      {"name": "HOLD0", "clip": {"length": 2, "loop": true,
        "curves": [{"path": "bone", "property": "position", "keys": [[0, 0, 0, 0]]}]}},
      {"name": "HOLD1", "clip": {"length": 0.5, "loop": true,
        "curves": [{"path": "bone", "property": "position", "keys": [[0, 1, 0, 0]]}]}},
      {"name": "SPIN", "clip": {"length": 1, "events": [{"time": 0.5, "function": "Halfway"}],
        "curves": [{"path": "bone", "property": "rotation", "keys": [[0, 0, 0, 0], [1, 0, 0, 90]]}]}},
      {"name": "EMPTY"}
    ],
    "default": "HOLD0",
    "transitions": [
      {"from": "HOLD0", "to": "HOLD1", "trigger": "go"},
      {"from": "any", "to": "SPIN", "trigger": "spin"},
      {"from": "SPIN", "to": "HOLD0", "exitTime": 1}
    ]}}]}]})";

// Stands in for a game script: it takes the animation event that SPIN fires half-way through its
// clip, so a test can tell how many times the event arrived.
class Halfway : public engine::Behaviour, public engine::AnimationEvents {
public:
    int calls = 0;
    // The name is tested first, so another event returns false without being counted. For a match,
    // the increment sits inside the return expression and its result is at least 1, which makes
    // the answer true, meaning handled.
    bool animationEvent(std::string_view name) override { return name == "Halfway" && ++calls > 0; }
};

// Gives a test its own world with kScene loaded. The two pointers refer to objects that live in
// tw, so they must not be used after the Rig is gone.
struct Rig {
    testing_support::TestWorld tw;
    Animator* anim = nullptr;
    Object* bone = nullptr;
    Rig() {
        tw.load(kScene);
        Object* rig = tw.find("rig");
        anim = rig->getComponent<Animator>();
        bone = rig->findChild("bone");
    }
    // HOLD0 puts x at 0 and HOLD1 puts it at 1, so during a fade from HOLD0 to HOLD1 this value is
    // also the weight of HOLD1.
    float x() const { return bone->transform().localPosition().x; }
};

TEST(AnimAnimator, StartsInTheDefaultStateWithItsLength) {
    Rig r;
    ASSERT_NE(r.anim->controller(), nullptr);
    EXPECT_EQ(r.anim->currentStateName(), "HOLD0");
    EXPECT_FLOAT_EQ(r.anim->currentStateLength(), 2.0f);
    r.tw.frames(1);
    EXPECT_FLOAT_EQ(r.x(), 0.0f);
    // A state without a clip lasts a second and holds the rest pose.
    r.anim->play("EMPTY");
    EXPECT_FLOAT_EQ(r.anim->currentStateLength(), 1.0f);
    r.tw.frames(1);
    // The frame in HOLD0 had written y = 0 through its position curve, so a y of 5 shows that the
    // scene's own pose was put back. x could not show it, being 0 in both poses.
    EXPECT_FLOAT_EQ(r.bone->transform().localPosition().y, 5.0f);
}

TEST(AnimAnimator, AStateShowsItsLastCurveOnAChannelAndLeavesTheOthersAtRest) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [{"name": "rig", "children": [{"name": "bone", "position": [0, 5, 0]}],
      "components": [{"class": "Animator", "controller": {"default": "TWICE", "states": [
        {"name": "TWICE", "clip": {"length": 1, "loop": true, "curves": [
          {"path": "bone", "property": "position", "keys": [[0, 1, 0, 0]]},
          {"path": "bone", "property": "position", "keys": [[0, 2, 0, 0], [1, 4, 0, 0]]}]}},
        {"name": "TURN", "clip": {"length": 1, "curves": [
          {"path": "bone", "property": "rotation", "keys": [[0, 0, 0, 0], [0.5, 0, 0, 90]]}]}}]}}]}]})");
    Object* bone = tw.find("rig")->findChild("bone");
    auto* anim = tw.find("rig")->getComponent<Animator>();
    const engine::Transform& t = bone->transform();
    tw.frames(1);
    // After one frame of 1/60 s the second curve, which climbs from 2 to 4 in a second, stands at
    // 2 + 2/60. The first curve would give 1, and a mix of the two something in between.
    EXPECT_FLOAT_EQ(t.localPosition().x, 2.0f + 2.0f / 60.0f);
    // A position curve writes all three components, so its y of 0 replaces the 5 from the scene.
    EXPECT_FLOAT_EQ(t.localPosition().y, 0.0f);
    anim->play("TURN");
    // 40 frames are 0.667 s: past the last key at 0.5 but inside the clip's length of 1, so the
    // last key has to be held.
    tw.frames(40);
    EXPECT_EQ(t.localPosition(), glm::vec3(0, 5, 0));
    EXPECT_NEAR(glm::degrees(glm::angle(t.localRotation())), 90.0f, 1e-3f);
    anim->play("TWICE");
    tw.frames(1);
    EXPECT_EQ(t.localRotation(), glm::quat(1, 0, 0, 0));
    // The same value as after the very first frame, so play() started TWICE again from 0 instead
    // of carrying on from where it was left.
    EXPECT_FLOAT_EQ(t.localPosition().x, 2.0f + 2.0f / 60.0f);
}

TEST(AnimAnimator, ACurveOnAMissingObjectIsLoggedOnceAndTheRestStillPlays) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [{"name": "rig", "children": [{"name": "bone", "position": [0, 5, 0]}],
      "components": [{"class": "Animator", "controller": {"default": "SLIDE", "states": [
        {"name": "SLIDE", "clip": {"length": 1, "curves": [
          {"path": "ghost", "property": "rotation", "keys": [[0, 0, 0, 0], [1, 0, 0, 90]]},
          {"path": "bone", "property": "position", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}]}},
        {"name": "TURN", "clip": {"length": 1, "curves": [
          {"path": "ghost", "property": "position", "startFromPose": true, "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]},
          {"path": "bone", "property": "rotation", "keys": [[0, 0, 0, 0], [1, 0, 0, 90]]}]}}]}}]}]})");
    Object* bone = tw.find("rig")->findChild("bone");
    auto* anim = tw.find("rig")->getComponent<Animator>();
    tw.frames(30);
    EXPECT_NEAR(bone->transform().localPosition().x, 0.5f, 1e-4f);
    // Half of SLIDE's length of 1 s gives a fade of 0.5 s. After 60 frames TURN shows its full 90
    // degrees, which needs its clock to run from the start of the fade; started at the end of the
    // fade, it would have reached only 45.
    ASSERT_TRUE(anim->crossFade("TURN", 0.5f));
    tw.frames(60);
    EXPECT_EQ(anim->currentStateName(), "TURN");
    EXPECT_EQ(bone->transform().localPosition(), glm::vec3(0, 5, 0));
    EXPECT_NEAR(glm::degrees(glm::angle(bone->transform().localRotation())), 90.0f, 1e-3f);
    for (const char* line : {R"(clip "SLIDE" animates "ghost", which is not there)",
                             R"(clip "TURN" animates "ghost", which is not there)"}) {
        int seen = 0;
        // The comparison yields 0 or 1, so the sum counts matching lines. Both clips were sampled
        // over many frames, yet each may complain once.
        for (const auto& l : tw.world.log().captured()) seen += l.find(line) != std::string::npos;
        EXPECT_EQ(seen, 1) << line;
    }
}

TEST(AnimAnimator, CrossFadeLastsNormalizedDurationTimesTheCurrentLength) {
    // The game's standard fade: 0.3 s expressed in units of the current state's length.
    struct Case {
        const char* from;
        float length;
    } cases[] = {{"HOLD0", 2.0f}, {"HOLD1", 0.5f}};
    // A new Rig for each case keeps the state reached by one fade from being the start of the
    // next.
    for (const Case& c : cases) {
        Rig r;
        r.anim->play(c.from);
        r.tw.frames(1);
        ASSERT_FLOAT_EQ(r.anim->currentStateLength(), c.length);
        const char* to = std::string(c.from) == "HOLD0" ? "HOLD1" : "HOLD0";
        // The argument is 0.3 / 2 = 0.15 from HOLD0 and 0.3 / 0.5 = 0.6 from HOLD1, and both must
        // come out as 0.3 s. Scaled by the target's length instead, the first fade would last
        // 0.075 s and be over long before frame 17.
        ASSERT_TRUE(r.anim->crossFade(to, 0.3f / r.anim->currentStateLength()));
        EXPECT_TRUE(r.anim->isInTransition());
        EXPECT_EQ(r.anim->nextStateName(), to);
        // During the fade the state being left is still the current one.
        EXPECT_EQ(r.anim->currentStateName(), c.from);
        // 0.3 s is exactly 18 frames. Checking at 17 and at 19 keeps rounding in the summed frame
        // times from deciding the result.
        r.tw.frames(17);  // 0.283 s
        EXPECT_TRUE(r.anim->isInTransition()) << c.from;
        r.tw.frames(2);  // 0.317 s
        EXPECT_FALSE(r.anim->isInTransition()) << c.from;
        EXPECT_EQ(r.anim->currentStateName(), to);
    }
}

TEST(AnimAnimator, CrossFadeBlendsThePoses) {
    Rig r;
    r.tw.frames(1);
    r.anim->crossFade("HOLD1", 0.3f / 2.0f);  // 0.3 s
    r.tw.frames(9);                           // 0.15 s: half-way
    EXPECT_NEAR(r.x(), 0.5f, 1e-3f);
    // 12 of 18 frames give 2/3, so the weight grows linearly. The half-way check cannot tell this,
    // since a symmetric ease also passes through 0.5 there.
    r.tw.frames(3);  // 0.2 s
    EXPECT_NEAR(r.x(), 2.0f / 3.0f, 1e-3f);
    r.tw.frames(10);
    EXPECT_FLOAT_EQ(r.x(), 1.0f);
}

TEST(AnimAnimator, FadeTowardTheSameStateGoesOnAndAnInterruptionStartsFromTheShownPose) {
    Rig r;
    r.tw.frames(1);
    r.anim->crossFade("HOLD1", 0.15f);  // 0.3 s
    r.tw.frames(9);
    r.anim->crossFade("HOLD1", 0.15f);  // already heading there: untouched
    r.tw.frames(9);
    // 18 frames after the first call the fade is over. Had the second call restarted it, it would
    // be only half done here.
    EXPECT_FALSE(r.anim->isInTransition());
    EXPECT_FLOAT_EQ(r.x(), 1.0f);

    r.anim->crossFade("HOLD0", 0.6f);  // 0.6 x 0.5 = 0.3 s
    r.tw.frames(9);                    // x half-way back, 0.5
    ASSERT_NEAR(r.x(), 0.5f, 1e-3f);
    // HOLD1 is the state being left, so it is still current and its length of 0.5 sets the scale.
    // It is not the state being faded to, so the request is accepted as a new fade back.
    r.anim->crossFade("HOLD1", 0.3f / r.anim->currentStateLength());
    r.tw.frames(1);
    // Starting from the shown 0.5, one frame of 18 leads to about 0.528. Starting from HOLD0's own
    // pose would give about 0.06, and from HOLD1's 1, both outside the tolerance.
    EXPECT_NEAR(r.x(), 0.5f, 0.05f);  // no jump
    r.tw.frames(30);
    EXPECT_FLOAT_EQ(r.x(), 1.0f);
}

TEST(AnimAnimator, TriggersTakeTheirTransitionOnceAndExitTimesReturn) {
    Rig r;
    auto& counter = r.tw.find("rig")->addComponent<Halfway>();
    EXPECT_TRUE(r.anim->setTrigger("go"));
    EXPECT_TRUE(r.anim->isTriggerSet("go"));
    r.tw.frames(1);
    EXPECT_FALSE(r.anim->isTriggerSet("go"));  // consumed
    EXPECT_EQ(r.anim->currentStateName(), "HOLD1");

    // A trigger with no transition from the current state waits until one applies.
    r.anim->setTrigger("go");
    r.tw.frames(5);
    EXPECT_EQ(r.anim->currentStateName(), "HOLD1");
    EXPECT_TRUE(r.anim->isTriggerSet("go"));
    // Left set, "go" would apply as soon as SPIN returns to HOLD0 and would send the animator on
    // to HOLD1, breaking the checks at the end.
    r.anim->resetTrigger("go");

    // The current state is HOLD1, which has no transition of its own to SPIN, so this goes through
    // the one from "any".
    r.anim->setTrigger("spin");
    r.tw.frames(1);
    EXPECT_EQ(r.anim->currentStateName(), "SPIN");
    r.tw.frames(30);  // 0.5 s
    float angle = glm::degrees(glm::angle(r.bone->transform().localRotation()));
    // SPIN turns 90 / 60 = 1.5 degrees a frame, so the tolerance allows for one frame more or less
    // since the state was entered.
    EXPECT_NEAR(angle, 45.0f, 1.5f);
    r.tw.frames(40);  // past one pass: back to HOLD0
    EXPECT_EQ(r.anim->currentStateName(), "HOLD0");
    EXPECT_EQ(counter.calls, 1);
    // The rotation goes back to the rest pose in a state that does not animate it.
    EXPECT_NEAR(glm::angle(r.bone->transform().localRotation()), 0.0f, 1e-3f);
}

TEST(AnimAnimator, UnknownStatesAndTriggersAreRefusedAndLogged) {
    Rig r;
    EXPECT_FALSE(r.anim->crossFade("FLY", 0.1f));
    EXPECT_FALSE(r.anim->setTrigger("isAttack"));
    EXPECT_FALSE(r.anim->setTrigger("isAttack"));
    EXPECT_EQ(r.anim->currentStateName(), "HOLD0");
    int lines = 0;
    for (auto& l : r.tw.world.log().captured()) lines += l.find("no trigger \"isAttack\"") != std::string::npos;
    // The trigger was refused twice but may be reported only once.
    EXPECT_EQ(lines, 1);
}

TEST(AnimAnimator, AnimatorWithoutControllerReportsNothingPlaying) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [{"name": "a", "components": [{"class": "Animator"}]}]})");
    Animator* a = tw.find("a")->getComponent<Animator>();
    // Zero, unlike the one second of a state without a clip, so a fade length cannot be worked out
    // by dividing by it when there is no controller.
    EXPECT_FLOAT_EQ(a->currentStateLength(), 0.0f);
    EXPECT_EQ(a->currentStateName(), "");
    EXPECT_FALSE(a->crossFade("IDLE", 1.0f));
    // No expectation follows: the point is that frames run through with an Animator that has
    // nothing to play.
    tw.frames(2);
}

TEST(AnimAnimator, BadControllersAreRefusedWithThePathOfTheFault) {
    // A bad value is reported at its own field and a repeated name at its second use. A transition
    // that lacks "from", or has neither a trigger nor an exit time, is reported at the transition
    // itself.
    struct Case {
        const char* json;
        const char* where;
    } cases[] = {
        {R"({"states": []})", "$.states"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "$.states[1].name"},
        {R"({"states": [{"name": "A", "speed": 0}]})", "$.states[0].speed"},
        {R"({"states": [{"name": "A"}], "default": "B"})", "$.default"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "trigger": "t"}]})",
         "$.transitions[0].to"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})", "$.transitions[0]"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "exitTime": 1}]})", "$.transitions[0]"},
        {R"({"states": [{"name": "A", "clip": {"curves": [{"property": "x", "keys": [[0]]}]}}]})",
         "$.states[0].clip.curves[0].property"},
        {R"({"states": [{"name": "A", "clip": "missing"}]})", "$.states[0].clip"},
    };
    AnimationLibrary lib;
    // The parser calls this for a clip given by name instead of written inline, as in the last
    // case.
    auto resolve = [&lib](const std::string& n, std::string& e) { return lib.clip(n, e); };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AnimationLibrary::parseController(nlohmann::json::parse(c.json), "x", resolve, error)) << c.json;
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the path.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
    }
}

}  // namespace
