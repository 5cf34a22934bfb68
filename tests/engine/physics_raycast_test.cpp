// Ray casts: the nearest solid hit, passing through triggers, the IgnoreRaycast layer, disabled
// colliders and hidden objects.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "tests/engine/physics_fixture.h"

using physics_test::PhysicsScene;

namespace {

// From the camera side (z = -10) toward +z: a trigger, an ignored layer, then the surface.
const char* kScene = R"({"objects":[
    {"name":"sensor","position":[0,0,-6],"components":[{"class":"BoxCollider","isTrigger":true}]},
    {"name":"marker","layer":"IgnoreRaycast","position":[0,0,-4],"components":[{"class":"BoxCollider"}]},
    {"name":"block","position":[0,0,-2],"components":[{"class":"Rigidbody","isKinematic":true},{"class":"BoxCollider"}]},
    {"name":"surface","position":[0,0,5],"components":[{"class":"BoxCollider","size":[40,40,1]}]}]})";

// One way of switching something off in kScene, and the surface the same ray must then reach.
struct RayCase {
    const char* label;
    const char* hideOrDisable;  // object to switch off first, or ""
    // True switches off only the collider and leaves the object active; false hides the whole
    // object. Not read when no object is named.
    bool disable;
    const char* expectHit;
    // z of the face turned to the ray. The block is centred at -2 and its face is at -2.5; the
    // surface is 1 thick around 5, so 4.5. With the ray starting at z = -10 the distance is this
    // plus 10: 7.5 or 14.5.
    float expectZ;
};

const RayCase kRays[] = {
    {"nearest solid, skipping the trigger and the ignored layer", "", false, "block", -2.5f},
    {"hidden block is passed", "block", false, "surface", 4.5f},
    {"disabled block collider is passed", "block", true, "surface", 4.5f},
};

class RayTest : public ::testing::TestWithParam<RayCase> {};

TEST_P(RayTest, HitsTheExpectedSurface) {
    const RayCase& c = GetParam();
    PhysicsScene s;
    s.load(kScene);
    // Steps with everything switched on first, so the change below has to reach a physics world
    // that already knows the block.
    s.frames(2);
    if (*c.hideOrDisable) {
        engine::Object& o = s.obj(c.hideOrDisable);
        // Asked for by the base class, which finds the BoxCollider.
        if (c.disable) o.getComponent<engine::Collider>()->setEnabled(false);
        else o.setActive(false);
    }
    engine::RaycastHit hit;
    ASSERT_TRUE(s.physics().raycast(glm::vec3(0, 0, -10), glm::vec3(0, 0, 1), 100.0f, hit)) << c.label;
    ASSERT_NE(hit.object, nullptr);
    EXPECT_EQ(hit.object->name(), c.expectHit) << c.label;
    EXPECT_NEAR(hit.point.z, c.expectZ, 1e-3f) << c.label;
    EXPECT_NEAR(hit.distance, c.expectZ + 10.0f, 1e-3f) << c.label;
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Rays, RayTest, ::testing::ValuesIn(kRays));

// The block's face is 7.5 from the origin: a limit of 8 reaches it, 7 does not. A direction need
// not have unit length, but a zero one hits nothing.
TEST(PhysicsRaycast, MaximumDistanceAndDegenerateRays) {
    PhysicsScene s;
    s.load(kScene);
    engine::RaycastHit hit;
    // Works before the first step: a ray on the first frame must see the scene.
    EXPECT_TRUE(s.physics().raycast(glm::vec3(0, 0, -10), glm::vec3(0, 0, 3), 8.0f, hit));
    EXPECT_EQ(hit.object->name(), "block");
    EXPECT_FALSE(s.physics().raycast(glm::vec3(0, 0, -10), glm::vec3(0, 0, 1), 7.0f, hit));
    EXPECT_FALSE(s.physics().raycast(glm::vec3(0, 0, -10), glm::vec3(0.0f), 100.0f, hit));
    // The surface is 40 high around y = 0, so it ends at y = 20 and this ray passes above it.
    EXPECT_FALSE(s.physics().raycast(glm::vec3(0, 30, -10), glm::vec3(0, 0, 1), 100.0f, hit));
}

TEST(PhysicsRaycast, RayFollowsABodyThatMoved) {
    PhysicsScene s;
    s.load(kScene);
    s.frames(2);
    // The body is kinematic, so moving its Transform moves the collider once frames have run. At x
    // = 3 the block spans 2.5 to 3.5; had the collider stayed at the origin, the ray would reach
    // the surface instead.
    s.obj("block").transform().setPosition(glm::vec3(3, 0, -2));
    s.frames(3);
    engine::RaycastHit hit;
    ASSERT_TRUE(s.physics().raycast(glm::vec3(3, 0, -10), glm::vec3(0, 0, 1), 100.0f, hit));
    EXPECT_EQ(hit.object->name(), "block");
    EXPECT_EQ(hit.rigidbody, &s.body("block"));
}

TEST(PhysicsRaycast, FromTheOrthographicCameraThroughAScreenPosition) {
    PhysicsScene s;
    // The tip is a trigger straight in front of the block, so the ray must pass through it. The
    // block is 1 deep around z = 0, which puts the expected hit at -0.5.
    s.load(R"({"objects":[
        {"name":"Main Camera","position":[0,0,-10],"components":[{"class":"Camera","orthographicSize":5}]},
        {"name":"tip","position":[1.40625,2.5,-3],"components":[{"class":"SphereCollider","radius":0.5,"isTrigger":true}]},
        {"name":"block","position":[1.40625,2.5,0],"components":[{"class":"BoxCollider","size":[0.5,0.5,1]}]}]})");
    // Set before the ray is asked for, because the width of the view follows from the screen's
    // aspect.
    s.world.screen().width = 720;
    s.world.screen().height = 1280;
    auto* cam = s.obj("Main Camera").getComponent<engine::Camera>();
    // Three quarters across and three quarters up: x = 0.5 * 5 * 720 / 1280, y = 0.5 * 5.
    const engine::Ray ray = cam->screenPointToRay(glm::vec2(540.0f, 960.0f));
    engine::RaycastHit hit;
    ASSERT_TRUE(s.physics().raycast(ray.origin, ray.direction, 100.0f, hit));
    EXPECT_EQ(hit.object->name(), "block");
    EXPECT_NEAR(hit.point.x, 1.40625f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-4f);
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-4f);
}

}  // namespace
