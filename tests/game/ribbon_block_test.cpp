// One ribbon segment's vertex block: order, depth of the walls and the turn of its triangles.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>

#include <glm/glm.hpp>

#include "game/drawing/ribbon_block.h"

using game::RibbonCorners;
using game::writeRibbonBlock;

namespace {

glm::vec3 deep(glm::vec3 p) { return {p.x, p.y, p.z - 1.0f}; }

// Signed area of a triangle's shadow on the x-y plane: > 0 counter-clockwise.
float turn(glm::vec3 p, glm::vec3 q, glm::vec3 r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

std::array<glm::vec3, 18> block(const RibbonCorners& k) {
    std::array<glm::vec3, 18> v{};
    writeRibbonBlock(k, v.data());
    return v;
}

// A segment along +x at z = 0.5: a and c to the left (+y), b and d to the right.
RibbonCorners alongX() {
    return {{0, 0.1f, 0.5f}, {0, -0.1f, 0.5f}, {1, 0.1f, 0.5f}, {1, -0.1f, 0.5f}};
}

TEST(RibbonBlock, VerticesFollowTheFixedOrder) {
    const RibbonCorners k = alongX();
    const auto v = block(k);
    const std::array<glm::vec3, 18> want = {k.a, k.b, k.c, k.a, k.c, deep(k.a),
                                            k.c, deep(k.c), deep(k.a), k.b, k.d, k.c,
                                            k.d, k.b, deep(k.d), k.b, deep(k.b), deep(k.d)};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(v[i], want[i]) << "vertex " << i;
}

TEST(RibbonBlock, WallsReachExactlyOneUnitTowardMinusZ) {
    // Corners at different depths: every wall keeps x and y and drops z by one.
    const RibbonCorners k{{0, 1, 2.25f}, {0, -1, -3.5f}, {4, 1, 0.75f}, {4, -1, 10.0f}};
    const auto v = block(k);
    EXPECT_EQ(v[5], glm::vec3(0, 1, 1.25f));
    EXPECT_EQ(v[7], glm::vec3(4, 1, -0.25f));
    EXPECT_EQ(v[14], glm::vec3(4, -1, 9.0f));
    EXPECT_EQ(v[16], glm::vec3(0, -1, -4.5f));
}

TEST(RibbonBlock, TopHalvesTurnTheSameWayAsTheSideOfA) {
    const RibbonCorners left = alongX();
    auto v = block(left);
    EXPECT_GT(turn(v[0], v[1], v[2]), 0.0f);
    EXPECT_GT(turn(v[9], v[10], v[11]), 0.0f);

    RibbonCorners right = left;
    std::swap(right.a, right.b);
    std::swap(right.c, right.d);
    v = block(right);
    EXPECT_LT(turn(v[0], v[1], v[2]), 0.0f);
    EXPECT_LT(turn(v[9], v[10], v[11]), 0.0f);
}

TEST(RibbonBlock, TopFaceCoversTheQuadExactlyOnce) {
    const auto v = block(alongX());
    const float quad = 1.0f * 0.2f;
    const float halves = 0.5f * (std::abs(turn(v[0], v[1], v[2])) + std::abs(turn(v[9], v[10], v[11])));
    EXPECT_FLOAT_EQ(halves, quad);
}

}  // namespace
