// The character's hit reactions: each one's guard, the limp switch-over, the push's origin and
// delay, and that status and goal never go back.
#include <cmath>
#include <functional>
#include <ostream>

#include "tests/game/chara_fixture.h"

namespace {

using chara_testing::charaJson;
using game::CharaCode;

// Checks how hits turn a standing, animated character into a limp one, and which characters a hit
// or the goal can affect. A hit changes status, face and ragdoll within the call, while a push
// arrives later from a scheduled routine, so velocities are read after some frames. The table
// kReactions drives both the test of each reaction and the test that a lying character ignores
// them. The last fixture covers the goal, which shares its guards with the hits.
class CharaHit : public chara_testing::StageFixture {
protected:
    void SetUp() override {
        load(charaJson("chara", 2.0f));
        frames(2);
    }
    // The root capsule and the bone colliders swap roles: one is on while the other is off. A
    // half-finished switch makes both limp() and standing() false, so neither stands in for the
    // negation of the other.
    bool limp() {
        return ragdoll().state() == engine::ActiveRagdoll::State::Dead &&
               ragdoll().mode() == engine::ActiveRagdoll::Mode::Active &&
               !obj("chara").getComponent<engine::CapsuleCollider>()->enabled() && allBoneCollidersEnabled(true);
    }
    bool standing() {
        return ragdoll().state() == engine::ActiveRagdoll::State::Alive &&
               ragdoll().mode() == engine::ActiveRagdoll::Mode::Kinematic &&
               obj("chara").getComponent<engine::CapsuleCollider>()->enabled() && allBoneCollidersEnabled(false);
    }
};

// One row of the reaction table. The call's arguments are fixed inside hit, so differing
// signatures fit one type.
struct Reaction {
    const char* name;
    std::function<void(CharaCode&)> hit;
    float pushDelay;  // < 0: no push
    float pushX;      // sign of the push along x for a character standing at x = 2
};

// The signs hold for a character at x = 2, where SetUp puts it: the bat's origin at 0.1 and the
// gun's at -10 lie to its left and push toward +x, the bomb at 3 lies to its right and pushes
// toward -x. Moving the character past an origin would flip its sign.
const Reaction kReactions[] = {
    {"bat", [](CharaCode& c) { c.hitBat(); }, 0.1f, +1.0f},  // from (0.1, 0.2) wherever the bat is
    {"bear", [](CharaCode& c) { c.hitBear(); }, -1.0f, 0.0f},
    {"trap", [](CharaCode& c) { c.hitTrap(); }, -1.0f, 0.0f},
    {"water", [](CharaCode& c) { c.hitWater(); }, -1.0f, 0.0f},
    {"bomb", [](CharaCode& c) { c.hitBomb(glm::vec3(3.0f, 0.3f, 0.0f)); }, 0.1f, -1.0f},
    {"gun", [](CharaCode& c) { c.hitGun(glm::vec3(-10.0f, 0.3f, 0.0f)); }, 0.0f, +1.0f},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Reaction; otherwise a failure prints the row as raw bytes.
void PrintTo(const Reaction& r, std::ostream* os) { *os << r.name; }

TEST_F(CharaHit, StartsUnharmedWithTheRagdollFollowingTheAnimation) {
    EXPECT_EQ(chara().status, 0);
    EXPECT_EQ(chara().goal, 0);
    EXPECT_EQ(chara().shot, 0);
    EXPECT_TRUE(standing());
    EXPECT_EQ(animState(), "IDLE");
    EXPECT_TRUE(face(0).activeSelf());
    EXPECT_FALSE(face(2).activeSelf());
}

class CharaReaction : public CharaHit, public ::testing::WithParamInterface<Reaction> {};

TEST_P(CharaReaction, GoesLimpWithTheHitFaceAndPushesFromItsOrigin) {
    const Reaction& r = GetParam();
    // Makes sure that the limp state checked below comes from the hit and was not there before.
    ASSERT_TRUE(standing());
    r.hit(chara());
    EXPECT_EQ(chara().status, 1);
    EXPECT_TRUE(limp());
    EXPECT_TRUE(face(2).activeSelf());
    EXPECT_FALSE(face(0).activeSelf());
    EXPECT_EQ(animState(), "IDLE") << "no animation is played on a hit";

    // The push lands in the frame its wait runs out, never inside the hit call.
    const int waitFrames = r.pushDelay < 0 ? 0 : framesFor(r.pushDelay);
    // Stops one frame short of the push. The condition keeps a wait of 0 frames from becoming -1;
    // the velocity is then read straight after the hit call.
    frames(waitFrames > 0 ? waitFrames - 1 : 0);
    EXPECT_LT(std::fabs(hips().velocity().x), 1.5f) << "pushed too early";
    // Takes the run past the end of the wait and leaves the physics room to turn the push into
    // velocity.
    frames(3);
    const float vx = hips().velocity().x;
    if (r.pushDelay < 0) {
        EXPECT_LT(std::fabs(vx), 1.5f) << "a push where there is none";
    } else {
        // Multiplying by the sign lets one bound serve both directions: a velocity of -5 with
        // pushX = -1 gives 5, which passes.
        EXPECT_GT(vx * r.pushX, 3.0f) << "a push of 20 away from the origin";
    }
}

INSTANTIATE_TEST_SUITE_P(All, CharaReaction, ::testing::ValuesIn(kReactions),
                         [](const ::testing::TestParamInfo<Reaction>& i) { return std::string(i.param.name); });

TEST_F(CharaHit, GunPushComesAfterTheHitCallNotInsideIt) {
    // Counted relative to the start, because other routines may already be waiting.
    const std::size_t before = tw.world.scheduler().pendingCount();
    chara().hitGun(glm::vec3(-10.0f, 0.3f, 0.0f));
    EXPECT_EQ(tw.world.scheduler().pendingCount(), before + 1) << "the push waits in a routine";
    frames(1);
    EXPECT_EQ(tw.world.scheduler().pendingCount(), before);
}

TEST_F(CharaHit, PushReachesEveryBone) {
    // The trap makes the bones limp without a push of its own, so the velocity measured below
    // comes from the direct call.
    chara().hitTrap();
    frames(1);
    // The origin shares the character's height, so the push runs along +x alone.
    chara().setPmAddForce(glm::vec3(-10.0f, chara().transform().position().y, 0.0f));
    frames(2);
    std::vector<engine::Rigidbody*> bones;
    ragdoll().rigidbodies(bones);
    // Stops the test on a wrong count; with an empty list the loop below would pass without
    // checking anything.
    ASSERT_EQ(bones.size(), 11u);
    for (engine::Rigidbody* b : bones) EXPECT_GT(b->velocity().x, 2.0f) << b->object().name();
}

TEST_F(CharaHit, StandingAtThePushOriginGoesLimpWithoutAPush) {
    const glm::vec3 at = chara().transform().position();
    // With x and y equal the direction has zero length, and normalising it would divide by zero,
    // so this case must end without a push.
    chara().hitBomb(glm::vec3(at.x, at.y, 5.0f));  // z plays no part
    // The same 12 frames are enough for the bat's 0.1 s push to show in ASecondHitDoesNothing.
    frames(12);
    EXPECT_EQ(chara().status, 1);
    EXPECT_TRUE(limp());
    EXPECT_LT(std::fabs(hips().velocity().x), 1.5f);
}

TEST_F(CharaHit, ASecondHitDoesNothing) {
    chara().hitBat();                                // pushes toward +x after 0.1 s
    chara().hitBomb(glm::vec3(6.0f, 0.3f, 0.0f));    // would push toward -x
    // A hit shows face 2, so putting up face 1 first makes a repeated reaction visible.
    chara().setFace(1);                              // the stage's success face, say
    chara().hitTrap();
    EXPECT_TRUE(face(1).activeSelf()) << "no second change of face";
    frames(12);
    EXPECT_GT(hips().velocity().x, 3.0f) << "only the first push";
}

TEST_F(CharaHit, StatusAndGoalNeverGoBack) {
    chara().hitGoal();
    ASSERT_EQ(chara().goal, 1);
    chara().hitWater();
    seconds(3.0f);
    EXPECT_EQ(chara().status, 1);
    EXPECT_EQ(chara().goal, 1) << "a character at the goal can still be hit, and keeps its goal";
    chara().hitGoal();
    EXPECT_EQ(chara().status, 1);
}

TEST_F(CharaHit, TouchingWaterGoesLimp) {
    // The water spans x from -4 to -2 with its top at y = 0, so the swimmer drops onto it from y =
    // 1 while the character at x = 0 misses it.
    load(R"({"name": "water", "position": [-3, -0.5, 0], "components": [{"class": "BoxCollider", "size": [2, 1, 4]}]},)" +
         charaJson("swimmer", -3.0f, 1.0f) + "," + charaJson("dry", 0.0f, 1.0f));
    seconds(1.0f);
    EXPECT_EQ(chara("swimmer").status, 1);
    EXPECT_EQ(chara("dry").status, 0) << "the floor is no hazard";
}

class LyingChara : public chara_testing::StageFixture {};

TEST_F(LyingChara, IgnoresEveryHitNeverWalksAndNeverReachesTheGoal) {
    load(charaJson("chara", 1.0f, 0.0f, "chara_lie"));
    chara().PARAM_WALK = 2;
    frames(2);
    EXPECT_EQ(animState(), "DIE_FAST");
    // One character can take the whole table in turn because no reaction takes hold; on a standing
    // one, the first would block the rest.
    for (const Reaction& r : kReactions) r.hit(chara());
    chara().hitGoal();
    chara().hitTreasure();
    seconds(1.0f);
    EXPECT_EQ(chara().status, 0);
    EXPECT_EQ(chara().goal, 0);
    EXPECT_FALSE(chara().walk_flag);
    EXPECT_EQ(chara().PARAM_WALK, 2) << "the order is never taken up";
    EXPECT_NEAR(obj("chara").transform().position().x, 1.0f, 1e-3f);
    EXPECT_TRUE(face(0).activeSelf());
    EXPECT_EQ(ragdoll().state(), engine::ActiveRagdoll::State::Alive);
}

// The field goal is the expected result for the goal and the treasure alike.
struct GoalCase {
    int skin;
    int lie;
    bool hitFirst;
    int goal;
};

void PrintTo(const GoalCase& c, std::ostream* os) {
    *os << "skin " << c.skin << ", lie " << c.lie << (c.hitFirst ? ", hit" : "");
}

class CharaGoal : public chara_testing::StageFixture, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(CharaGoal, OnlyTheUnharmedStandingPlayersCharacterReachesIt) {
    const GoalCase c = GetParam();
    load(charaJson("at_goal", 0.0f) + "," + charaJson("at_treasure", 1.0f));
    for (const char* n : {"at_goal", "at_treasure"}) {
        // Set before the first frame, so that the start-up sees the skin and the lying flag.
        chara(n).PARAM_SKIN = c.skin;
        chara(n).PARAM_LIE = c.lie;
    }
    frames(1);
    // The order matters: a hit before the goal blocks it, whereas a goal reached before the hit is
    // kept.
    if (c.hitFirst) {
        chara("at_goal").hitTrap();
        chara("at_treasure").hitTrap();
    }
    chara("at_goal").hitGoal();
    chara("at_treasure").hitTreasure();
    EXPECT_EQ(chara("at_goal").goal, c.goal);
    EXPECT_EQ(chara("at_treasure").goal, c.goal) << "the treasure counts as the goal";
    frames(1);
    EXPECT_EQ(animState("at_goal"), c.lie == 1 ? "DIE_FAST" : "IDLE") << "the goal plays nothing";
}

// The first case meets all the conditions; each of the others breaks just one: another skin, lying
// down, or an earlier hit.
INSTANTIATE_TEST_SUITE_P(Cases, CharaGoal,
                         ::testing::Values(GoalCase{0, 0, false, 1}, GoalCase{1, 0, false, 0},
                                           GoalCase{2, 0, false, 0}, GoalCase{0, 1, false, 0},
                                           GoalCase{0, 0, true, 0}));

}  // namespace
