// Contact-enter and trigger-enter call-ins: once per touch, for every kind of pair, and never
// from a disabled collider or a hidden object.
#include <gtest/gtest.h>

#include "tests/engine/physics_fixture.h"

using physics_test::ContactLog;
using physics_test::PhysicsScene;

namespace {

// The test finds its two objects by the names "a" and "b", so each scene has to use exactly those.
// The label appears in failure messages only.
struct PairCase {
    const char* label;
    const char* objects;  // JSON objects besides the floor; "a" moves along x, "b" stays
    bool aMovesByScript;   // a kinematic "a" is swept through "b" and back
    bool trigger;          // the call-ins expected are trigger-enters (else collisions)
    int expectedEnters;    // per side, after the whole run
};

// Falling pairs touch once and expect 1; scripted pairs cross twice and expect 2. One trigger in a
// pair is enough to make it a trigger pair, as the static solid row shows. In the row with a
// child, the name reported is that of the object holding the collider and not of the parent with
// the body.
const PairCase kPairs[] = {
    {"dynamic ball on static box",
     R"({"name":"a","position":[0,2,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.5}]},
        {"name":"b","position":[0,0.5,0],"components":[{"class":"BoxCollider","size":[2,1,2]}]})",
     false, false, 1},
    {"dynamic box on dynamic box",
     R"({"name":"a","position":[0,2.5,0],"components":[{"class":"Rigidbody"},{"class":"BoxCollider"}]},
        {"name":"b","position":[0,0.5,0],"components":[{"class":"Rigidbody","mass":5},{"class":"BoxCollider","size":[2,1,2]}]})",
     false, false, 1},
    {"kinematic trigger through a block's trigger child",
     R"({"name":"a","position":[-3,1,0],"components":[{"class":"Rigidbody","isKinematic":true,"useGravity":false},
            {"class":"SphereCollider","radius":0.2,"isTrigger":true}]},
        {"name":"block","position":[0,1,0],"components":[{"class":"Rigidbody","isKinematic":true}],
         "children":[{"name":"b","components":[{"class":"BoxCollider","isTrigger":true}]}]})",
     true, true, 2},
    {"kinematic trigger through a static trigger",
     R"({"name":"a","position":[-3,1,0],"components":[{"class":"Rigidbody","isKinematic":true},
            {"class":"SphereCollider","radius":0.2,"isTrigger":true}]},
        {"name":"b","position":[0,1,0],"components":[{"class":"BoxCollider","isTrigger":true}]})",
     true, true, 2},
    {"kinematic trigger through a static solid",
     R"({"name":"a","position":[-3,1,0],"components":[{"class":"Rigidbody","isKinematic":true},
            {"class":"SphereCollider","radius":0.2,"isTrigger":true}]},
        {"name":"b","position":[0,1,0],"components":[{"class":"BoxCollider"}]})",
     true, true, 2},
    {"dynamic ball falling through a static trigger",
     R"({"name":"a","position":[0,3,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.3}]},
        {"name":"b","position":[0,1.5,0],"components":[{"class":"BoxCollider","isTrigger":true}]})",
     false, true, 1},
};

class PairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairTest, EntersOncePerTouchOnBothSides) {
    const PairCase& c = GetParam();
    PhysicsScene s;
    s.load(std::string(R"({"objects":[)") + physics_test::floorJson() + "," + c.objects + "]}");
    // Both logs are attached before any frame runs, so no first touch can be missed.
    ContactLog& la = s.logOn("a");
    ContactLog& lb = s.logOn("b");
    if (c.aMovesByScript) {
        // Sweep right through b, then back through it: two separate touches.
        engine::Object& a = s.obj("a");
        // Each frame moves a by 0.05. The ball of radius 0.2 meets the box of half width 0.5
        // between x = -0.7 and 0.7, about 28 frames, which must still yield a single enter. The
        // range is inclusive so that the sweep ends at exactly 3, clear of b, and the touch is
        // over before the way back.
        for (int i = 0; i <= 120; ++i) {
            a.transform().setPosition(glm::vec3(-3.0f + 6.0f * float(i) / 120.0f, 1.0f, 0.0f));
            s.frames(1);
        }
        // Starts where the first sweep ended, so there is no jump between the two.
        for (int i = 0; i <= 120; ++i) {
            a.transform().setPosition(glm::vec3(3.0f - 6.0f * float(i) / 120.0f, 1.0f, 0.0f));
            s.frames(1);
        }
    } else {
        s.seconds(3.0f);
    }
    // The expected kind of call-in picks the list on both sides, so one pair of checks serves
    // collisions and triggers.
    const auto& aSeen = c.trigger ? la.triggers : la.collisions;
    const auto& bSeen = c.trigger ? lb.triggers : lb.collisions;
    EXPECT_EQ(la.count(aSeen, "b"), c.expectedEnters) << c.label;
    EXPECT_EQ(lb.count(bSeen, "a"), c.expectedEnters) << c.label;
    // The other kind of call-in never comes for this pair.
    const auto& aOther = c.trigger ? la.collisions : la.triggers;
    // Counted by name and not by an empty list, because the ball that falls through the trigger
    // goes on to collide with the floor.
    EXPECT_EQ(la.count(aOther, "b"), 0) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Pairs, PairTest, ::testing::ValuesIn(kPairs));

TEST(PhysicsContacts, TouchAgainAfterSeparatingEntersAgain) {
    PhysicsScene s;
    s.load(std::string(R"({"objects":[)") + physics_test::floorJson() +
           R"(,{"name":"ball","position":[0,1,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.5}]}]})");
    ContactLog& log = s.logOn("ball");
    s.seconds(1.0f);
    // The ball lands after about a third of a second and then lies there, and resting contact must
    // not report further enters.
    ASSERT_EQ(log.count(log.collisions, "floor"), 1);
    // With a mass of 1 this throws the ball up at 6 m/s; it is back after 2 * 6 / 9.81 = 1.2 s,
    // within the two seconds that follow.
    s.body("ball").addImpulse(glm::vec3(0, 6, 0));
    s.seconds(2.0f);
    EXPECT_EQ(log.count(log.collisions, "floor"), 2);
}

TEST(PhysicsContacts, SleepingInsideATriggerEntersOnceAndAgainAfterLeaving) {
    PhysicsScene s;
    s.load(std::string(R"({"objects":[)") + physics_test::floorJson() +
           R"(,{"name":"ball","position":[0,1,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.3}]},
              {"name":"zone","position":[0,0.5,0],"components":[{"class":"BoxCollider","size":[2,1,2],"isTrigger":true}]}]})");
    ContactLog& zone = s.logOn("zone");
    s.seconds(6.0f);
    ASSERT_TRUE(s.body("ball").isSleeping());
    // The ball rests at y = 0.3, inside the zone that spans 0 to 1. Falling asleep there must
    // neither end the touch nor start a new one.
    EXPECT_EQ(zone.count(zone.triggers, "ball"), 1);
    // At 7 m/s the ball rises about 2.5 m. Its centre has to pass 1.3 to clear the zone, so it
    // really leaves, and it is back down after 1.4 s.
    s.body("ball").addImpulse(glm::vec3(0, 7, 0));
    s.seconds(3.0f);
    EXPECT_EQ(zone.count(zone.triggers, "ball"), 2) << "up out of the zone and back down into it";
}

TEST(PhysicsContacts, CollisionNamesOtherColliderAndCarriesContactData) {
    PhysicsScene s;
    s.load(std::string(R"({"objects":[)") + physics_test::floorJson() +
           R"(,{"name":"ball","position":[0,1,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.5}]}]})");
    ContactLog& log = s.logOn("ball");
    s.seconds(1.0f);
    // With a single entry in the list, lastCollision is sure to be the touch with the floor.
    ASSERT_EQ(log.collisions.size(), 1u);
    const engine::Collision& c = log.lastCollision;
    EXPECT_EQ(c.object(), &s.obj("floor"));
    EXPECT_EQ(c.collider, s.obj("floor").getComponent<engine::Collider>());
    // Null because the floor has a collider but no Rigidbody; call-ins have to expect this for
    // static objects.
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.05f);
    EXPECT_GT(c.contacts[0].normal.y, 0.9f);   // from the floor toward the ball
    // A drop of 0.5 m ends at about 3.1 m/s, so this is the speed from before the contact was
    // resolved; afterwards it would be close to zero.
    EXPECT_LT(c.relativeVelocity.y, -1.0f);    // the ball was falling onto it
}

TEST(PhysicsContacts, ChildColliderAlsoReportsToItsBodysObject) {
    PhysicsScene s;
    s.load(std::string(R"({"objects":[)") + physics_test::floorJson() +
           R"(,{"name":"carrier","position":[0,2,0],"components":[{"class":"Rigidbody"}],
               "children":[{"name":"foot","position":[0,-0.5,0],"components":[{"class":"BoxCollider","size":[0.5,0.5,0.5]}]}]}]})");
    // The carrier has no collider of its own, so whatever this log receives comes from the foot's
    // collider.
    ContactLog& onBody = s.logOn("carrier");
    ContactLog& onFoot = s.obj("carrier").findChild("foot")->addComponent<ContactLog>();
    s.seconds(2.0f);
    EXPECT_EQ(onFoot.count(onFoot.collisions, "floor"), 1);
    EXPECT_EQ(onBody.count(onBody.collisions, "floor"), 1);
    // The foot is carried by the body: the whole thing rests on the floor.
    EXPECT_NEAR(s.obj("carrier").transform().position().y, 0.75f, 0.05f);
}

struct SilentCase {
    const char* label;
    bool disable;  // else hide the object
};

class SilentTest : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentTest, DisabledOrHiddenMeetsNothingUntilBack) {
    const SilentCase& c = GetParam();
    PhysicsScene s;
    s.load(std::string(R"({"objects":[)") + physics_test::floorJson() +
           R"(,{"name":"ball","position":[0,2,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.3}]},
              {"name":"gate","position":[0,1,0],"components":[{"class":"BoxCollider","size":[2,0.2,2]}]},
              {"name":"sensor","position":[0,0.5,0],"components":[{"class":"BoxCollider","size":[2,0.4,2],"isTrigger":true}]}]})");
    // Both references are taken while the objects are active, so nothing later has to look up a
    // hidden one.
    engine::Object& gate = s.obj("gate");
    engine::Object& sensor = s.obj("sensor");
    ContactLog& ball = s.logOn("ball");
    // The logs sit on the objects to be switched off, so a call-in from either of them would be
    // seen.
    ContactLog& gateLog = gate.addComponent<ContactLog>();
    ContactLog& sensorLog = sensor.addComponent<ContactLog>();
    // One switch for both variants: the collider alone, or the whole object with everything on it.
    auto setOn = [&](engine::Object& o, bool on) {
        if (c.disable) o.getComponent<engine::Collider>()->setEnabled(on);
        else o.setActive(on);
    };
    // Both go off before the first frame, so the ball never meets them in their active state. The
    // gate stays off to the end.
    setOn(gate, false);
    setOn(sensor, false);
    s.seconds(2.0f);
    // Exactly one contact, the floor: the ball fell through the place of the gate without touching
    // it.
    EXPECT_TRUE(ball.collisions.size() == 1 && ball.collisions[0] == "floor") << c.label;
    EXPECT_TRUE(ball.triggers.empty()) << c.label;
    EXPECT_TRUE(gateLog.collisions.empty() && sensorLog.triggers.empty()) << c.label;
    // A working gate has its top at 1.1 and would have held the ball at 1.4; on the floor it lies
    // at 0.3.
    EXPECT_LT(s.obj("ball").transform().position().y, 0.35f) << "fell through the switched-off gate";

    // Switched back on while the ball lies inside the sensor: it enters.
    setOn(sensor, true);
    s.frames(3);
    // The sensor spans 0.3 to 0.7 and the resting ball 0 to 0.6, so they overlap as soon as the
    // sensor is back. The enter has to come although the ball does not move.
    EXPECT_EQ(ball.count(ball.triggers, "sensor"), 1) << c.label;
    EXPECT_EQ(sensorLog.count(sensorLog.triggers, "ball"), 1) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Switches, SilentTest,
                         ::testing::Values(SilentCase{"disabled collider", true}, SilentCase{"hidden object", false}));

TEST(PhysicsContacts, DestroyedSupportIsGoneBeforeTheNextStep) {
    PhysicsScene s;
    s.load(std::string(R"({"objects":[)") + physics_test::floorJson() +
           R"(,{"name":"ball","position":[0,2,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.3}]},
              {"name":"shelf","position":[0,1,0],"components":[{"class":"BoxCollider","size":[2,0.2,2]}]}]})");
    s.seconds(1.5f);
    // The shelf's top is at 1.1, so a ball of radius 0.3 resting on it is at 1.4. This confirms
    // that the shelf carries it before the shelf is taken away.
    ASSERT_NEAR(s.obj("ball").transform().position().y, 1.4f, 0.05f);
    s.obj("shelf").destroy();
    s.seconds(1.5f);
    // The ball has to drop the remaining 1.1 m to the floor, which takes about half a second; a
    // collider left behind by the destroyed shelf would keep it at 1.4.
    EXPECT_NEAR(s.obj("ball").transform().position().y, 0.3f, 0.05f);
}

TEST(PhysicsContacts, MissingReferenceInCallInIsLoggedAndStepGoesOn) {
    struct Faulty : engine::Behaviour {
        engine::Ref<engine::Object> unset;
        // Reaches through a reference that was never set, to make the call-in itself fail in the
        // middle of a physics step.
        void onCollisionEnter(engine::Collision&) override { (void)unset->name(); }
    };
    PhysicsScene s;
    s.load(std::string(R"({"objects":[)") + physics_test::floorJson() +
           R"(,{"name":"ball","position":[0,1,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.5}]}]})");
    // Added before the log on the same object, so a failure that cut off the remaining call-ins
    // would show as a missing entry in the log.
    s.obj("ball").addComponent<Faulty>();
    ContactLog& log = s.logOn("ball");
    s.seconds(1.0f);
    EXPECT_EQ(log.count(log.collisions, "floor"), 1);
}

TEST(PhysicsQueries, BoxOverlapFindsTriggersWhereTheyStandNow) {
    physics_test::PhysicsScene s;
    s.load(R"({"objects": [
        {"name": "near", "position": [0, 0, 0], "components": [{"class": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]}]},
        {"name": "far", "position": [3, 0, 0], "components": [{"class": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]}]},
        {"name": "solid", "position": [0, 0, 0], "components": [{"class": "BoxCollider", "size": [1, 1, 1]}]}
    ]})");
    s.frames(1);
    // Reused for every query without being cleared here. An empty result expected straight after
    // "near " shows that each call replaces the contents and does not append.
    std::vector<engine::Collider*> found;
    // Reads the vector by reference, so it describes the latest query. Each name is followed by a
    // space, and no hits give an empty string.
    auto names = [&] {
        std::string all;
        for (auto* c : found) all += c->object().name() + " ";
        return all;
    };
    // A box whose edge stays 0.01 short of "near" finds nothing; 0.01 into it, it finds only that
    // trigger (solids are not triggers).
    s.physics().overlapTriggers({0, 0.61f, 0}, {1, 0.1f, 1}, glm::quat(1, 0, 0, 0), found);
    // The second argument holds half extents: the box reaches down to 0.61 - 0.1 = 0.51, while the
    // top of "near" is at 0.5. Lowered to 0.59 it reaches 0.49 and meets it.
    EXPECT_EQ(names(), "");
    s.physics().overlapTriggers({0, 0.59f, 0}, {1, 0.1f, 1}, glm::quat(1, 0, 0, 0), found);
    EXPECT_EQ(names(), "near ");
    // Turned by 45 degrees about z, a thin box along the diagonal reaches into the corner; unturned,
    // the same box stays above it.
    s.physics().overlapTriggers({0.62f, 0.62f, 0}, {0.2f, 0.05f, 1}, glm::quat(1, 0, 0, 0), found);
    // Unturned, the box reaches down to 0.62 - 0.05 = 0.57, which is above 0.5.
    EXPECT_EQ(names(), "");
    // 0.785398 is 45 degrees in radians. The long half of 0.2 now points at the corner and covers
    // 0.14 on each axis, so the box's end reaches 0.62 - 0.14 = 0.48, just inside 0.5.
    s.physics().overlapTriggers({0.62f, 0.62f, 0}, {0.2f, 0.05f, 1}, glm::angleAxis(0.785398f, glm::vec3(0, 0, 1)), found);
    EXPECT_EQ(names(), "near ");
    // Moved in this frame, before any step: met at its new place.
    s.obj("far").transform().setPosition({0, 5, 0});
    // No frame runs between the move and this query, so the query itself has to take account of
    // transforms changed since the last step.
    s.physics().overlapTriggers({0, 5, 0}, {0.1f, 0.1f, 1}, glm::quat(1, 0, 0, 0), found);
    EXPECT_EQ(names(), "far ");
    // A hidden trigger is met by nothing.
    s.obj("far").setActive(false);
    // Asked again at the same place and still without a frame in between, so hiding has to take
    // effect at once and not at the next step.
    s.physics().overlapTriggers({0, 5, 0}, {0.1f, 0.1f, 1}, glm::quat(1, 0, 0, 0), found);
    EXPECT_EQ(names(), "");
}

}  // namespace
