// Rigid bodies: impulses, locks, kinematic moves and pushes, switching kinds, gravity, hiding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/physics/box_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_material.h"
#include "tests/engine/physics_fixture.h"

using physics_test::PhysicsScene;

namespace {

// Puts the floor first and adds the given objects after a comma. The argument may hold several
// objects joined by commas, but not be empty, as that would leave a trailing comma in the array.
std::string scene(const std::string& objects) {
    return std::string(R"({"objects":[)") + physics_test::floorJson() + "," + objects + "]}";
}

// Compares bytes, which is stricter than ==: it tells 0 from -0, and any rounding, however small,
// counts as a change.
bool sameBits(const glm::quat& a, const glm::quat& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

TEST(PhysicsBody, ImpulseChangesMomentumAtOnceInItsDirection) {
    PhysicsScene s;
    s.load(scene(R"({"name":"puck","position":[0,3,0],"components":[
        {"class":"Rigidbody","mass":2,"useGravity":false},{"class":"SphereCollider","radius":0.25}]})"));
    s.frames(2);
    engine::Rigidbody& b = s.body("puck");
    // Velocity changes by impulse over mass: (6, 8, 0) / 2 = (3, 4, 0), a speed of 5. It is read
    // back before another frame runs, so the change has to show at once.
    b.addImpulse(glm::vec3(6.0f, 8.0f, 0.0f));
    const glm::vec3 v = b.velocity();
    EXPECT_NEAR(v.x, 3.0f, 1e-4f);
    EXPECT_NEAR(v.y, 4.0f, 1e-4f);
    EXPECT_NEAR(glm::length(v), 5.0f, 1e-4f);  // |J| / m
    const glm::vec3 before = b.position();
    s.seconds(0.5f);
    const glm::vec3 moved = s.obj("puck").transform().position() - before;
    // 3 / 4 = 0.75 along the path, and 5 m/s for half a second gives the 2.5 m checked next. With
    // gravity off the path stays straight.
    EXPECT_NEAR(moved.x / moved.y, 0.75f, 0.01f);
    EXPECT_NEAR(glm::length(moved), 2.5f, 0.15f);
}

TEST(PhysicsBody, ImpulseBeforeTheFirstStepIsKept) {
    PhysicsScene s;
    s.load(scene(R"({"name":"puck","position":[0,3,0],"components":[
        {"class":"Rigidbody","useGravity":false},{"class":"SphereCollider","radius":0.25}]})"));
    // No frame has run yet, so the impulse has to be kept until the first step. The scene gives no
    // mass; reaching z = 2 after one second fits a default mass of 1.
    s.body("puck").addImpulse(glm::vec3(0, 0, 2.0f));
    s.seconds(1.0f);
    EXPECT_NEAR(s.obj("puck").transform().position().z, 2.0f, 0.1f);
}

TEST(PhysicsBody, Constraint120KeepsDepthAndOrientationWhileSliding) {
    PhysicsScene s;
    // A slippery 30 degree slope; the box is pushed toward z and spun, yet must only slide.
    s.load(std::string(R"({"objects":[
        {"name":"slope","rotation":[0,0,-30],"components":[{"class":"BoxCollider","size":[20,1,6],"material":{"friction":0}}]},
        {"name":"box","position":[0,1.2,0.3],"rotation":[0,0,-30],"components":[
            {"class":"Rigidbody","constraints":120},{"class":"BoxCollider","size":[1,1,1],"material":{"friction":0}}]}]})"));
    // The reference values are read after a frame, so any rounding on the way into the simulation
    // is already in them and the exact comparisons below can hold.
    s.frames(1);
    engine::Rigidbody& b = s.body("box");
    const float z0 = s.obj("box").transform().position().z;
    const glm::quat r0 = s.obj("box").transform().rotation();
    // This push and the spin set next aim at the frozen directions alone. Movement along x is left
    // to gravity on the slope.
    b.addImpulse(glm::vec3(0, 0, 3));
    b.setAngularVelocity(glm::vec3(4, 5, 6));
    const float x0 = s.obj("box").transform().position().x;
    for (int i = 0; i < 60; ++i) {
        s.frames(1);
        // Exact equality on purpose: a tolerance would let a small drift in each frame go
        // unnoticed.
        ASSERT_EQ(s.obj("box").transform().position().z, z0) << "frame " << i;
        ASSERT_TRUE(sameBits(s.obj("box").transform().rotation(), r0)) << "frame " << i;
    }
    // Without friction a 30 degree slope gives 9.81 * sin 30 * cos 30 = 4.2 m/s² along x, or about
    // 2.1 m in a second, so 1 m is a loose lower bound.
    EXPECT_GT(s.obj("box").transform().position().x, x0 + 1.0f) << "it slides down the slope";
    // The 120 in the scene reads back as the z position and all rotation frozen, which leaves x
    // and y free.
    EXPECT_EQ(b.constraints(), engine::kFreezePositionZ | engine::kFreezeRotation);
}

TEST(PhysicsBody, KinematicMoveTakesItThereAndPushesWhatItMeets) {
    PhysicsScene s;
    s.load(scene(R"({"name":"pusher","position":[-2,0.5,0],"components":[
            {"class":"Rigidbody","isKinematic":true},{"class":"BoxCollider"}]},
        {"name":"crate","position":[0,0.5,0],"components":[{"class":"Rigidbody"},{"class":"BoxCollider"}]})"));
    s.frames(2);
    engine::Rigidbody& p = s.body("pusher");
    for (int i = 0; i < 120; ++i) {
        // The pending target reads back at once, so per-frame moves add up.
        p.movePosition(p.position() + glm::vec3(1.5f / 60.0f, 0, 0));
        s.frames(1);
    }
    // 120 moves of 0.025 add up to 3, taking the pusher from -2 to 1.
    EXPECT_NEAR(s.obj("pusher").transform().position().x, 1.0f, 0.03f);
    EXPECT_NEAR(s.obj("pusher").transform().position().y, 0.5f, 1e-5f) << "kinematic: no gravity";
    // Both boxes reach 0.5 from their centres, so a crate touching the pusher's front lies at 1 +
    // 0.5 + 0.5 = 2; 1.9 allows a little overlap.
    EXPECT_GT(s.obj("crate").transform().position().x, 1.9f) << "pushed ahead of the pusher";
}

TEST(PhysicsBody, SwitchedToDynamicItFallsAndBackToKinematicItHolds) {
    PhysicsScene s;
    s.load(scene(R"({"name":"goal","position":[0,3,0],"components":[
        {"class":"Rigidbody","isKinematic":true},{"class":"BoxCollider"}]})"));
    s.seconds(0.5f);
    EXPECT_FLOAT_EQ(s.obj("goal").transform().position().y, 3.0f);
    s.body("goal").setKinematic(false);
    s.seconds(0.4f);
    const float y = s.obj("goal").transform().position().y;
    // A fall of 0.4 s covers about 0.78 m, to y = 2.2, so the ball of time is enough to pass 2.5.
    EXPECT_LT(y, 2.5f);
    // The body is falling at nearly 4 m/s here. That speed must not carry on once it is kinematic,
    // or the height read just before would not hold.
    s.body("goal").setKinematic(true);
    s.seconds(0.5f);
    EXPECT_FLOAT_EQ(s.obj("goal").transform().position().y, y);
    s.body("goal").setKinematic(false);
    s.seconds(2.0f);
    // Two seconds are ample for the remaining fall of about 1.7 m; the box then rests with its
    // centre half its height above the floor.
    EXPECT_NEAR(s.obj("goal").transform().position().y, 0.5f, 0.02f);
}

TEST(PhysicsBody, SleepingBodyFallsWhenItsKinematicSupportBreaks) {
    PhysicsScene s;
    s.load(scene(R"({"name":"ball","position":[0,1.6,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.3}]},
        {"name":"block","position":[0,1,0],"components":[{"class":"Rigidbody","isKinematic":true},{"class":"BoxCollider","size":[2,0.6,2]}]})"));
    // The block's top is at 1 + 0.3 = 1.3, so the ball of radius 0.3 starts at its resting height
    // of 1.6 and can fall asleep there.
    s.seconds(6.0f);
    ASSERT_TRUE(s.body("ball").isSleeping()) << "resting long enough to sleep";
    // A sleeping body is not moved by the simulation, so losing its support has to wake it;
    // otherwise it would hang at 1.6.
    s.obj("block").getComponent<engine::Collider>()->setEnabled(false);
    s.seconds(1.0f);
    EXPECT_NEAR(s.obj("ball").transform().position().y, 0.3f, 0.02f);
}

TEST(PhysicsBody, SleepingBodyIsCarriedOffByAKinematicThatStartsMoving) {
    PhysicsScene s;
    s.load(scene(R"({"name":"crate","position":[0,0.5,0],"components":[{"class":"Rigidbody"},{"class":"BoxCollider"}]},
        {"name":"pusher","position":[-1.2,0.5,0],"components":[{"class":"Rigidbody","isKinematic":true},{"class":"BoxCollider","size":[1,1,1]}]})"));
    s.seconds(6.0f);
    ASSERT_TRUE(s.body("crate").isSleeping());
    engine::Rigidbody& p = s.body("pusher");
    // The faces start 0.2 apart (-0.7 and -0.5). The pusher travels 1, so its front ends at 0.3
    // and the crate's centre near 0.8, provided the touch wakes the crate.
    for (int i = 0; i < 60; ++i) {
        p.movePosition(p.position() + glm::vec3(1.0f / 60.0f, 0, 0));
        s.frames(1);
    }
    EXPECT_GT(s.obj("crate").transform().position().x, 0.7f);
}

TEST(PhysicsBody, GravityCanBeSwitchedOnLater) {
    PhysicsScene s;
    s.load(scene(R"({"name":"bat","position":[0,3,0],"components":[
        {"class":"Rigidbody","useGravity":false},{"class":"SphereCollider","radius":0.3}]})"));
    s.seconds(1.0f);
    EXPECT_FLOAT_EQ(s.obj("bat").transform().position().y, 3.0f);
    // Clears any leftover speed, so the fall starts from rest as the formula below assumes.
    s.body("bat").setVelocity(glm::vec3(0.0f));
    s.body("bat").setUseGravity(true);
    s.seconds(0.5f);
    // Half g t² for 0.5 s is 1.23 m, so y is about 1.77; the tolerance covers the error of moving
    // in steps.
    EXPECT_NEAR(s.obj("bat").transform().position().y, 3.0f - 0.5f * 9.81f * 0.25f, 0.1f);
}

TEST(PhysicsBody, TransformEditPlacesADynamicBody) {
    PhysicsScene s;
    s.load(scene(R"({"name":"ball","position":[0,0.3,0],"components":[
        {"class":"Rigidbody"},{"class":"SphereCollider","radius":0.3}]})"));
    s.seconds(0.5f);
    // The simulation normally writes a dynamic body's transform. The edit has to reach the body
    // first, or the next write would bring x back to 0. Only x is checked later, since the ball is
    // falling again.
    s.obj("ball").transform().setPosition(glm::vec3(-1000, 5, 0));
    s.frames(2);
    EXPECT_NEAR(s.obj("ball").transform().position().x, -1000.0f, 1e-3f);
}

TEST(PhysicsBody, HiddenBodyLeavesTheSimulationAndComesBack) {
    PhysicsScene s;
    s.load(scene(R"({"name":"ball","position":[0,3,0],"components":[
        {"class":"Rigidbody"},{"class":"SphereCollider","radius":0.3}]})"));
    s.frames(2);
    const int before = s.physics().bodyCount();
    s.obj("ball").setActive(false);
    s.seconds(1.0f);
    // Hiding takes the body out of the simulation and not merely out of sight, so the count drops
    // by exactly one.
    EXPECT_EQ(s.physics().bodyCount(), before - 1);
    // The object is still hidden here, hence findAny for the lookup, with a null check before use.
    engine::Object* ball = s.findAny("ball");
    ASSERT_NE(ball, nullptr);
    const float y = ball->transform().position().y;
    ball->setActive(true);
    s.seconds(2.0f);
    EXPECT_LT(ball->transform().position().y, y);
    // Back in the simulation it falls 2.7 m or so in under a second and comes to rest at its
    // radius above the floor.
    EXPECT_NEAR(ball->transform().position().y, 0.3f, 0.02f);
}

TEST(PhysicsBody, MaterialsAreReadAndClearable) {
    PhysicsScene s;
    s.load(scene(R"({"name":"box","position":[0,0.5,0],"components":[
        {"class":"Rigidbody"},{"class":"BoxCollider","material":{"dynamicFriction":0.1,"bounciness":0.5}}]})"));
    auto* c = s.obj("box").getComponent<engine::Collider>();
    ASSERT_TRUE(c->material());
    EXPECT_FLOAT_EQ(c->material()->dynamicFriction, 0.1f);
    EXPECT_FLOAT_EQ(c->material()->bounciness, 0.5f);
    // Null is the cleared state: the collider then has no material of its own.
    c->setMaterial(nullptr);
    EXPECT_FALSE(c->material());
}

TEST(PhysicsBody, MaterialSetAtRunTimeTakesEffectAndClearingRestoresTheDefault) {
    PhysicsScene s;
    // 20 degrees: the default friction holds a box, a frictionless pair lets it slide.
    s.load(R"({"objects":[
        {"name":"slope","rotation":[0,0,-20],"components":[{"class":"BoxCollider","size":[20,1,6]}]},
        {"name":"goal","position":[0,1.0,0],"rotation":[0,0,-20],"components":[
            {"class":"Rigidbody"},{"class":"BoxCollider","material":{"friction":0}}]}]})");
    auto* c = s.obj("goal").getComponent<engine::Collider>();
    // Removed before the first frame, so the zero friction from the scene must not linger in the
    // collision shape.
    c->setMaterial(nullptr);
    s.seconds(1.0f);
    // Taken after a second of settling, so that the landing does not count as sliding. To hold the
    // box on 20 degrees, friction has to exceed tan 20 = 0.36.
    const float x0 = s.obj("goal").transform().position().x;
    s.seconds(1.0f);
    EXPECT_NEAR(s.obj("goal").transform().position().x, x0, 0.02f) << "default friction holds it";
    auto slip = std::make_shared<engine::PhysicsMaterial>();
    slip->dynamicFriction = slip->staticFriction = 0.0f;
    c->setMaterial(slip);
    // Both colliders share one material object, because friction belongs to the pair; the slope
    // would otherwise keep its default.
    s.obj("slope").getComponent<engine::Collider>()->setMaterial(slip);
    s.seconds(1.0f);
    // Free sliding at 20 degrees covers about 1.6 m along x in the second, well over the 0.5 asked
    // for.
    EXPECT_GT(s.obj("goal").transform().position().x, x0 + 0.5f) << "slippery: it slides";
}

TEST(PhysicsBody, KinematicPlacedByItsTransformPushesNothingAway) {
    PhysicsScene s;
    s.load(scene(R"({"name":"ball","position":[0,0.3,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.3}]},
        {"name":"block","position":[-3,0.5,0],"components":[{"class":"Rigidbody","isKinematic":true},{"class":"BoxCollider"}]})"));
    s.seconds(0.5f);
    // A jump of 2.6 m, which over a step of 0.02 s would count as 130 m/s. The block's right face
    // lands at x = 0.1, inside the ball, so some push apart is expected, and the check is for a
    // bound and not for zero speed.
    s.obj("block").transform().setPosition(glm::vec3(-0.4f, 0.5f, 0.0f));
    s.frames(2);
    EXPECT_LT(glm::length(s.body("ball").velocity()), 6.0f) << "a placement is no 130 m/s blow";
}

TEST(PhysicsBody, NonFiniteInputIsIgnoredAndLogged) {
    PhysicsScene s;
    s.load(scene(R"({"name":"ball","position":[0,2,0],"components":[{"class":"Rigidbody"},{"class":"SphereCollider","radius":0.3}]})"));
    s.frames(2);
    engine::Rigidbody& b = s.body("ball");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    b.addImpulse(glm::vec3(nan, 0, 0));
    b.setVelocity(glm::vec3(0, std::numeric_limits<float>::infinity(), 0));
    // Like the two calls before it, this has to leave the body's state untouched, since one NaN in
    // a position would spread through later steps.
    b.movePosition(glm::vec3(nan));
    s.seconds(1.0f);
    const glm::vec3 p = s.obj("ball").transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_NEAR(p.y, 0.3f, 0.02f);
    // One entry for each refused call and none from the steps after them, which shows that the bad
    // values never got in.
    EXPECT_EQ(s.world.log().captured().size(), 3u);
}

TEST(PhysicsBody, RescaledColliderTakesItsNewSize) {
    PhysicsScene s;
    s.load(scene(R"({"name":"block","position":[0,0.5,0],"components":[{"class":"Rigidbody","isKinematic":true},{"class":"BoxCollider"}]},
                    {"name":"pad","position":[3,0.5,0],"components":[{"class":"BoxCollider"}]})"));
    s.frames(2);
    s.obj("block").transform().setLocalScale(glm::vec3(1, 3, 1));
    s.obj("pad").transform().setLocalScale(glm::vec3(1, 3, 1));
    s.frames(3);
    engine::RaycastHit hit;
    for (float x : {0.0f, 3.0f}) {
        ASSERT_TRUE(s.physics().raycast(glm::vec3(x, 10, 0), glm::vec3(0, -1, 0), 20.0f, hit));
        // Height 1 scaled by 3 reaches 1.5 above the centre at 0.5, so the top is at 2; a collider
        // left at its old size would be hit at 1. The block covers a kinematic body, the pad a
        // collider without a body.
        EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f) << x;
    }
}

TEST(PhysicsBody, BadMaterialIsRejectedWithItsPath) {
    testing_support::TestWorld w;
    std::vector<std::unique_ptr<engine::Object>> roots;
    std::string error;
    // Friction is given as text where a number belongs, so the build fails, and the error has to
    // name both the key and the file.
    EXPECT_FALSE(w.library().buildFromText(w.world, "bad.json",
        R"({"objects":[{"name":"x","components":[{"class":"BoxCollider","material":{"friction":"high"}}]}]})",
        roots, error));
    EXPECT_NE(error.find("friction"), std::string::npos) << error;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
}

TEST(PhysicsBody, MeshColliderStaticAndConvexOnAMovingBody) {
    PhysicsScene s;
    // A ramp-free floor made of two triangles, and a falling tetrahedron-ish convex body.
    s.load(R"({"objects":[
        {"name":"ground","components":[{"class":"MeshCollider","mesh":{
            "positions":[[-5,0,-5],[5,0,-5],[5,0,5],[-5,0,5]],"indices":[0,2,1,0,3,2]}}]},
        {"name":"rock","position":[0,2,0],"components":[{"class":"Rigidbody"},{"class":"MeshCollider","mesh":{
            "positions":[[-0.5,0,-0.5],[0.5,0,-0.5],[0.5,0,0.5],[-0.5,0,0.5],[0,1,0]],"indices":[0,1,4,1,2,4,2,3,4,3,0,4]}}]}]})");
    s.seconds(2.0f);
    // The rock's lowest points are at local y = 0, so at rest its origin is at floor height and
    // not half a height above it.
    EXPECT_NEAR(s.obj("rock").transform().position().y, 0.0f, 0.03f);
    auto* mesh = s.obj("ground").getComponent<engine::MeshCollider>();
    EXPECT_FALSE(mesh->setMesh({{0, 0, 0}}, {0, 0, 1}));  // index out of range: refused
    // The refused mesh left the earlier one in place: still the four corners of the ground.
    EXPECT_EQ(mesh->positions().size(), 4u);
}

}  // namespace

// A piece thrown down onto a plate 0.05 thick: whether it passes through depends on its size,
// its speed and how it is tested for contact.
struct ThrowCase {
    // Also used as the test's name suffix, so it has to be unique and made of letters and digits.
    const char* name;
    float halfSize;
    float speed;
    // Written into the scene as a number. In the table 0 is the default, 1 is discrete and 2 is
    // continuous.
    int mode;  // CollisionDetection
    bool stopped;
};

class ThrownPiece : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(ThrownPiece, MeetsTheThinPlateUnlessNothingSweepsIt) {
    const ThrowCase c = GetParam();
    PhysicsScene s;
    const std::string size = std::to_string(2.0f * c.halfSize);
    s.load(R"({"objects":[{"name":"plate","position":[0,0,0],"components":[{"class":"BoxCollider","size":[6,0.05,4]}]},
        {"name":"piece","position":[0,3,0],"components":[{"class":"Rigidbody","useGravity":false,"collisionDetection":)" +
           std::to_string(c.mode) + R"(},{"class":"BoxCollider","size":[)" + size + "," + size + "," + size + "]}]}]}");
    s.frames(1);
    // With gravity off the speed stays constant until contact. Even the slowest piece, at 12 m/s,
    // covers the 3 m in a quarter of a second, so one second settles every case.
    s.body("piece").setVelocity(glm::vec3(0.0f, -c.speed, 0.0f));
    s.seconds(1.0f);
    EXPECT_EQ(s.obj("piece").transform().position().y > 0.0f, c.stopped) << c.name;
}

// A discrete test can miss the plate when one step's travel exceeds piece plus plate: 0.1 + 0.05 =
// 0.15 for the small piece, 0.65 for the large. With steps of 0.02 s, 40 m/s covers 0.8 and 60 m/s
// covers 1.2, so both can jump it, while 12 m/s covers 0.24 and cannot.
INSTANTIATE_TEST_SUITE_P(
    Modes, ThrownPiece,
    ::testing::Values(ThrowCase{"SmallFastSweptByDefault", 0.05f, 40.0f, 0, true},
                      ThrowCase{"SmallFastDiscretePassesThrough", 0.05f, 40.0f, 1, false},
                      ThrowCase{"LargeAtAStagesSpeedMeetsItDiscrete", 0.3f, 12.0f, 0, true},
                      ThrowCase{"LargeAndTooFastNeedsContinuous", 0.3f, 60.0f, 2, true},
                      ThrowCase{"LargeAndTooFastDiscretePassesThrough", 0.3f, 60.0f, 1, false}),
    [](const auto& p) { return std::string(p.param.name); });
