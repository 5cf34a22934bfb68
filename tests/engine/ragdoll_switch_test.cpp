// The active ragdoll: kinematic and alive it follows its Transforms; dead and active it falls,
// stays jointed and lands on the floor; switched back and forth it never comes apart.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/anim/active_ragdoll.h"
#include "engine/core/math.h"
#include "tests/engine/physics_fixture.h"
#include "tests/engine/ragdoll_fixture.h"

using engine::ActiveRagdoll;
using physics_test::PhysicsScene;

namespace {

// Loads one figure above a floor for each test and keeps its bones and their rest distances,
// against which the helpers check the figure after any amount of motion.
class RagdollTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.load(std::string(R"({"objects":[)") + physics_test::floorJson() + "," +
               physics_test::ragdollJson("pm", 0.0f, 1.25f) + "]}");
        pm = s.obj("pm").getComponent<ActiveRagdoll>();
        ASSERT_NE(pm, nullptr);
        pm->rigidbodies(bones);
        // A failed assertion in SetUp keeps the test body from running, so the tests can rely on
        // pm and on a full list of bones.
        ASSERT_EQ(bones.size(), 11u);
        for (engine::Rigidbody* b : bones) {
            engine::Object& o = b->object();
            // Local offsets are the rest distances, for example 0.45 from hip to knee. The pelvis
            // is left out: its parent is the root, which has no body and no joint to hold it at a
            // distance.
            if (o.parent() != &s.obj("pm")) restLength[&o] = glm::length(o.transform().localPosition());
        }
    }
    // State and mode are switched together, so the tests see only dead and active or alive and
    // kinematic.
    void setPm(bool limp) {
        pm->setState(limp ? ActiveRagdoll::State::Dead : ActiveRagdoll::State::Alive);
        pm->setMode(limp ? ActiveRagdoll::Mode::Active : ActiveRagdoll::Mode::Kinematic);
    }
    // Every bone's distance to its parent bone stays what it was at rest.
    void expectJointed(const char* when) {
        for (auto& [o, len] : restLength) {
            const float d = glm::distance(o->transform().position(), o->parent()->transform().position());
            EXPECT_NEAR(d, len, 0.06f) << o->name() << " " << when;
        }
    }
    // The assertion leaves only this helper at the first bad bone; the calling test goes on. The
    // speed limit catches a figure that is still finite but has been flung apart.
    void expectFinite(const char* when) {
        for (engine::Rigidbody* b : bones) {
            const glm::vec3 p = b->object().transform().position();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << b->object().name() << when;
            EXPECT_LT(glm::length(b->velocity()), 20.0f) << b->object().name() << " " << when;
        }
    }
    // Measures bone origins, not collider surfaces. std::min keeps y when the other value is NaN,
    // so broken positions are left to expectFinite.
    float lowest() {
        float y = 1e9f;
        for (engine::Rigidbody* b : bones) y = std::min(y, b->object().transform().position().y);
        return y;
    }

    PhysicsScene s;
    ActiveRagdoll* pm = nullptr;
    std::vector<engine::Rigidbody*> bones;
    std::map<engine::Object*, float> restLength;
};

TEST_F(RagdollTest, AliveAndKinematicFollowsItsTransforms) {
    setPm(false);
    const glm::vec3 head0 = s.obj("head").transform().position();
    s.seconds(1.0f);
    // Compared exactly: a kinematic bone may not drift by even a rounding error in 60 frames.
    EXPECT_EQ(s.obj("head").transform().position(), head0) << "no falling while kinematic";
    for (engine::Rigidbody* b : bones) EXPECT_TRUE(b->isKinematic());
    // The character walks: its bones come along.
    s.obj("pm").transform().setPosition(glm::vec3(1.0f, 1.25f, 0.0f));
    s.frames(3);
    EXPECT_NEAR(s.obj("head").transform().position().x, head0.x + 1.0f, 1e-5f);
}

TEST_F(RagdollTest, DeadAndActiveFallsLimpJointedOntoTheFloor) {
    setPm(false);
    s.seconds(0.2f);
    setPm(true);
    // Checked before another frame runs, so the switch must take effect on the bodies at once.
    for (engine::Rigidbody* b : bones) EXPECT_TRUE(b->drivenByPhysics() || !b->isKinematic());
    const float headStart = s.obj("head").transform().position().y;
    s.seconds(3.0f);
    EXPECT_LT(s.obj("head").transform().position().y, headStart - 0.5f) << "it slumps";
    EXPECT_GT(lowest(), -0.02f) << "it rests on the floor, not through it";
    expectJointed("after the fall");
    expectFinite("after the fall");
}

TEST_F(RagdollTest, KneesAndElbowsStayWithinTheirHingeLimits) {
    setPm(true);
    // Equal impulses on unequal masses give the bones different speeds, which drives the knees and
    // elbows toward their limits.
    for (engine::Rigidbody* b : bones) b->addImpulse(glm::vec3(0.0f, 0.0f, 1.5f));
    for (int i = 0; i < 150; ++i) {
        s.frames(1);
        for (const char* pairNames : {"legL/shinL", "legR/shinR", "armL/foreArmL", "armR/foreArmR"}) {
            const std::string p(pairNames);
            engine::Object* upper = s.findAny(p.substr(0, p.find('/')));
            engine::Object* lower = s.findAny(p.substr(p.find('/') + 1));
            ASSERT_TRUE(upper && lower);
            // The hinge allows up to 120 degrees of bend and no turn the other way.
            const glm::quat rel = glm::inverse(upper->transform().rotation()) * lower->transform().rotation();
            // The w of a rotation is the cosine of half its angle: 0.5 gives 2 * 60 = 120 degrees.
            // The absolute value is taken because q and -q are the same rotation, and the cap at 1
            // keeps rounding from making acos return NaN. The bound of 130 leaves 10 degrees of
            // give over the joint's limit.
            const float bend = 2.0f * std::acos(std::min(1.0f, std::fabs(rel.w))) * engine::kRad2Deg;
            ASSERT_LT(bend, 130.0f) << p << " at frame " << i;
        }
    }
}

TEST_F(RagdollTest, PushedBonesFlyAwayFromTheOriginTogether) {
    setPm(true);
    s.frames(2);
    // Each bone gets 2 along x. Eleven of them on a total mass of 11.8 make about 1.86 units per
    // second, or some 0.56 in 0.3 seconds, well past the 0.2 asked for. Alone, a forearm of mass
    // 0.4 would fly off at 5 and the pelvis at 0.67, so the joints must even this out.
    for (engine::Rigidbody* b : bones) b->addImpulse(glm::vec3(1.0f, 0.3f, 0.0f) * 2.0f);
    s.seconds(0.3f);
    EXPECT_GT(s.obj("pelvis").transform().position().x, 0.2f);
    expectJointed("after the push");
}

TEST_F(RagdollTest, SwitchingBackAndForthManyTimesKeepsItTogether) {
    for (int round = 0; round < 20; ++round) {
        setPm(true);
        // Varying lengths, 7 to 11 frames limp and 5 to 7 kinematic, make the switches fall at
        // different moments of the motion.
        s.frames(7 + round % 5);
        setPm(false);
        s.frames(5 + round % 3);
        expectFinite("while switching");
    }
    expectJointed("after switching");
    setPm(true);
    s.seconds(3.0f);
    EXPECT_GT(lowest(), -0.02f);
    expectJointed("after the last fall");
    expectFinite("after the last fall");
}

// As a character does it: alive, its bones carry no colliders and are carried over the floor;
// knocked out, the colliders come on as the bones go limp. Each bone's centre of mass moves to
// its collider then, and the joints must still hold the bones where they met.
TEST_F(RagdollTest, CollidersSwitchedOnAsItGoesLimpKeepItJointedAndInPlace) {
    std::vector<engine::Collider*> colliders;
    pm->colliders(colliders);
    for (engine::Collider* c : colliders) c->setEnabled(false);
    setPm(false);
    for (int i = 1; i <= 60; ++i) {
        // Carries the figure 0.02 a frame, ending at x = 1.2, where the pelvis is looked for after
        // the fall.
        s.obj("pm").transform().setPosition(glm::vec3(0.02f * float(i), 1.25f, 0.0f));
        s.frames(1);
    }
    expectJointed("while carried");
    for (engine::Collider* c : colliders) c->setEnabled(true);
    setPm(true);
    // A single frame, so a jump caused by the switch itself shows before the fall can hide it.
    s.frames(1);
    expectJointed("as it goes limp");
    s.seconds(3.0f);
    expectJointed("after the fall");
    expectFinite("after the fall");
    EXPECT_GT(lowest(), -0.02f);
    const glm::vec3 pelvis = s.obj("pelvis").transform().position();
    EXPECT_NEAR(pelvis.x, 1.2f, 0.5f) << "it lies where it fell";
    EXPECT_NEAR(pelvis.z, 0.0f, 0.2f) << "it lies where it fell";
}

TEST_F(RagdollTest, ListsItsCollidersAndTheyCanBeSwitchedOff) {
    std::vector<engine::Collider*> colliders;
    pm->colliders(colliders);
    ASSERT_EQ(colliders.size(), 11u);
    for (engine::Collider* c : colliders) c->setEnabled(false);
    setPm(true);
    s.seconds(2.0f);
    // The floor slab reaches down to y = -1, so -2 is clear below it. The bodies must go on
    // falling with their colliders off.
    EXPECT_LT(s.obj("pelvis").transform().position().y, -2.0f) << "without colliders it falls through";
}

}  // namespace
