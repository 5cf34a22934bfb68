// Blocks, bridges and the stroke trigger: marking, breaking, the mover's strict bounds and the
// names the trigger recognises.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/actors/block_code.h"
#include "game/actors/bridge_code.h"
#include "game/actors/trigger_code.h"
#include "tests/support/test_world.h"

using game::BlockCode;
using game::BridgeCode;

namespace {

// Checks how blocks patrol between two bounds, how blocks and bridges are marked and then broken,
// and which names the stroke trigger accepts. The mover tests build one block from JSON and follow
// it over frames; the piece tests take a block and a bridge from status 0 through 1, set by
// rayHit, to 2, set by broken; the trigger tests hand a collider straight to onTriggerEnter, so no
// physical contact is needed. Mover and trigger cases get a fresh world per case, so nothing
// carries over between them.
std::string movingBlock(float x, int order, float speed) {
    // The body is kinematic and free of gravity, so the block's own code is what moves it.
    // std::to_string writes six decimals, which is enough for the positions used here: 3.45
    // becomes 3.450000.
    return R"({"objects": [{"name": "block", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [
        {"class": "BoxCollider", "material": {"friction": 0.1}},
        {"class": "Rigidbody", "isKinematic": true, "useGravity": false},
        {"class": "BlockCode", "PARAM_MOVE": )" + std::to_string(order) +
           R"(, "PARAM_MOVE_SPEED": )" + std::to_string(speed) + "}]}]}";
}

// One start and what it must lead to over two frames. Order and direction share a code: 1 is
// toward -x, 2 toward +x and 0 means none.
struct MoverCase {
    const char* what;
    float x;
    int order;
    float speed;
    // After the first frame:
    bool moving;
    // An order that has been taken up reads 0 again, while a block that has just passed a bound
    // holds the opposite order, not yet started.
    int order1;
    int direction1;
    // After the second frame:
    int direction2;
};

TEST(BlockMover, TurnsOnlyStrictlyBeyondTheBounds) {
    // Example with frames of 1/60 s: from 3.45 at speed 6 the first frame adds 0.1 and reaches
    // 3.55, beyond 3.5. The block stops with direction 0 and order 1, and the second frame takes
    // that order up as direction 1. A block resting exactly on 3.5, which a float holds exactly,
    // keeps its direction.
    const MoverCase cases[] = {
        {"standing exactly on +3.5", 3.5f, 2, 0.0f, true, 0, 2, 2},
        {"standing exactly on -3.5", -3.5f, 1, 0.0f, true, 0, 1, 1},
        {"first frame beyond +3.5", 3.45f, 2, 6.0f, false, 1, 0, 1},
        {"first frame beyond -3.5", -3.45f, 1, 6.0f, false, 2, 0, 2},
        {"no order", 0.0f, 0, 6.0f, false, 0, 0, 0},
        {"order with speed 0", 1.0f, 1, 0.0f, true, 0, 1, 1},
    };
    for (const auto& c : cases) {
        testing_support::TestWorld tw;
        tw.load(movingBlock(c.x, c.order, c.speed));
        auto& b = *tw.find("block")->getComponent<BlockCode>();
        tw.frames(1);
        EXPECT_EQ(b.move_flag, c.moving) << c.what;
        EXPECT_EQ(b.PARAM_MOVE, c.order1) << c.what;
        EXPECT_EQ(b.move_direction, c.direction1) << c.what;
        tw.frames(1);
        EXPECT_EQ(b.move_direction, c.direction2) << c.what;
    }
}

TEST(BlockMover, PatrolsTheBandForGood) {
    testing_support::TestWorld tw;
    tw.load(movingBlock(0.0f, 2, 3.0f));
    engine::Object& o = *tw.find("block");
    float lo = 0, hi = 0;
    // Ten seconds at 3 units a second cover the 7-unit band several times, so both bounds are met
    // more than once and a block that turned only the first time would run far past the limits.
    for (int i = 0; i < 600; ++i) {
        tw.frames(1);
        const float x = o.transform().position().x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_GT(hi, 3.5f);
    // A step is 3/60 = 0.05 long and the turn comes after the step that crosses the bound, so the
    // overshoot may reach 0.05 but not 0.06.
    EXPECT_LT(hi, 3.5f + 0.06f);
    EXPECT_LT(lo, -3.5f);
    EXPECT_GT(lo, -3.5f - 0.06f);
}

TEST(BlockMover, PhysicsMaterialIsClearedOnlyWithoutAMoveOrder) {
    for (int order : {0, 1}) {
        testing_support::TestWorld tw;
        tw.load(movingBlock(0.0f, order, 0.0f));
        tw.frames(1);
        const auto* c = tw.find("block")->getComponent<engine::Collider>();
        // Compares two booleans, so it covers both directions: the material is gone with order 0
        // and still there with order 1.
        EXPECT_EQ(c->material() == nullptr, order == 0) << order;
    }
}

// Holds one block and one bridge copied from their templates. The raw pointers refer to components
// owned by the world, so they are usable only while those objects exist.
class Pieces : public ::testing::Test {
protected:
    void SetUp() override {
        tw.load(R"({"objects": [
            {"name": "blocks", "children": [{"template": "block", "position": [1, 2, 0]}]},
            {"name": "bridges", "children": [{"template": "bridge", "position": [0, -2, 0]}]},
            {"name": "extra"}]})");
        // The pieces get a first frame before the tests call into them, and the pulse counter is
        // attached after it, so it starts from 0.
        tw.frames(1);
        block = tw.find("blocks")->child(0)->getComponent<BlockCode>();
        bridge = tw.find("bridges")->child(0)->getComponent<BridgeCode>();
        tw.world.application().hapticPulse = [this] { ++pulses; };
    }
    int effects() {
        int n = 0;
        // The comparison adds 0 or 1 per root. Effects already on their way out are skipped
        // although they are still listed among the roots.
        for (auto& r : tw.world.roots()) n += r->name() == "fx_break" && !r->destroying();
        return n;
    }
    testing_support::TestWorld tw;
    BlockCode* block = nullptr;
    BridgeCode* bridge = nullptr;
    int pulses = 0;
};

TEST_F(Pieces, MarkingOnceTakesTheSecondLookAndPlaysTheFeedbackOnce) {
    block->rayHit();
    block->rayHit();
    EXPECT_EQ(block->status, 1);
    EXPECT_EQ(pulses, 1);
    // Compares colours with the second entry of the block's own materials, so the test does not
    // depend on what that colour is.
    EXPECT_EQ(block->body->getComponent<engine::MeshRenderer>()->material().color, block->materials[1].color);
    bridge->rayHit();
    bridge->rayHit();
    EXPECT_EQ(bridge->status, 1);
    EXPECT_EQ(pulses, 2);
}

TEST_F(Pieces, BreakingNeedsAMark) {
    block->broken();
    bridge->broken();
    EXPECT_EQ(block->status, 0);
    EXPECT_EQ(bridge->status, 0);
    // Without a mark a call to broken must leave no trace: the status stays 0, no effect is
    // spawned and the body stays visible.
    EXPECT_EQ(effects(), 0);
    EXPECT_TRUE(block->body->activeSelf());
}

TEST_F(Pieces, BrokenBlockHidesItsPartsAndSwitchesItsSolidOff) {
    // Gives the block an object of its own to switch off here, so the check on collider2d below
    // has something to look at.
    block->collider2d = tw.find("extra");
    block->rayHit();
    block->broken();
    // The repeated calls must change nothing: the second broken spawns no second effect, and
    // rayHit does not bring the status back from 2 to 1.
    block->broken();
    block->rayHit();
    EXPECT_EQ(block->status, 2);
    EXPECT_EQ(effects(), 1);
    EXPECT_FALSE(block->body->activeSelf());
    EXPECT_FALSE(block->trigger->activeSelf());
    EXPECT_FALSE(block->collider2d->activeSelf());
    EXPECT_FALSE(block->object().getComponent<engine::Collider>()->enabled());
    EXPECT_TRUE(block->object().activeSelf());  // a moving block slides on, unseen
    for (auto& r : tw.world.roots()) {
        if (r->name() == "fx_break") {
            // The parent is at the origin, so the block's local position is also the world
            // position where the effect must appear.
            EXPECT_EQ(r->transform().position(), glm::vec3(1, 2, 0));
        }
    }
}

TEST_F(Pieces, BrokenBridgeVanishesWhole) {
    bridge->rayHit();
    bridge->broken();
    EXPECT_EQ(bridge->status, 2);
    EXPECT_EQ(effects(), 1);
    EXPECT_FALSE(bridge->object().activeSelf());
    // Asks for the state in the hierarchy, because the trigger is hidden through its switched-off
    // parent; a block switches its trigger off directly.
    EXPECT_FALSE(bridge->trigger->activeInHierarchy());
}

struct NameCase {
    const char* parent;
    const char* cls;
    const char* entering;
    bool marked;
};

// Both names have to match. The entering object must be called exactly "trigger", and its parent
// must bear one of the accepted names: case counts, and a shared beginning is not enough, as
// "block_bomb" and "bridge_tumikiF" show.
TEST(StrokeTrigger, MarksPiecesByTheirNamesOnly) {
    const NameCase cases[] = {
        {"block", "BlockCode", "trigger", true},
        {"block_bridge", "BlockCode", "trigger", true},
        {"block_bridge_damage", "BlockCode", "trigger", true},
        {"block_bomb", "BlockCode", "trigger", false},
        {"Block", "BlockCode", "trigger", false},
        {"bridge", "BridgeCode", "trigger", true},
        {"bridge_tumikiA", "BridgeCode", "trigger", true},
        {"bridge_tumikiB", "BridgeCode", "trigger", true},
        {"bridge_tumikiC", "BridgeCode", "trigger", true},
        {"bridge_tumikiD", "BridgeCode", "trigger", true},
        {"bridge_tumikiE", "BridgeCode", "trigger", true},
        {"bridge_tumikiF", "BridgeCode", "trigger", false},
        {"block", "BlockCode", "body", false},
        {"bridge", "BridgeCode", "triggers", false},
    };
    for (const auto& c : cases) {
        testing_support::TestWorld tw;
        tw.load(std::string(R"({"objects": [{"name": "tip", "components": [{"class": "TriggerCode"}]},
            {"name": ")") + c.parent + R"(", "components": [{"class": ")" + c.cls + R"("}],
             "children": [{"name": ")" + c.entering + R"(", "components": [
                {"class": "BoxCollider", "isTrigger": true}]}]}]})");
        tw.frames(1);
        // The piece is last in the JSON and therefore the last root, which finds it whatever name
        // the case gave it.
        engine::Object& piece = *tw.world.roots().back();
        auto* entering = piece.child(0)->getComponent<engine::Collider>();
        tw.find("tip")->getComponent<game::TriggerCode>()->onTriggerEnter(*entering);
        const int status = std::string(c.cls) == "BlockCode" ? piece.getComponent<BlockCode>()->status
                                                             : piece.getComponent<BridgeCode>()->status;
        EXPECT_EQ(status, c.marked ? 1 : 0) << c.parent << "/" << c.entering;
        // The log line is expected for rejected names too, so logging must not depend on the
        // marking.
        EXPECT_TRUE(tw.world.log().contains(std::string("*** name:") + c.entering)) << c.entering;
    }
}

// A root object has no parent whose name could be compared, even when it is called "trigger"
// itself. The call must get past that and still log.
TEST(StrokeTrigger, LogsAnEnteringObjectWithoutAParent) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [{"name": "tip", "components": [{"class": "TriggerCode"}]},
        {"name": "trigger", "components": [{"class": "SphereCollider"}]}]})");
    tw.frames(1);
    tw.find("tip")->getComponent<game::TriggerCode>()->onTriggerEnter(
        *tw.find("trigger")->getComponent<engine::Collider>());
    EXPECT_TRUE(tw.world.log().contains("*** name:trigger"));
}

}  // namespace
