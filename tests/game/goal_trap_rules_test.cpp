// The goal, the trap, the treasure and their contact rules, the effect remover and the attack
// trigger, on tiny stages.
#include <string>

#include "engine/anim/animator.h"
#include "engine/physics/box_collider.h"
#include "game/actors/block_code.h"
#include "game/actors/bridge_code.h"
#include "game/actors/goal_code.h"
#include "game/actors/trap_code.h"
#include "tests/game/chara_fixture.h"

namespace {

using chara_testing::charaJson;

/// Stands in for the bear: counts the trap's knock-outs.
class CountingBear : public engine::Behaviour, public game::TrapVictim {
public:
    // A count and not a flag, so that a second knock-out can be told from the first.
    void hitTrap() override { ++hits; }
    int hits = 0;
};

// The strings are put into the JSON as they are, so they must hold no quotes or backslashes.
std::string at(const std::string& tmpl, const std::string& name, float x, float y) {
    return R"({"template": ")" + tmpl + R"(", "name": ")" + name + R"(", "position": [)" + std::to_string(x) +
           ", " + std::to_string(y) + ", 0]}";
}

/// A small dynamic box named NAME at (X, Y).
std::string crate(const std::string& name, float x, float y) {
    // Half its height is 0.2, so a centre at y 0.2 rests it on a floor at 0. It has only a box and
    // a body; a test that needs a victim adds the behaviour itself.
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(, 0], "components": [{"class": "BoxCollider", "size": [0.4, 0.4, 0.4]}, {"class": "Rigidbody"}]})";
}

class TrapRule : public chara_testing::StageFixture {};

// The contact rule is called directly, without physics. The bear and the rock carry the same
// behaviour and differ only in name, as do the two characters, so the results show that the name
// decides.
TEST_F(TrapRule, KnocksOutTheCharacterAndTheBearByNameOnly) {
    load(charaJson("chara", -2.0f) + "," + charaJson("walker", 2.0f) + "," + crate("bear", 0.0f, 0.2f) + "," +
         crate("rock", 4.0f, 0.2f));
    CountingBear& bear = obj("bear").addComponent<CountingBear>();
    CountingBear& rock = obj("rock").addComponent<CountingBear>();
    frames(1);
    for (const char* n : {"chara", "walker", "bear", "rock", "floor"}) game::trapContact(obj(n));
    EXPECT_EQ(chara("chara").status, 1);
    EXPECT_EQ(chara("walker").status, 0) << "a character not named \"chara\" is no victim";
    EXPECT_EQ(bear.hits, 1);
    EXPECT_EQ(rock.hits, 0);
}

// Here the names match but the components are missing. The test passes when both calls return, so
// there is no state to check afterwards.
TEST_F(TrapRule, ANamedObjectWithoutTheBehaviourIsLeftAlone) {
    load(crate("chara", 0.0f, 0.2f) + "," + crate("bear", 2.0f, 0.2f));
    frames(1);
    game::trapContact(obj("chara"));
    game::trapContact(obj("bear"));
    SUCCEED();
}

// Two traps stand two units apart, so each victim falls on its own.
TEST_F(TrapRule, ATrapActsOnEveryContactForTheWholeStage) {
    load(at("trap", "trap", 0.0f, 0.15f) + "," + crate("bear", 0.0f, 1.0f) + "," + at("trap", "trap2", -2.0f, 0.15f) +
         "," + charaJson("chara", -2.0f, 0.6f));
    CountingBear& bear = obj("bear").addComponent<CountingBear>();
    seconds(1.0f);
    // The crate has been lying on the trap for part of this second, and still one touch counts
    // once.
    EXPECT_EQ(bear.hits, 1);
    EXPECT_EQ(chara().status, 1);
    // Lifted and dropped again: a second touch, a second knock-out.
    obj("bear").transform().setPosition(glm::vec3(0.0f, 1.0f, 0.0f));
    // The speed is cleared so that the second fall starts from rest like the first.
    body("bear").setVelocity(glm::vec3(0.0f));
    seconds(1.0f);
    EXPECT_EQ(bear.hits, 2);
}

// Each piece carries a character and a crate side by side, half a unit apart, and the pieces stand
// four units apart from x -8 to 8, so no victim reaches another's piece.
TEST_F(TrapRule, DamagingBlocksAndBridgesKnockOutAsATrapDoesAndOthersDoNot) {
    struct Case {
        const char* piece;
        bool bridge;
        int damage;
        bool knocksOut;
    };
    // Only a damage of exactly 1 knocks out: 0 and 2 both leave the victims alone, so the value is
    // no threshold.
    const Case cases[] = {{"block_d1", false, 1, true}, {"block_d0", false, 0, false},
                          {"block_d2", false, 2, false}, {"bridge_d1", true, 1, true},
                          {"bridge_d0", true, 0, false}};
    std::string objects;
    float x = -8.0f;
    for (const Case& c : cases) {
        objects += (objects.empty() ? "" : ",") + at(c.bridge ? "bridge" : "block", c.piece, x, 1.0f) + "," +
                   charaJson(std::string("on_") + c.piece, x - 0.25f, 1.6f) + "," + crate("bear", x + 0.25f, 1.8f);
        x += 4.0f;
    }
    load(objects);
    // All five crates share the name the rule looks for, so they cannot be fetched by name. They
    // are gathered in root order, which must match the order of the cases for the indexed checks
    // below.
    std::vector<CountingBear*> bears;
    for (auto& r : tw.world.roots())
        if (r->name() == "bear") bears.push_back(&r->addComponent<CountingBear>());
    // The characters are loaded under separate names so that each can be found, and take the name
    // "chara" only here. Damage and names must be set before any frame runs, since the first
    // contacts follow soon after.
    for (const Case& c : cases) {
        if (c.bridge) obj(c.piece).getComponent<game::BridgeCode>()->PARAM_DAMAGE = c.damage;
        else obj(c.piece).getComponent<game::BlockCode>()->PARAM_DAMAGE = c.damage;
        obj(std::string("on_") + c.piece).setName("chara");
    }
    seconds(1.0f);
    std::vector<game::CharaCode*> charas;
    for (auto& r : tw.world.roots())
        if (auto* cc = r->getComponent<game::CharaCode>()) charas.push_back(cc);
    // Both lists are indexed by case below, so a missing entry has to stop the test first.
    ASSERT_EQ(charas.size(), std::size(cases));
    ASSERT_EQ(bears.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].piece);
        EXPECT_EQ(charas[i]->status, cases[i].knocksOut ? 1 : 0);
        EXPECT_EQ(bears[i]->hits, cases[i].knocksOut ? 1 : 0);
    }
}

class GoalRule : public chara_testing::StageFixture {
protected:
    game::GoalCode& goal(const std::string& name = "goal") {
        return *engine::need(obj(name).getComponent<game::GoalCode>());
    }
};

// Four separate set-ups three units apart: the player on a goal, an armed character on a goal, the
// player at the treasure, and a crate on a goal, which has no character to mark.
TEST_F(GoalRule, TheGoalAndTheTreasureCountOnlyForTheUnharmedPlayersCharacter) {
    load(at("goal", "goal", -3.0f, 0.1f) + "," + charaJson("chara", -3.0f, 0.5f) + "," +
         at("goal", "goal2", 0.0f, 0.1f) + "," + charaJson("armed", 0.0f, 0.5f, "chara_armed") + "," +
         at("treasure", "treasure", 3.0f, 0.0f) + "," + charaJson("rich", 3.0f, 0.8f) + "," +
         at("goal", "goal3", 6.0f, 0.1f) + "," + crate("box", 6.0f, 0.6f));
    // Names matter: the armed one and the treasure seeker are renamed "chara" as in a stage.
    obj("armed").setName("chara");
    obj("rich").setName("chara");
    seconds(1.5f);
    auto& roots = tw.world.roots();
    std::vector<game::CharaCode*> charas;
    for (auto& r : roots)
        if (auto* c = r->getComponent<game::CharaCode>()) charas.push_back(c);
    // The crate has no CharaCode and is not in the list. Indexes 0, 1 and 2 follow the order in
    // which the characters were loaded.
    ASSERT_EQ(charas.size(), 3u);
    EXPECT_EQ(charas[0]->goal, 1) << "the player's character on the goal";
    EXPECT_EQ(charas[1]->goal, 0) << "the armed character on the goal";
    EXPECT_EQ(charas[2]->goal, 1) << "the player's character at the treasure";
    for (auto* c : charas) EXPECT_EQ(c->status, 0);
}

TEST_F(GoalRule, FirstFrameSetsTheMaterialAndBodyByItsOrders) {
    struct Case {
        const char* name;
        int move;
        int free;
        bool slip;       // ends with pmSlip
        bool cleared;    // ends with the default material
        bool kinematic;  // ends kinematic
    };
    // Free goals end dynamic with the slippery material, whatever their movement. The others end
    // kinematic, and of these only the one that stands still loses its material.
    const Case cases[] = {
        {"still", 0, 0, false, true, true},
        {"loose", 0, 1, true, false, false},
        {"moving", 2, 0, false, false, true},
        {"moving_loose", 1, 1, true, false, false},
    };
    std::string objects;
    float x = -6.0f;
    for (const Case& c : cases) {
        objects += (objects.empty() ? "" : ",") + at("goal", c.name, x, 2.0f);
        x += 4.0f;
    }
    load(objects);
    // A material of the test's own makes "cleared" and "left alone" distinguishable; without it
    // both could read as null.
    auto sceneMaterial = std::make_shared<engine::PhysicsMaterial>();
    for (const Case& c : cases) {
        goal(c.name).PARAM_MOVE = c.move;
        goal(c.name).PARAM_FREE = c.free;
        obj(c.name).getComponent<engine::BoxCollider>()->setMaterial(sceneMaterial);
    }
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& m = obj(c.name).getComponent<engine::BoxCollider>()->material();
        // For "moving" neither flag is set, so the scene's own material is expected to survive the
        // first frame.
        const engine::PhysicsMaterialRef expected =
            c.slip ? goal(c.name).pmSlip : c.cleared ? nullptr : engine::PhysicsMaterialRef(sceneMaterial);
        EXPECT_EQ(m, expected);
        EXPECT_EQ(body(c.name).isKinematic(), c.kinematic);
    }
    // Were pmSlip null, the comparison above could pass with null on both sides, so it is checked
    // by itself.
    ASSERT_NE(goal("loose").pmSlip, nullptr);
    EXPECT_LT(goal("loose").pmSlip->dynamicFriction, 0.1f);
}

TEST_F(GoalRule, AMovingGoalPatrolsTheBandAtItsSpeed) {
    load(at("goal_move_right", "goal", 2.0f, 1.0f));
    goal().PARAM_MOVE_SPEED = 2.0f;
    frames(1);
    EXPECT_TRUE(goal().move_flag);
    EXPECT_EQ(goal().move_direction, 2);
    // The first frame has taken the order over into the flag and the direction, and set it back to
    // 0.
    EXPECT_EQ(goal().PARAM_MOVE, 0);
    seconds(0.5f);
    // From 2 at speed 2, half a second gives 2 + 2 * 0.5 = 3. The tolerance is less than two
    // frames of movement.
    EXPECT_NEAR(obj("goal").transform().position().x, 3.0f, 0.06f);
    seconds(0.5f);
    // Another half second would bring it to 4, so it must have passed 3.5 and turned. Three
    // seconds back are at most 6 units, which ends left of 0 but short of the other edge at -3.5.
    EXPECT_EQ(goal().move_direction, 1) << "turned back beyond 3.5";
    seconds(3.0f);
    EXPECT_LT(obj("goal").transform().position().x, 0.0f);
}

TEST_F(GoalRule, TurnsOnlyStrictlyBeyondTheBand) {
    // 3.5 is exact in a float, so the first goal lies on the limit itself and the second just
    // outside the opposite one.
    load(at("goal", "edge", 3.5f, 1.0f) + "," + at("goal", "past", -3.5001f, 1.0f));
    frames(1);
    for (const char* n : {"edge", "past"}) {
        // Set after the first frame so that its set-up cannot undo them. The direction is neither
        // 1 nor 2, so the goals are judged where they were loaded.
        goal(n).move_flag = true;
        goal(n).move_direction = 0;
    }
    frames(1);
    EXPECT_EQ(goal("edge").PARAM_MOVE, 0);
    EXPECT_TRUE(goal("edge").move_flag);
    // Turning gives a new order, 2 for right, and drops the flag; a later frame has to take the
    // order up.
    EXPECT_EQ(goal("past").PARAM_MOVE, 2);
    EXPECT_FALSE(goal("past").move_flag);
}

TEST_F(GoalRule, ALooseMovingGoalFallsWhileItsMoverCarriesItAlong) {
    load(at("goal_free", "goal", 0.0f, 3.0f));
    goal().PARAM_MOVE = 2;
    frames(1);
    seconds(0.5f);
    const glm::vec3 p = obj("goal").transform().position();
    // Both checks are needed: x shows that the mover still works on a dynamic body, and y that it
    // does not hold the body up.
    EXPECT_GT(p.x, 0.4f);
    EXPECT_LT(p.y, 2.5f);
}

class Helpers : public chara_testing::StageFixture {};

TEST_F(Helpers, AnEffectCopyWithTheRemoverIsGoneHalfASecondAfterItsFirstFrame) {
    load(R"({"name": "fx", "components": [{"class": "EffectRemover"}], "children": [{"name": "spark"}]},
            {"name": "fx_kept"})");
    // The half second runs from this frame. The checks at 0.45 and 0.55 seconds after it lie on
    // either side of the limit, and "fx_kept" shows that an object without the remover stays.
    frames(1);
    seconds(0.45f);
    EXPECT_NE(tw.world.find("fx"), nullptr);
    seconds(0.1f);
    EXPECT_EQ(tw.world.find("fx"), nullptr);
    EXPECT_EQ(tw.world.find("spark"), nullptr);
    EXPECT_NE(tw.world.find("fx_kept"), nullptr);
}

TEST_F(Helpers, AnythingEnteringTheAttackTriggerSetsIsAttack) {
    load(R"({"name": "enemy", "components": [{"class": "Animator", "controller": {
              "states": [{"name": "IDLE"}, {"name": "ATTACK"}],
              "transitions": [{"from": "any", "to": "ATTACK", "trigger": "isAttack"}]}}]},
            {"name": "range", "position": [0, 0.5, 0], "components": [
              {"class": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]},
              {"class": "enemyCollision", "_enemy": {"ref": "enemy"}}]},)" +
         crate("stone", 0.0f, 3.0f));
    // The stone's underside starts at 2.8 and the trigger's top is at 1, so after 0.3 seconds it
    // is still falling outside.
    seconds(0.3f);
    engine::Animator& a = *obj("enemy").getComponent<engine::Animator>();
    EXPECT_EQ(a.currentStateName(), "IDLE");
    seconds(1.0f);
    // During a blend the animator still reports the old state as current and ATTACK as next, so
    // either one proves that the trigger was set.
    EXPECT_TRUE(a.currentStateName() == "ATTACK" || a.nextStateName() == "ATTACK");
}

}  // namespace
