// Bats and bears on the patrol band, and the bat's hover on a character and drop into water.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/sphere_collider.h"
#include "game/actors/bat_code.h"
#include "game/actors/bear_code.h"
#include "tests/game/chara_fixture.h"

namespace {

using chara_testing::charaJson;

// Adds lookups by object name to the stage fixture. The default names suit a case with one bat and
// one bear; a case that places several passes its own.
class EnemyPatrol : public chara_testing::StageFixture {
protected:
    game::BatCode& bat(const std::string& name = "bat") { return *engine::need(obj(name).getComponent<game::BatCode>()); }
    game::BearCode& bear(const std::string& name = "bear") {
        return *engine::need(obj(name).getComponent<game::BearCode>());
    }
    float x(const std::string& name) { return obj(name).transform().position().x; }
    /// A pool of water with its top at y 0.5, around X.
    static std::string water(float x) {
        // The box is one unit high and centred on y 0. It is also one unit wide, so water(1.5f)
        // reaches from x 1 to x 2.
        return R"({"name": "water", "position": [)" + std::to_string(x) +
               R"(, 0, 0], "components": [{"class": "BoxCollider", "size": [1, 1, 1.04]}]})";
    }
};

TEST_F(EnemyPatrol, EnemiesFindTheStageControllerAndLooksWhenCreatedWhereverTheFileListsThem) {
    // Listed ahead of the stage's own objects, and woken before any frame has run.
    tw.load(R"({"objects": [)" + charaJson("bat", 0.0f, 2.0f, "bat") + "," + charaJson("bear", 1.0f, 0.0f, "bear") +
            "," + charaJson("chara", -1.0f) + "," + chara_testing::kStageObjects + "]}");
    // The bat and bear come before the stage objects in the list, so their links can be found only
    // if every object exists before the lookups are made.
    for (const char* name : {"bat", "bear", "chara"}) {
        auto* walker = obj(name).getComponent<game::Walker>();
        ASSERT_NE(walker, nullptr) << name;
        EXPECT_EQ(walker->gameCode.get(), obj("GameCode").getComponent<game::GameCode>()) << name;
        EXPECT_EQ(walker->objectLooks.get(), &obj("Looks")) << name;
    }
}

TEST_F(EnemyPatrol, BatAndBearTakeOrdersAndFlyOrRunAtFourUnitsASecond) {
    load(charaJson("bat", 0.0f, 2.0f, "bat") + "," + charaJson("bear", 0.0f, 0.0f, "bear"));
    frames(1);
    // walk is an order for the next frame: 1 sends an enemy toward -x and 2 toward +x. Taking it
    // up resets walk to 0 and moves the order into walk_direction, with walk_flag set while the
    // enemy is under way.
    bat().walk = 2;
    bear().walk = 1;
    frames(1);
    EXPECT_EQ(bat().walk, 0);
    EXPECT_TRUE(bat().walk_flag);
    EXPECT_EQ(bat().walk_direction, 2);
    EXPECT_EQ(bear().walk_direction, 1);
    EXPECT_EQ(animator("bear").nextStateName(), "RUN");
    seconds(0.5f);
    // Half a second at four units a second is two units. The tolerance leaves room for the frame
    // that took up the order.
    EXPECT_NEAR(x("bat"), 2.0f, 0.1f);
    EXPECT_NEAR(x("bear"), -2.0f, 0.1f);
    EXPECT_NEAR(obj("bat").transform().position().y, 2.0f, 1e-3f) << "the bat flies without gravity";
}

TEST_F(EnemyPatrol, TurnOnlyStrictlyBeyondTheBand) {
    struct Case {
        const char* name;
        const char* tmpl;
        float x;
        int order;  // the order given for the next frame, 0 = none
    };
    // The band ends at 3.5 on both sides, and standing exactly on the end is still inside. Only
    // 3.5001 turns an enemy, with order 1 (toward -x) from the right end and 2 from the left.
    const Case cases[] = {{"bat_at_right", "bat", 3.5f, 0},      {"bat_at_left", "bat", -3.5f, 0},
                          {"bat_past_right", "bat", 3.5001f, 1}, {"bat_past_left", "bat", -3.5001f, 2},
                          {"bear_at_right", "bear", 3.5f, 0},    {"bear_past_left", "bear", -3.5001f, 2}};
    std::string objects;
    for (const Case& c : cases) objects += (objects.empty() ? "" : ",") + charaJson(c.name, c.x, 0.0f, c.tmpl);
    load(objects);
    // Some of these bodies stand in almost the same place. Made kinematic, they are not pushed
    // apart or pulled down, where a shift of 0.0001 would already change a result.
    for (const Case& c : cases) body(c.name).setKinematic(true);
    frames(1);
    auto walker = [&](const Case& c) -> game::Walker& {
        if (std::string(c.tmpl) == "bat") return bat(c.name);
        return bear(c.name);
    };
    // Walking with no direction: the bound test runs without the enemy moving.
    for (const Case& c : cases) {
        walker(c).walk_flag = true;
        walker(c).walk_direction = 0;
    }
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int order = std::string(c.tmpl) == "bat" ? bat(c.name).walk : bear(c.name).walk;
        EXPECT_EQ(order, c.order);
        // An enemy past the end stops in the same frame and leaves the order in walk, so the
        // actual turn begins one frame later.
        EXPECT_EQ(walker(c).walk_flag, c.order == 0);
    }
}

TEST_F(EnemyPatrol, BatPatrolsTheBandForGood) {
    load(charaJson("bat", 3.0f, 2.0f, "bat"));
    bat().walk = 2;
    // The bound is half a unit away, which takes 0.125 seconds at four units a second. That leaves
    // time to pass it, stop and take up the order to turn back.
    seconds(0.3f);
    EXPECT_EQ(bat().walk_direction, 1) << "turned back at the right bound";
    EXPECT_EQ(obj("bat").getComponent<game::LookAtSmoothXZCode>()->lookTransform.get(), obj("Looks").findChild("LEFT"));
    // Crossing the seven units of the band takes 1.75 seconds, so this covers about three
    // crossings. The limits of 3.6 allow for the last step past 3.5 before the bat notices it.
    seconds(6.0f);
    EXPECT_GE(x("bat"), -3.6f);
    EXPECT_LE(x("bat"), 3.6f);
}

TEST_F(EnemyPatrol, BatKnocksOverTheCharacterHoversAndCanBeSentOnAgain) {
    load(charaJson("chara", 1.0f) + "," + charaJson("bat", -1.0f, 0.6f, "bat"));
    frames(1);
    bat().walk = 2;
    seconds(1.0f);
    EXPECT_EQ(chara().status, 1) << "hit by the bat";
    EXPECT_FALSE(bat().walk_flag);
    // No order is left waiting either, so the bat cannot set off again by itself.
    EXPECT_EQ(bat().walk, 0);
    EXPECT_EQ(bat().status, 0) << "still flying";
    EXPECT_LT(glm::length(body("bat").velocity()), 0.5f) << "hovers where it stopped";
    // A second look after a pause, to catch a bat that stops on the hit but resumes its patrol a
    // little later.
    seconds(0.5f);
    EXPECT_FALSE(bat().walk_flag);
    const float hover = x("bat");

    bat().walk = 2;
    // Time for about 1.2 units, so the half unit asked for below leaves a margin for any contact
    // with the character it knocked over.
    seconds(0.3f);
    EXPECT_TRUE(bat().walk_flag);
    EXPECT_GT(x("bat"), hover + 0.5f) << "sent on toward +x";
}

TEST_F(EnemyPatrol, BatDropsIntoWaterLogsOnceAndIgnoresOrdersFromThen) {
    load(water(1.5f) + "," + charaJson("bat", -0.5f, 0.3f, "bat"));
    frames(1);
    bat().walk = 2;
    // The near edge of the pool is 1.5 units away, under 0.4 seconds of flight. The rest of the
    // second is spent in the water, where repeated contact must not log again.
    seconds(1.0f);
    EXPECT_EQ(bat().status, 1);
    EXPECT_TRUE(body("bat").useGravity());
    int lines = 0;
    for (const std::string& l : tw.world.log().captured()) lines += l == "*** hit ***";
    EXPECT_EQ(lines, 1);

    const float y = obj("bat").transform().position().y;
    bat().walk = 1;
    seconds(0.5f);
    // An order that had been accepted would have been reset to 0, as in the patrol cases above.
    EXPECT_EQ(bat().walk, 1) << "not taken up";
    EXPECT_LE(obj("bat").transform().position().y, y + 1e-3f);
    bat().hitWater();  // a second drop does nothing
    EXPECT_EQ(bat().status, 1);
}

TEST_F(EnemyPatrol, TwoEnemiesTurningShareLooks) {
    load(charaJson("bat", -1.0f, 2.0f, "bat") + "," + charaJson("bear", 2.0f, 0.0f, "bear"));
    frames(1);
    bat().walk = 1;
    // A frame between the two orders makes the bear the last to turn, which decides where Looks
    // ends up.
    frames(1);
    bear().walk = 2;
    frames(1);
    engine::Object& looks = obj("Looks");
    EXPECT_NEAR(looks.transform().position().x, x("bear"), 0.1f);
    // The bat keeps its link to a child of the shared object, so its look target moved along when
    // the bear turned.
    EXPECT_EQ(obj("bat").getComponent<game::LookAtSmoothXZCode>()->lookTransform.get(), looks.findChild("LEFT"));
}

TEST_F(EnemyPatrol, BatsWingsShowTheirFaceWhicheverWayItTurnsAndWhereverTheFlapIs) {
    // The camera looks along z. A wing whose membrane holds the bat's side axis flattens to a
    // line whenever the bat faces along x (every patrol and every hover after a bite).
    load(charaJson("bat", 0.0f, 2.0f, "bat"));
    std::vector<engine::Object*> webs;
    // The lambda receives itself as a parameter because it cannot refer to its own name while its
    // type is still being deduced.
    auto collect = [&](auto& self, engine::Object& o) -> void {
        if (o.name().rfind("web_", 0) == 0) webs.push_back(&o);
        for (auto& c : o.children()) self(self, *c);
    };
    collect(collect, obj("bat"));
    ASSERT_GE(webs.size(), 2u);
    for (int phase = 0; phase < 4; ++phase) {
        frames(5);  // a quarter of the flap further on
        for (int yaw = 0; yaw <= 180; yaw += 15) {
            // The turn is set directly and no frame runs in this loop, so all 13 angles are judged
            // with the same wing pose.
            obj("bat").transform().setRotation(glm::angleAxis(glm::radians(float(yaw)), glm::vec3(0, 1, 0)));
            float facing = 0.0f;
            for (engine::Object* w : webs)
                facing = std::max(facing, std::abs((w->transform().rotation() * glm::vec3(0, 0, 1)).z));
            // The best-placed wing is enough. The value is the z part of its normal, with either
            // side counting: 1 is seen full on and 0 edge-on, and 0.35 means tilted by up to about
            // 70 degrees.
            EXPECT_GT(facing, 0.35f) << "yaw " << yaw << ", flap phase " << phase;
        }
    }
}

}  // namespace
