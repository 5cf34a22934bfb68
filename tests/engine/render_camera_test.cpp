// The camera's view maths, the primitive meshes, and mesh renderers as content builds them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "tests/support/test_world.h"

using engine::Camera;
using engine::Mesh;
using engine::MeshRenderer;
using engine::Object;

namespace {

// The stage shared by most tests here. Its block is the only mesh renderer, which the last test
// counts on, and its two materials differ in opacity and lighting so that switching between them
// can be seen.
const char* kStage = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10],
   "components": [{"class": "Camera", "orthographicSize": 5}]},
  {"name": "block", "position": [1, 2, 0],
   "components": [{"class": "MeshRenderer", "mesh": "box",
                   "materials": [{"color": [0.9, 0.5, 0.2]}, {"color": [1, 0, 0, 1], "opacity": 0.5, "lit": false}]}]}
]})";

struct RayCase {
    glm::vec2 pixel;
    // The z is not read; the test works it out from the camera's position and near plane.
    glm::vec3 origin;  // x, y on the near plane
};

// The screen size is not set here, so the expected values rely on TestWorld starting at 720 x
// 1280. Pixel (540, 320) is three quarters across and one quarter up: x = 0.5 * 2.8125 = 1.40625,
// y = -0.5 * 5 = -2.5. Pixel y therefore counts from the bottom.
TEST(RenderCamera, ScreenPointToRayCoversTheOrthographicView) {
    testing_support::TestWorld tw;
    tw.load(kStage);
    Camera* cam = tw.find("Main Camera")->getComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    // 720 x 1280: half-height 5, half-width 5 * 0.5625.
    const RayCase cases[] = {
        {{360, 640}, {0, 0, 0}},
        {{720, 1280}, {2.8125f, 5, 0}},
        {{0, 0}, {-2.8125f, -5, 0}},
        {{540, 320}, {1.40625f, -2.5f, 0}},
    };
    for (const auto& c : cases) {
        engine::Ray r = cam->screenPointToRay(c.pixel);
        EXPECT_NEAR(r.origin.x, c.origin.x, 1e-4) << c.pixel.x << "," << c.pixel.y;
        EXPECT_NEAR(r.origin.y, c.origin.y, 1e-4);
        EXPECT_NEAR(r.origin.z, -10 + cam->nearClipPlane, 1e-4);
        EXPECT_NEAR(r.direction.z, 1.0f, 1e-6);
    }
}

TEST(RenderCamera, WorldToScreenIsTheInverseOfTheRay) {
    testing_support::TestWorld tw;
    tw.world.screen() = {1080, 2340};
    tw.load(kStage);
    Camera* cam = tw.find("Main Camera")->getComponent<Camera>();
    cam->orthographicSize = 6.103287f;
    for (glm::vec2 px : {glm::vec2(0, 0), glm::vec2(1080, 2340), glm::vec2(17, 2001), glm::vec2(900, 33)}) {
        engine::Ray r = cam->screenPointToRay(px);
        // Any distance along the ray must lead back to the same pixel, as an orthographic view
        // does not narrow with depth. The ray starts on the near plane while depth is measured
        // from the camera, so 7 along the ray reads as 7 plus the near distance.
        glm::vec3 back = cam->worldToScreenPoint(r.origin + r.direction * 7.0f);
        EXPECT_NEAR(back.x, px.x, 1e-2);
        EXPECT_NEAR(back.y, px.y, 1e-2);
        EXPECT_NEAR(back.z, 7.0f + cam->nearClipPlane, 1e-3);
    }
    // 6.103287 * 1080 / 2340 = 2.816902.
    EXPECT_NEAR(cam->orthographicHalfWidth(), 2.816902f, 1e-5);
}

// From z = 10 and turned half round, the camera looks toward -z and world +x falls on the left of
// the screen. The point at x = 1 lands near pixel 360 - 360 / 2.8125 = 232, left of the middle at
// 360, and its depth is still positive.
TEST(RenderCamera, TurnedCameraSeesMirroredX) {
    testing_support::TestWorld tw;
    tw.load(kStage);
    Object* o = tw.find("Main Camera");
    o->transform().setLocalPosition({0, 0, 10});
    o->transform().setLocalRotation(engine::quatFromEulerDegrees({0, 180, 0}));
    Camera* cam = o->getComponent<Camera>();
    glm::vec3 s = cam->worldToScreenPoint({1, 0, 0});
    EXPECT_LT(s.x, 360.0f);
    EXPECT_NEAR(s.z, 10.0f, 1e-4);
}

// The hidden camera has the lowest depth of all, -9, so picking by depth alone would return it.
TEST(RenderCamera, MainCameraIsTheShownOneOfLowestDepth) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [
      {"name": "ui", "components": [{"class": "Camera", "depth": 5}]},
      {"name": "main", "components": [{"class": "Camera", "depth": -1}]},
      {"name": "off", "active": false, "components": [{"class": "Camera", "depth": -9}]}]})");
    auto& rs = tw.world.system<engine::RenderSystem>();
    EXPECT_EQ(rs.mainCamera(), tw.find("main")->getComponent<Camera>());
    tw.find("main")->setActive(false);
    // No frame runs after main is hidden, so the choice must follow the change at once.
    EXPECT_EQ(rs.mainCamera(), tw.find("ui")->getComponent<Camera>());
}

TEST(RenderMesh, PrimitivesAreValidAndUnitSized) {
    struct Case {
        const char* name;
        // Half the size along each axis: the capsule and cylinder are 2 high, and the quad is flat
        // in z.
        glm::vec3 half;
    };
    const Case cases[] = {{"box", {0.5f, 0.5f, 0.5f}},
                          {"sphere", {0.5f, 0.5f, 0.5f}},
                          {"capsule", {0.5f, 1.0f, 0.5f}},
                          {"cylinder", {0.5f, 1.0f, 0.5f}},
                          {"quad", {0.5f, 0.5f, 0.0f}}};
    for (const auto& c : cases) {
        auto m = Mesh::makePrimitive(c.name);
        ASSERT_TRUE(m) << c.name;
        EXPECT_TRUE(m->valid()) << c.name;
        EXPECT_TRUE(m->hasNormals()) << c.name;
        // Starts inside out so that the first vertex sets both bounds. A mesh with no vertices
        // would keep these values and fail the checks below.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (auto& p : m->positions()) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(hi[k], c.half[k], 1e-4) << c.name << " axis " << k;
            EXPECT_NEAR(lo[k], -c.half[k], 1e-4) << c.name << " axis " << k;
        }
    }
    EXPECT_FALSE(Mesh::makePrimitive("teapot"));
}

TEST(RenderMesh, EveryChangeGivesANewRevisionAndBadIndicesAreCaught) {
    Mesh a, b;
    a.setPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    b.setPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Both meshes had the same single change, so a counter kept per mesh would give equal numbers.
    // Revisions must differ between meshes too.
    EXPECT_NE(a.revision(), b.revision());
    auto before = a.revision();
    a.setIndices({0, 1, 2});
    EXPECT_NE(a.revision(), before);
    EXPECT_TRUE(a.valid());
    EXPECT_FALSE(a.hasNormals());
    // With three vertices the highest index is 2. The setter takes the bad list, and valid() is
    // what reports it.
    a.setIndices({0, 1, 3});
    EXPECT_FALSE(a.valid());
    a.clear();
    EXPECT_TRUE(a.positions().empty());
}

TEST(RenderMeshRenderer, ContentSetsMeshAndMaterials) {
    testing_support::TestWorld tw;
    tw.load(kStage);
    MeshRenderer* r = tw.find("block")->getComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->mesh());
    EXPECT_TRUE(r->sharedMesh());
    EXPECT_TRUE(r->shown());
    // The same mesh object that the system hands out, not a copy with equal contents.
    EXPECT_EQ(r->mesh(), tw.world.system<engine::RenderSystem>().primitive("box"));
    ASSERT_EQ(r->materials.size(), 2u);
    EXPECT_FALSE(r->material().transparent());
    EXPECT_TRUE(r->setMaterial(1));
    // The colour's alpha is 1 and the opacity 0.5, and the drawn colour carries the result.
    EXPECT_FLOAT_EQ(r->material().drawColor().a, 0.5f);
    EXPECT_FALSE(r->material().lit);
    // There are only materials 0 and 1; a refused index leaves the current choice as it was.
    EXPECT_FALSE(r->setMaterial(2));
    EXPECT_EQ(r->materialIndex, 1);

    // A run-time mesh replaces the primitive; hiding the object hides the renderer.
    auto ribbon = std::make_shared<Mesh>();
    r->setMesh(ribbon);
    // sharedMesh() is true only while the renderer shows the system's primitive, so it tells
    // whether the mesh is the renderer's own.
    EXPECT_FALSE(r->sharedMesh());
    EXPECT_EQ(r->mesh(), ribbon);
    tw.find("block")->setActive(false);
    EXPECT_FALSE(r->shown());
}

// Each component is wrapped in a one-object scene. The build must fail, and its message must name
// both the cause and the source label passed in, so that whoever wrote the content can find the
// mistake.
TEST(RenderMeshRenderer, BadContentIsRefusedWithTheReason) {
    struct Case {
        const char* component;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"class": "MeshRenderer", "mesh": "teapot"})", "unknown mesh \"teapot\""},
        {R"({"class": "MeshRenderer", "materials": [{"colour": [1, 0, 0]}]})", "unknown key \"colour\""},
        {R"({"class": "MeshRenderer", "materials": [{"color": [1, 0]}]})", "expected [r, g, b]"},
        {R"({"class": "TextMesh", "size": "big"})", "size"},
    };
    for (const auto& c : cases) {
        testing_support::TestWorld tw;
        std::vector<std::unique_ptr<Object>> roots;
        std::string error;
        std::string scene = std::string(R"({"objects": [{"name": "x", "components": [)") + c.component + "]}]}";
        EXPECT_FALSE(tw.library().buildFromText(tw.world, "bad.json", scene, roots, error)) << c.component;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    }
}

TEST(RenderMeshRenderer, DestroyedRendererLeavesTheSystem) {
    testing_support::TestWorld tw;
    tw.load(kStage);
    auto& rs = tw.world.system<engine::RenderSystem>();
    ASSERT_EQ(rs.renderers().size(), 1u);
    tw.find("block")->destroy();
    // The list is checked after a frame has run, which gives destroy() the time to take effect.
    tw.frames(1);
    EXPECT_TRUE(rs.renderers().empty());
}

}  // namespace
