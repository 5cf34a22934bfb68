// The engine's orientation maths behind the facing helpers.
#include <gtest/gtest.h>

#include "engine/math/orientation.h"

namespace {

// Checks the engine's rotation helpers by their effect wherever rounding or sign may differ: a
// result is either applied to an axis or compared through the absolute dot product, which is 1 for
// q and -q alike. Exact equality is kept for inputs that must give identity or return an endpoint
// unchanged. This helper turns local +Z into the direction a rotation faces.
glm::vec3 fwd(const glm::quat& q) { return q * glm::vec3(0, 0, 1); }

TEST(FacingOrientation, LookRotationEdges) {
    EXPECT_EQ(engine::lookRotation(glm::vec3(0.0f)), glm::quat(1, 0, 0, 0));
    // A direction parallel to up gives no sideways axis by cross product. The length of 3 also
    // checks that the input need not be normalized.
    const glm::quat up = engine::lookRotation(glm::vec3(0, 3, 0));
    EXPECT_NEAR(fwd(up).y, 1.0f, 1e-5f) << "parallel to up still points there";
    const glm::quat down = engine::lookRotation(glm::vec3(0, -1, 0));
    EXPECT_NEAR(fwd(down).y, -1.0f, 1e-5f);
    const glm::quat back = engine::lookRotation(glm::vec3(0, 0, -2));
    EXPECT_NEAR(fwd(back).z, -1.0f, 1e-5f);
    // A half turn about X would face backwards too, but upside down; up staying at +Y rules that
    // out.
    EXPECT_NEAR((back * glm::vec3(0, 1, 0)).y, 1.0f, 1e-5f);
}

TEST(FacingOrientation, SlerpClampedEndsAreExact) {
    const glm::quat a = engine::angleAxisDegrees(10.0f, glm::vec3(0, 1, 0));
    const glm::quat b = engine::angleAxisDegrees(100.0f, glm::vec3(1, 1, 0));
    EXPECT_EQ(engine::slerpClamped(a, b, -0.5f), a);
    EXPECT_EQ(engine::slerpClamped(a, b, 0.0f), a);
    EXPECT_EQ(engine::slerpClamped(a, b, 1.0f), b);
    EXPECT_EQ(engine::slerpClamped(a, b, 7.0f), b);
    // Shorter arc: the same rotation written with the opposite sign is no detour.
    const glm::quat half = engine::slerpClamped(glm::quat(1, 0, 0, 0), -b, 0.5f);
    // Halfway to 100 degrees is 50. The long way round covers 260 degrees, and its midpoint, 130
    // the other way, would give a dot of 0 here.
    EXPECT_NEAR(std::fabs(glm::dot(half, engine::angleAxisDegrees(50.0f, glm::vec3(1, 1, 0)))), 1.0f, 1e-5f);
}

TEST(FacingOrientation, EulerRoundTrips) {
    const glm::vec3 cases[] = {{0, 0, 0}, {30, 40, 50}, {10, 350, 200}, {89, 20, 0}, {300, 120, 75}};
    for (const glm::vec3& e : cases) {
        const glm::quat q = engine::quatFromEulerDegrees(e);
        // Different angles can describe one rotation, so the round trip compares rotations, not
        // angles.
        const glm::quat back = engine::quatFromEulerDegrees(engine::eulerDegrees(q));
        EXPECT_NEAR(std::fabs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
    const glm::vec3 e = engine::eulerDegrees(engine::quatFromEulerDegrees({0, 90, 0}));
    EXPECT_NEAR(e.y, 90.0f, 1e-3f);
    const glm::quat straightUp = engine::quatFromEulerDegrees({90, 30, 0});
    EXPECT_NEAR(std::fabs(glm::dot(engine::quatFromEulerDegrees(engine::eulerDegrees(straightUp)), straightUp)), 1.0f, 1e-4f);
}

TEST(FacingOrientation, AngleAxisAndFromTo) {
    // The axis has length 5, which must not change the turn: 90 degrees about Z takes +X to +Y.
    const glm::quat q = engine::angleAxisDegrees(90.0f, glm::vec3(0, 0, 5));
    const glm::vec3 x = q * glm::vec3(1, 0, 0);
    EXPECT_NEAR(x.y, 1.0f, 1e-6f);
    EXPECT_EQ(engine::angleAxisDegrees(45.0f, glm::vec3(0.0f)), glm::quat(1, 0, 0, 0));
    // Opposite vectors have no unique turn between them, so only the landing point is checked.
    const glm::quat flip = engine::fromToRotation(glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0));
    EXPECT_NEAR((flip * glm::vec3(1, 0, 0)).x, -1.0f, 1e-5f);
}

}  // namespace
