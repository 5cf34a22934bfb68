// The ribbon builder on the shared stroke content: corners from the anchors, joints through the
// kept end corners, constant width, and what reset leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh_renderer.h"
#include "game/drawing/mesh_create_code.h"
#include "tests/support/test_world.h"

using game::MeshCreateCode;

namespace {

class RibbonBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        tw.load(R"({"objects": [{"template": "stroke"}]})");
        tw.frames(1);
        builder = tw.find("MeshCreateCode")->getComponent<MeshCreateCode>();
        ASSERT_NE(builder, nullptr);
    }

    /// One rebuild as the stroke capture runs it.
    void build(const std::vector<glm::vec3>& pts) {
        builder->reset();
        builder->setVecsCount(static_cast<int>(pts.size()) - 1);
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) builder->addVecs(static_cast<int>(i), pts[i], pts[i + 1]);
        builder->createAndShowMesh();
    }
    glm::vec3 vertex(int block, int i) const { return builder->vecs[static_cast<std::size_t>(block * 18 + i)]; }
    glm::vec3 at(const char* path) { return tw.find("stroke")->findChild(path)->transform().position(); }
    engine::MeshRenderer& holder() { return *builder->object().getComponent<engine::MeshRenderer>(); }

    testing_support::TestWorld tw;
    MeshCreateCode* builder = nullptr;
};

constexpr float kHalfWidth = 0.1f;

TEST_F(RibbonBuilder, FirstSegmentStartsAtTheStartAnchorsOwnCorners) {
    build({{0, 0, 0}, {1, 0, 0}});
    // The start anchor faces +x; its left corner lies at +y. The end anchor faces back, so its
    // right corner comes out on the same side.
    EXPECT_NEAR(vertex(0, 0).y, kHalfWidth, 1e-6f);   // a: start anchor's left
    EXPECT_NEAR(vertex(0, 1).y, -kHalfWidth, 1e-6f);  // b: start anchor's right
    EXPECT_NEAR(vertex(0, 2).x, 1.0f, 1e-6f);         // c: end anchor's right, on a's side
    EXPECT_NEAR(vertex(0, 2).y, kHalfWidth, 1e-6f);
    EXPECT_NEAR(vertex(0, 10).y, -kHalfWidth, 1e-6f);  // d: end anchor's left, on b's side
    EXPECT_EQ(builder->vecs_count, 18);
    EXPECT_TRUE(builder->keep);
}

TEST_F(RibbonBuilder, LaterSegmentsStartAtTheKeptEndCornersWhateverTheAnchorSays) {
    // A right-angle turn: the start anchor's own corners at (1, 0) now lie across +y, but the
    // second block starts from the first block's end edge.
    build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    const glm::vec3 c0 = vertex(0, 2), d0 = vertex(0, 10);
    EXPECT_EQ(vertex(1, 0), c0);
    EXPECT_EQ(vertex(1, 1), d0);
    EXPECT_NE(vertex(1, 0), at("PointA/PointAL"));
    EXPECT_EQ(builder->keep_vecBR, vertex(1, 2));
    EXPECT_EQ(builder->keep_vecBL, vertex(1, 10));
}

TEST_F(RibbonBuilder, ConsecutiveTopFacesShareTheirEdgeExactly) {
    std::vector<glm::vec3> pts;
    for (int i = 0; i < 40; ++i) {
        const float t = 0.13f * static_cast<float>(i);
        pts.push_back({t, std::sin(t * 2.3f), 0.25f * std::cos(t)});
    }
    build(pts);
    for (int k = 0; k + 1 < 39; ++k) {
        EXPECT_EQ(vertex(k + 1, 0), vertex(k, 2)) << "joint " << k;
        EXPECT_EQ(vertex(k + 1, 1), vertex(k, 10)) << "joint " << k;
    }
}

TEST_F(RibbonBuilder, StraightStrokeGivesConstantWidthAcrossItsDirection) {
    const glm::vec3 dir = glm::normalize(glm::vec3(0.6f, -0.8f, 0.0f));
    std::vector<glm::vec3> pts;
    for (int i = 0; i < 12; ++i) pts.push_back(glm::vec3(-1, 2, 0.5f) + dir * (0.3f * static_cast<float>(i)));
    build(pts);
    for (int k = 0; k < 11; ++k) {
        const glm::vec3 across0 = vertex(k, 0) - vertex(k, 1);
        const glm::vec3 across1 = vertex(k, 2) - vertex(k, 10);
        EXPECT_NEAR(glm::length(across0), 2 * kHalfWidth, 1e-5f) << k;
        EXPECT_NEAR(glm::length(across1), 2 * kHalfWidth, 1e-5f) << k;
        EXPECT_NEAR(glm::dot(across1, dir), 0.0f, 1e-5f) << k;
        EXPECT_NEAR(vertex(k, 2).z, 0.5f, 1e-6f);
    }
}

TEST_F(RibbonBuilder, DepthOnlySegmentCrossesOver) {
    // Equal x and y: both anchors take angle 0, so the end anchor faces the same way as the start
    // anchor and its right corner lands opposite the start anchor's left.
    build({{0, 0, 0}, {0, 0, 0.5f}});
    EXPECT_GT(vertex(0, 0).y, 0.0f);  // a
    EXPECT_LT(vertex(0, 2).y, 0.0f);  // c
    EXPECT_NEAR(vertex(0, 2).z, 0.5f, 1e-6f);
}

TEST_F(RibbonBuilder, ShowsPositionsAndSequentialTriangles) {
    build({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}});
    ASSERT_EQ(builder->tris_max, 36);
    const auto& mesh = holder().mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh, builder->mesh);
    EXPECT_EQ(mesh->positions(), builder->vecs);
    ASSERT_EQ(mesh->indices().size(), 36u);
    for (std::uint32_t i = 0; i < 36; ++i) EXPECT_EQ(mesh->indices()[i], i);
    EXPECT_FALSE(mesh->hasNormals());
}

TEST_F(RibbonBuilder, OnePointStrokeShowsAnEmptyMesh) {
    build({{0, 0, 0}});
    ASSERT_NE(holder().mesh(), nullptr);
    EXPECT_TRUE(holder().mesh()->positions().empty());
    EXPECT_EQ(builder->tris_max, 0);
}

TEST_F(RibbonBuilder, ResetHidesTheMeshAndForgetsTheJoint) {
    builder->reset();  // nothing shown yet
    EXPECT_EQ(holder().mesh(), nullptr);
    EXPECT_FALSE(builder->keep);

    build({{0, 0, 0}, {1, 0, 0}});
    builder->reset();
    EXPECT_EQ(holder().mesh(), nullptr);
    EXPECT_EQ(builder->mesh, nullptr);
    EXPECT_FALSE(builder->keep);
    EXPECT_EQ(builder->vecs_count, 0);
    EXPECT_EQ(builder->tris_max, 0);
    EXPECT_TRUE(builder->vecs.empty());

    // After a reset the next first segment starts at the anchor's corners again.
    build({{5, 0, 0}, {6, 0, 0}});
    EXPECT_NEAR(vertex(0, 0).x, 5.0f, 1e-6f);
}

TEST_F(RibbonBuilder, BlockBeyondTheRoomMadeIsRefused) {
    builder->reset();
    builder->setVecsCount(1);
    builder->addVecs(0, {0, 0, 0}, {1, 0, 0});
    builder->addVecs(1, {1, 0, 0}, {2, 0, 0});
    EXPECT_EQ(builder->vecs_count, 18);
    EXPECT_EQ(builder->vecs.size(), 18u);
}

struct AngleCase {
    glm::vec2 p1, p2;
    float degrees;
};

TEST(RibbonAngle, DirectionInDegrees) {
    const AngleCase cases[] = {
        {{0, 0}, {1, 0}, 0.0f},   {{0, 0}, {0, 1}, 90.0f},   {{0, 0}, {-1, 0}, 180.0f},
        {{0, 0}, {0, -1}, -90.0f}, {{2, 3}, {2, 3}, 0.0f},  {{1, 1}, {2, 2}, 45.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MeshCreateCode::GetAngle(c.p1, c.p2), c.degrees, 1e-4f) << c.p2.x << "," << c.p2.y;
}

}  // namespace
