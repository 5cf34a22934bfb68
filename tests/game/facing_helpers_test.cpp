// The facing helpers: the listed angles and turns, the smoothing fraction and its edges.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/orientation.h"
#include "engine/render/camera.h"
#include "game/drawing/bill_board_code.h"
#include "game/drawing/look_at_code.h"
#include "game/drawing/look_at_smooth_code.h"
#include "game/drawing/look_at_smooth_xz_code.h"
#include "game/drawing/look_point_code.h"
#include "tests/support/test_world.h"

using game::LookPointCode;

namespace {

float angleBetween(const glm::quat& a, const glm::quat& b) {
    // A quaternion and its negative are the same rotation, so the sign of the product is dropped.
    const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    // Rounding can lift the product just above 1, where acos gives NaN, hence the limit. The
    // product is the cosine of half the angle: for a quarter turn it is 0.7071, acos gives 45
    // degrees and doubling gives 90.
    return 2.0f * std::acos(std::min(1.0f, d)) * engine::kRad2Deg;
}

struct AngleCase {
    glm::vec2 p1, p2;
    float degrees;
};

TEST(FacingGetAngle, ListedDirections) {
    // The angle runs from +x toward +y and depends on the difference of the points alone: (5,-2)
    // to (5,7) is (0,9), so 90. Below the x axis it is negative, and two equal points give 0.
    const AngleCase cases[] = {
        {{0, 0}, {1, 0}, 0.0f},     {{0, 0}, {0, 1}, 90.0f},   {{0, 0}, {-1, 0}, 180.0f},
        {{0, 0}, {0, -1}, -90.0f},  {{2, 3}, {2, 3}, 0.0f},    {{1, 1}, {2, 2}, 45.0f},
        {{0, 0}, {-1, -1}, -135.0f}, {{5, -2}, {5, 7}, 90.0f},
    };
    for (const AngleCase& c : cases)
        EXPECT_FLOAT_EQ(LookPointCode::GetAngle(c.p1, c.p2), c.degrees) << c.p2.x << "," << c.p2.y;
    // The factor is 180/pi as a 32-bit float.
    EXPECT_EQ(LookPointCode::GetAngle({0, 0}, {1, 1}), std::atan2(1.0f, 1.0f) * 57.29578f);
}

class FacingScene : public ::testing::Test {
protected:
    void load(const std::string& objects) { w.load(R"({"objects":[)" + objects + "]}"); }
    // Dereferenced without a check, so a name that is not in the loaded scene crashes the case
    // instead of failing it.
    engine::Object& obj(const std::string& n) { return *w.find(n); }
    testing_support::TestWorld w;
};

TEST_F(FacingScene, PointAngleIsAPureTurnAboutZ) {
    load(R"({"name":"anchor","position":[1,1,5],"rotation":[30,40,10],"components":[{"class":"LookPointCode","lookTransform":{"ref":"target"}}]},
            {"name":"target","position":[2,2,-3]})");
    auto* lp = obj("anchor").getComponent<LookPointCode>();
    // The target is one unit off in both x and y, giving 45 degrees. The difference in z must not
    // matter, and the anchor's tilted start rotation has to be replaced, not added to.
    lp->updatePointAngle();
    const glm::quat q = obj("anchor").transform().rotation();
    const glm::quat expected = engine::angleAxisDegrees(45.0f, glm::vec3(0, 0, 1));
    EXPECT_LT(angleBetween(q, expected), 1e-3f);
    const glm::vec3 x = q * glm::vec3(1, 0, 0);
    EXPECT_NEAR(x.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(x.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(x.z, 0.0f, 1e-6f);

    // Same x and y, different z: angle 0, local x along world +x.
    obj("target").transform().setPosition(glm::vec3(1, 1, -7));
    lp->updatePointAngle();
    EXPECT_LT(angleBetween(obj("anchor").transform().rotation(), glm::quat(1, 0, 0, 0)), 1e-4f);
}

TEST_F(FacingScene, PointAngleOnlyWhenAsked) {
    load(R"({"name":"anchor","components":[{"class":"LookPointCode","lookTransform":{"ref":"target"}}]},
            {"name":"target","position":[0,3,0]})");
    // The target lies at 90 degrees, so a component that turned by itself each frame would show
    // here.
    w.frames(5);
    EXPECT_EQ(obj("anchor").transform().rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(FacingScene, LookAtPointsForwardAtTargetWithYUp) {
    load(R"({"name":"eye","position":[0,0,0],"components":[{"class":"LookAtCode","lookTransform":{"ref":"target"}}]},
            {"name":"target","position":[3,4,0]})");
    w.frames(1);
    const glm::quat q = obj("eye").transform().rotation();
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    // The target at (3,4,0) is five units away, so the forward axis is (0.6, 0.8, 0).
    EXPECT_NEAR(f.x, 0.6f, 1e-5f);
    EXPECT_NEAR(f.y, 0.8f, 1e-5f);
    EXPECT_NEAR((q * glm::vec3(1, 0, 0)).y, 0.0f, 1e-5f) << "no roll: its x axis stays level";
    EXPECT_GT((q * glm::vec3(0, 1, 0)).y, 0.0f);
    // The target moves: next frame it follows.
    obj("target").transform().setPosition(glm::vec3(0, 0, -5));
    w.frames(1);
    EXPECT_NEAR((obj("eye").transform().rotation() * glm::vec3(0, 0, 1)).z, -1.0f, 1e-5f);
}

TEST_F(FacingScene, BillBoardFacesTheCamera) {
    load(R"({"name":"Main Camera","position":[0,0,-10],"components":[{"class":"Camera"}]},
            {"name":"label","position":[2,1,0],"components":[{"class":"BillBoardCode","camera":{"ref":"Main Camera"}}]})");
    w.frames(1);
    const glm::vec3 f = obj("label").transform().rotation() * glm::vec3(0, 0, 1);
    // The camera's position minus the label's: (0,0,-10) - (2,1,0). The label's +z axis therefore
    // points at the camera and not away from it.
    const glm::vec3 want = glm::normalize(glm::vec3(-2, -1, -10));
    EXPECT_NEAR(glm::dot(f, want), 1.0f, 1e-5f);
}

// time is a rate, not a duration: one frame covers time/60 of the remaining angle, limited to 1.
// With time 6 that is a tenth, so 90 degrees become 81.
struct SmoothCase {
    const char* label;
    const char* cls;
    float time;
    glm::vec3 target;
    float startYaw;        // the object's start turn about y, degrees
    float expectedAfter1;  // degrees left to the goal after one frame at 1/60 s
    glm::quat goal;
};

class SmoothTest : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothTest, CoversTheClampedFractionEachFrame) {
    const SmoothCase& c = GetParam();
    testing_support::TestWorld w;
    w.load(std::string(R"({"objects":[{"name":"turner","rotation":[0,)") + std::to_string(c.startYaw) +
           R"(,0],"components":[{"class":")" + c.cls + R"(","time":)" + std::to_string(c.time) +
           R"(,"lookTransform":{"ref":"target"}}]},{"name":"target","position":[)" + std::to_string(c.target.x) + "," +
           std::to_string(c.target.y) + "," + std::to_string(c.target.z) + "]}]}");
    engine::Object& t = *w.find("turner");
    const float before = angleBetween(t.transform().rotation(), c.goal);
    w.frames(1);
    const glm::quat after = t.transform().rotation();
    EXPECT_NEAR(angleBetween(after, c.goal), c.expectedAfter1, 0.01f) << c.label << " (from " << before << ")";
    // Reaching the goal is checked by exact equality as well, so a full step has to end on the
    // goal rotation itself and not a rounding error beside it.
    if (c.expectedAfter1 == 0.0f) {
        const bool flat = std::string(c.cls) == "LookAtSmoothXZCode";
        // The horizontal helper drops the height first. For a target straight above or below,
        // nothing is left of the direction, and lookRotation is expected to give the unturned
        // pose.
        const glm::vec3 d = flat ? glm::vec3(c.target.x, 0.0f, c.target.z) : c.target;
        EXPECT_EQ(after, engine::lookRotation(d)) << c.label << ": lands exactly";
    }
}

const glm::quat kIdentity(1, 0, 0, 0);
// A quarter turn about y carries the forward axis from +z to +x, where most of the targets below
// stand.
const glm::quat kFaceX = engine::angleAxisDegrees(90.0f, glm::vec3(0, 1, 0));

// The angles left follow from the start angle times (1 - time/60): 90 * (1 - 5/60) = 82.5 at the
// default rate. The last two start already turned, because from the unturned pose a helper that
// did nothing would pass as well.
INSTANTIATE_TEST_SUITE_P(
    Smooth, SmoothTest,
    ::testing::Values(
        SmoothCase{"fraction 0.1 of a 90 degree turn", "LookAtSmoothCode", 6.0f, {5, 0, 0}, 0.0f, 81.0f, kFaceX},
        SmoothCase{"fraction of 1 lands at once", "LookAtSmoothCode", 60.0f, {5, 0, 0}, 0.0f, 0.0f, kFaceX},
        SmoothCase{"fraction above 1 is clamped", "LookAtSmoothCode", 500.0f, {5, 0, 0}, 0.0f, 0.0f, kFaceX},
        SmoothCase{"time 0 never turns", "LookAtSmoothCode", 0.0f, {5, 0, 0}, 0.0f, 90.0f, kFaceX},
        SmoothCase{"horizontal helper ignores height", "LookAtSmoothXZCode", 60.0f, {5, 7, 0}, 0.0f, 0.0f, kFaceX},
        SmoothCase{"default rate 5: a twelfth per frame", "LookAtSmoothXZCode", 5.0f, {5, -3, 0}, 0.0f, 82.5f, kFaceX},
        SmoothCase{"target straight above turns toward +z", "LookAtSmoothXZCode", 6.0f, {0, 4, 0}, 90.0f, 81.0f, kIdentity},
        SmoothCase{"straight above at fraction 1 is the unturned pose", "LookAtSmoothXZCode", 60.0f, {0, -4, 0}, 50.0f,
                   0.0f, kIdentity}));

TEST_F(FacingScene, SmoothHelpersWithoutTargetKeepTheirOrientation) {
    load(R"({"name":"a","rotation":[0,30,0],"components":[{"class":"LookAtSmoothCode"}]},
            {"name":"b","rotation":[10,0,0],"components":[{"class":"LookAtSmoothXZCode"}]})");
    const glm::quat a0 = obj("a").transform().rotation(), b0 = obj("b").transform().rotation();
    // Ten frames, so that even a small drift per frame would add up; the comparison after it is
    // exact.
    w.frames(10);
    EXPECT_EQ(obj("a").transform().rotation(), a0);
    EXPECT_EQ(obj("b").transform().rotation(), b0);
    // The defaults differ between the two helpers, so a scene that leaves time out turns at
    // different speeds depending on the class.
    EXPECT_FLOAT_EQ(obj("b").getComponent<game::LookAtSmoothXZCode>()->time, 5.0f);
    EXPECT_FLOAT_EQ(obj("a").getComponent<game::LookAtSmoothCode>()->time, 1.0f);
}

TEST_F(FacingScene, SmoothTurnRunsOnScaledTime) {
    load(R"({"name":"a","components":[{"class":"LookAtSmoothCode","time":6,"lookTransform":{"ref":"t"}}]},
            {"name":"t","position":[5,0,0]})");
    w.world.time().timeScale = 1.25f;
    w.frames(1);
    // The scaled frame is 1.25/60 s, and times 6 that is a fraction of 0.125, leaving 78.75
    // degrees. On unscaled time 81 would be left.
    EXPECT_NEAR(angleBetween(obj("a").transform().rotation(), kFaceX), 90.0f * (1.0f - 0.125f), 0.01f);
}

TEST_F(FacingScene, ChangedTargetTurnsFromWhereItStands) {
    load(R"({"name":"a","components":[{"class":"LookAtSmoothXZCode","time":60,"lookTransform":{"ref":"left"}}]},
            {"name":"left","position":[-5,0,0]},{"name":"right","position":[5,0,0]})");
    w.frames(1);
    EXPECT_LT(angleBetween(obj("a").transform().rotation(), engine::angleAxisDegrees(-90.0f, glm::vec3(0, 1, 0))), 1e-3f);
    // Only the link is changed. The next frame has to start from the pose facing -x and cross a
    // half turn, which a rate of 60 covers in one step.
    obj("a").getComponent<game::LookAtSmoothXZCode>()->lookTransform = w.find("right");
    w.frames(1);
    EXPECT_LT(angleBetween(obj("a").transform().rotation(), kFaceX), 1e-3f);
}

}  // namespace
