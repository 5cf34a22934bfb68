// Walk orders, the patrol band and the shared facing targets.
#include <ostream>

#include "tests/game/chara_fixture.h"

namespace {

using chara_testing::charaJson;

// Drives characters through PARAM_WALK and checks their movement, their turns at the band's ends
// and the Looks object that walkers face by. An order is taken up in a frame, cleared, and turned
// into walk_flag and walk_direction; passing a bound ends the walk and writes the opposite order
// for the next frame. Looks is shared, so the latest actor to turn moves it for the others too.
// The help marker is tested here as well, since it follows the player's character.
class CharaWalk : public chara_testing::StageFixture {
protected:
    /// A character held by a kinematic body, so that only its own moves change its x.
    void loadHeld(float x) {
        load(charaJson("chara", x));
        body("chara").setKinematic(true);
        frames(1);
    }
    // Returns the bare pointer so that tests can compare it by identity with a child of Looks.
    engine::Object* lookTarget(const std::string& name = "chara") {
        return obj(name).getComponent<game::LookAtSmoothXZCode>()->lookTransform.get();
    }
};

struct Order {
    int order;
    const char* side;
    float dir;
};

void PrintTo(const Order& o, std::ostream* os) { *os << o.side; }

class CharaOrder : public CharaWalk, public ::testing::WithParamInterface<Order> {};

TEST_P(CharaOrder, IsTakenUpClearedAndWalkedAtOneUnitPerSecond) {
    const Order c = GetParam();
    // From 0.5 a one-second walk ends at -0.5 or 1.5, well inside the band, so no turn disturbs
    // the distance.
    load(charaJson("chara", 0.5f));
    chara().PARAM_WALK = c.order;
    frames(1);
    EXPECT_TRUE(chara().walk_flag);
    EXPECT_EQ(chara().walk_direction, c.order);
    EXPECT_EQ(chara().PARAM_WALK, 0);
    EXPECT_EQ(animState(), "WALK");
    EXPECT_EQ(lookTarget(), obj("Looks").findChild(c.side));
    EXPECT_NEAR(obj("Looks").transform().position().x, 0.5f, 1e-4f) << "Looks moved to the walker";
    seconds(1.0f);
    EXPECT_NEAR(obj("chara").transform().position().x, 0.5f + c.dir * 1.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(LeftAndRight, CharaOrder,
                         ::testing::Values(Order{1, "LEFT", -1.0f}, Order{2, "RIGHT", 1.0f}));

TEST_F(CharaWalk, OtherOrdersAreIgnoredAndLeftInPlace) {
    load(charaJson("chara", 0.0f));
    chara().PARAM_WALK = 3;
    seconds(0.5f);
    // Only orders that are taken up get cleared, so the 3 stays where it was written.
    EXPECT_EQ(chara().PARAM_WALK, 3);
    EXPECT_FALSE(chara().walk_flag);
    EXPECT_EQ(animState(), "IDLE");
}

TEST_F(CharaWalk, TurnsOnlyStrictlyBeyondTheBand) {
    struct Case {
        const char* name;
        float x;
        int order;  // the order given for the next frame, 0 = none
    };
    const Case cases[] = {{"at_right", 3.5f, 0}, {"at_left", -3.5f, 0},
                          {"past_right", 3.5001f, 1}, {"past_left", -3.5001f, 2}};
    std::string objects;
    for (const Case& c : cases) objects += (objects.empty() ? "" : ",") + charaJson(c.name, c.x);
    load(objects);
    // Held in place, because gravity or contact could shift x across a bound that is tested to
    // 0.0001.
    for (const Case& c : cases) body(c.name).setKinematic(true);
    frames(1);
    for (const Case& c : cases) {
        // Walking with no direction: the bound test runs without the character moving.
        chara(c.name).walk_flag = true;
        chara(c.name).walk_direction = 0;
    }
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chara(c.name).PARAM_WALK, c.order);
        // A turn clears walk_flag and leaves the new order waiting, so for a moment the character
        // is not walking although its patrol goes on.
        EXPECT_EQ(chara(c.name).walk_flag, c.order == 0);
    }
}

TEST_F(CharaWalk, PatrolsTheBandTurningAtEachBoundWithTheWalkAgain) {
    loadHeld(3.2f);
    chara().PARAM_WALK = 2;
    // At one unit per second the bound is passed after about 0.3 s, which leaves some 0.1 s for
    // the turn and the new order.
    seconds(0.4f);  // beyond 3.5 by now
    EXPECT_EQ(chara().walk_direction, 1) << "turned back";
    EXPECT_EQ(lookTarget(), obj("Looks").findChild("LEFT"));
    EXPECT_EQ(animState(), "WALK");
    // Crossing the band from 3.5 to -3.5 takes about 7 s, so 8 s reaches the left bound too and
    // includes the turn there.
    seconds(8.0f);
    const float x = obj("chara").transform().position().x;
    // The margin of 0.05 allows for the step that carries the character past the bound before it
    // turns.
    EXPECT_GE(x, -3.55f);
    EXPECT_LE(x, 3.55f);
    // Either sign will do, as the run may end in the frame between a turn and the taking up of its
    // order.
    EXPECT_TRUE(chara().walk_flag || chara().PARAM_WALK != 0) << "still patrolling";
}

TEST_F(CharaWalk, AHitCharacterTakesNoMoreOrders) {
    loadHeld(0.0f);
    chara().PARAM_WALK = 2;
    frames(1);
    // The bear's hit gives no push, so any later change in x would have to come from the walk.
    chara().hitBear();
    frames(1);  // the last move lands in this step
    const float x = obj("chara").transform().position().x;
    chara().PARAM_WALK = 1;
    seconds(0.5f);
    EXPECT_EQ(chara().PARAM_WALK, 1);
    EXPECT_EQ(chara().walk_direction, 2) << "left as it was";
    EXPECT_NEAR(obj("chara").transform().position().x, x, 1e-4f) << "no longer moved by its walk";
}

TEST_F(CharaWalk, TwoTurningActorsShareLooks) {
    load(charaJson("first", -1.0f) + "," + charaJson("second", 2.0f));
    chara("first").PARAM_WALK = 1;
    frames(1);
    chara("second").PARAM_WALK = 2;
    frames(1);
    engine::Object& looks = obj("Looks");
    // The second actor turned last, so Looks stands at its place, while the first still points at
    // a child of the same object.
    EXPECT_NEAR(looks.transform().position().x, chara("second").transform().position().x, 0.05f);
    EXPECT_EQ(lookTarget("first"), looks.findChild("LEFT")) << "its target moved with Looks";
}

TEST_F(CharaWalk, HelpMarkerFollowsThePlayersCharacterUntilTheFirstTouch) {
    // The other character has skin 2; the marker must follow the one with the player's skin.
    load(charaJson("chara", 1.5f) + "," + charaJson("other", -2.0f, 0.0f, "chara_skin2"));
    frames(2);
    const glm::vec3 at = obj("chara").transform().position();
    glm::vec3 help = obj("Help").transform().position();
    EXPECT_NEAR(help.x, at.x, 1e-4f);
    EXPECT_NEAR(help.y, at.y - 0.25f, 1e-4f);
    EXPECT_EQ(help.z, 1.0f);
    obj("HandleRayCode").getComponent<game::HandleRayCode>()->touch = true;
    frames(1);
    help = obj("Help").transform().position();
    EXPECT_EQ(help.x, -1000.0f);
    chara().hitTrap();
    // With the flag cleared the marker returns, so its place depends on the flag's present value.
    obj("HandleRayCode").getComponent<game::HandleRayCode>()->touch = false;
    frames(1);
    EXPECT_NEAR(obj("Help").transform().position().x, obj("chara").transform().position().x, 1e-4f)
        << "hit or not, the marker follows";
}

}  // namespace
