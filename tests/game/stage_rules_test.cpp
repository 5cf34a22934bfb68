// The stage rules on tiny stage scenes with the real controller: their win conditions, the loss
// tests, and the extra steps of stages 1, 26 and 27.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "game/actors/bat_code.h"
#include "game/actors/block_code.h"
#include "game/actors/chara_code.h"
#include "game/drawing/look_at_smooth_xz_code.h"
#include "engine/scene/registry.h"
#include "game/stages/stage_codes.h"
#include "game_code_fixture.h"

using game_code_testing::stageScene;
using game_code_testing::StageLoop;

namespace {

// The text opens with a comma so that it can be appended to a list of scene objects that already
// has entries. The pieces made by chara(), block() and rule() open the same way, so they can be
// joined in whatever order a test needs.
const char* kLooks = R"(,
  {"name": "Looks", "children": [
    {"name": "LEFT", "position": [-1, 0, 0]}, {"name": "RIGHT", "position": [1, 0, 0]},
    {"name": "FRONT", "position": [0, 0, -1]}]})";

/// A character named NAME at X, with an animated skin and the three faces.
std::string chara(const std::string& name, float x, int skin = 0) {
    // The skin and faces are referred to by paths that begin with NAME, so two characters in one
    // scene each get their own parts. Only face0 starts active, which lets a test see a change of
    // face, and the SUCCESS state has to be there because cheering() looks for it by name.
    return R"(,
  {"name": ")" + name + R"(", "position": [)" + std::to_string(x) + R"(, 0, 0], "components": [
    {"class": "CharaCode", "PARAM_SKIN": )" + std::to_string(skin) + R"(,
     "objectSkin": {"ref": ")" + name + R"(/skin"},
     "faces": [{"ref": ")" + name + R"(/face0"}, {"ref": ")" + name + R"(/face1"}, {"ref": ")" + name + R"(/face2"}]},
    {"class": "LookAtSmoothXZCode"}],
   "children": [
    {"name": "skin", "components": [{"class": "Animator", "controller": {"default": "IDLE", "states": [
      {"name": "IDLE", "clip": {"name": "idle", "length": 0.6, "loop": true}},
      {"name": "SUCCESS", "clip": {"name": "cheer", "length": 2}},
      {"name": "GUN_LEFT", "clip": {"name": "gun_left", "length": 1}},
      {"name": "GUN_RIGHT", "clip": {"name": "gun_right", "length": 1}}]}}]},
    {"name": "face0"}, {"name": "face1", "active": false}, {"name": "face2", "active": false}]})";
}

// NAME is what a rule's block reference and blockCode() look up, so it has to be unique within the
// scene.
std::string block(const std::string& name, float x) {
    return R"(,
  {"name": ")" + name + R"(", "position": [)" + std::to_string(x) + R"(, -1, 0], "components": [{"class": "BlockCode"}]})";
}

/// The rule object of class CLS with its references as JSON members (leading comma included).
std::string rule(const std::string& cls, const std::string& refs) {
    // REFS lands inside the component, right after objectChara, hence its own leading comma. The
    // player's reference is fixed to "chara", so a scene using this helper must also hold a
    // character of that name.
    return R"(,
  {"name": "Rule", "components": [{"class": ")" + cls + R"(", "objectChara": {"ref": "chara"})" + refs + "}]}";
}

// Shared ground for the tests below. They play no strokes: they write a goal, status or position
// straight into the components, run frames so that the rule sees it, and then read the
// controller's flags.
class StageRules : public StageLoop {
protected:
    /// Enters stage N built from the shared stage objects and EXTRA.
    void play(int n, const std::string& extra) {
        // The text is stored under the name the game itself gives stage N, and before the stage is
        // entered, so that the scene can be found when it is loaded.
        scenes.texts[game::GameCode::sceneName(n)] = stageScene(std::string(kLooks) + extra);
        enterStage(n, {{n, 1}});
    }
    // Neither the object nor its component is tested for null, so the scene passed to play() must
    // contain both.
    game::CharaCode& charaCode(const std::string& name = "chara") {
        return *tw.find(name)->getComponent<game::CharaCode>();
    }
    game::BlockCode& blockCode(const std::string& name) { return *tw.find(name)->getComponent<game::BlockCode>(); }
    void moveTo(const std::string& name, float x, float y) {
        tw.find(name)->transform().setPosition(glm::vec3(x, y, 0.0f));
    }
    // While the animator is still blending, the cheer is only the next state, so both the current
    // and the next state count.
    bool cheering(const std::string& name) {
        auto* a = tw.find(name)->findChild("skin")->getComponent<engine::Animator>();
        return a->currentStateName() == "SUCCESS" || a->nextStateName() == "SUCCESS";
    }
    bool face(const std::string& name, int i) {
        return tw.find(name)->findChild("face" + std::to_string(i))->activeSelf();
    }
    // Position within the failure picture's opening clip. It falls back towards zero if the clip
    // is started again, which is how a repeated loss report shows up.
    float failedClipTime() {
        return at(kLogo + "/anim_failed")->getComponent<engine::ClipPlayer>()->time("anim_failed_in");
    }
};

// --- every stage's class and condition -----------------------------------------------------

class EveryStage : public StageRules, public ::testing::WithParamInterface<int> {};

// Stage 1 is won by a broken block, stages 23 and 27 by the enemy's status, and the others by the
// player's goal. In the first two kinds the goal is set first and must not win, which shows that
// the stage listens to its own condition.
TEST_P(EveryStage, IsWonByItsOwnConditionAndCheersThePlayer) {
    const int n = GetParam();
    const std::string cls = "Stage" + std::to_string(n) + "Code";
    const bool byBlock = n == 1;
    const bool byEnemy = n == 23 || n == 27;
    std::string extra = chara("chara", 0.0f);
    if (byBlock) extra += block("block", 0.0f) + rule(cls, R"(, "objectBlock": {"ref": "block"})");
    else if (byEnemy) extra += chara("enemy", 2.0f, 2) + rule(cls, R"(, "objectCharaEnemy": {"ref": "enemy"})");
    else extra += rule(cls, "");
    play(n, extra);

    // Two idle frames show that nothing in the scene wins the stage by itself.
    tw.frames(2);
    ASSERT_FALSE(game()->finish);
    if (byBlock) {
        charaCode().goal = 1;
        tw.frames(1);
        EXPECT_FALSE(game()->finish);
        blockCode("block").status = game::BlockCode::kBroken;
    } else if (byEnemy) {
        charaCode().goal = 1;
        tw.frames(1);
        EXPECT_FALSE(game()->finish);
        charaCode("enemy").status = 1;
    } else {
        charaCode().goal = 1;
    }
    tw.frames(1);
    EXPECT_TRUE(game()->finish);
    EXPECT_FALSE(game()->dead);
    EXPECT_TRUE(handleRay()->ignore);
    EXPECT_TRUE(cheering("chara"));
    // The scene starts with face 0 active and face 1 inactive, so this pair of checks proves a
    // real switch.
    EXPECT_TRUE(face("chara", 1));
    EXPECT_FALSE(face("chara", 0));
    // The enemy is built with the same SUCCESS state as the player, so it could cheer; only the
    // player may.
    if (byEnemy) {
        EXPECT_FALSE(cheering("enemy"));
    }
}

// The end of Range is exclusive, so this runs stages 1 to 27.
INSTANTIATE_TEST_SUITE_P(Stages, EveryStage, ::testing::Range(1, 28));

// An unregistered class gives an empty list, so the comparison fails with a readable difference
// and there is no null access.
std::vector<std::string> fieldNames(const std::string& cls) {
    std::vector<std::string> names;
    if (const engine::ClassInfo* info = testing_support::TestWorld::registry().find(cls))
        for (const auto& f : info->fields) names.push_back(f.name);
    return names;
}

// Vectors are compared element by element, so a swapped pair of fields fails just as a missing or
// additional one does.
TEST(StageRuleFields, EveryClassDeclaresItsFieldsInOrder) {
    const std::vector<std::string> plain = {"gameCode", "objectChara"};
    const std::vector<std::string> enemy = {"gameCode", "objectChara", "objectCharaEnemy"};
    // Stages 2 to 25 have just two layouts, with 23 the one that adds an enemy. Stages 1, 26 and
    // 27 have fields of their own and are listed below.
    for (int n = 2; n <= 25; ++n) {
        const std::string cls = "Stage" + std::to_string(n) + "Code";
        EXPECT_EQ(fieldNames(cls), n == 23 ? enemy : plain) << cls;
    }
    const struct {
        const char* cls;
        std::vector<std::string> fields;
    } special[] = {
        {"Stage1Code", {"gameCode", "objectBlock", "objectChara"}},
        {"Stage26Code", {"gameCode", "objectChara", "objectBlock0", "objectBlock1", "objectBlock2", "objectBat", "walk"}},
        {"Stage27Code", {"gameCode", "objectChara", "objectCharaEnemy", "objectBlock"}},
    };
    for (const auto& c : special) EXPECT_EQ(fieldNames(c.cls), c.fields) << c.cls;
}

// --- losses --------------------------------------------------------------------------------

struct LossCase {
    // Also used as the test's name, so it may hold no spaces or punctuation.
    const char* label;
    float y;
    // Copied into the character's status, where 1 means hit.
    int hit;
    bool lost;
};

// GoogleTest finds this overload through the type's namespace and prints the label in place of the
// raw bytes of the struct.
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.label; }

class LossTests : public StageRules, public ::testing::WithParamInterface<LossCase> {};

// The limit itself is still in play: y = -9 gives no loss, while -9.001 does. A hit loses at any
// height, here at y = 0, and both causes together give the same result as one.
TEST_P(LossTests, HitOrFallenStrictlyBelowMinusNineLoses) {
    const LossCase c = GetParam();
    play(2, chara("chara", 0.0f) + rule("Stage2Code", ""));
    moveTo("chara", 0.0f, c.y);
    charaCode().status = c.hit;
    tw.frames(1);
    EXPECT_EQ(game()->dead, c.lost);
    EXPECT_EQ(failureShown(), c.lost);
    EXPECT_EQ(handleRay()->ignore, c.lost);
}

INSTANTIATE_TEST_SUITE_P(Cases, LossTests,
                         ::testing::Values(LossCase{"AtMinusNine", -9.0f, 0, false},
                                           LossCase{"JustBelow", -9.001f, 0, true},
                                           LossCase{"Hit", 0.0f, 1, true},
                                           LossCase{"HitAndFallen", -12.0f, 1, true}),
                         [](const ::testing::TestParamInfo<LossCase>& p) { return std::string(p.param.label); });

TEST_F(StageRules, OnceLostTheRuleReportsNoFurtherLoss) {
    play(2, chara("chara", 0.0f) + rule("Stage2Code", ""));
    moveTo("chara", 0.0f, -10.0f);
    charaCode().status = 1;
    tw.frames(1);
    ASSERT_TRUE(game()->dead);
    // A repeated report would start the failure picture over.
    stageSeconds(1.0f);
    // The character stays hit and below the limit for the whole second. A report on each frame
    // would keep the clip near zero; a single one lets it run to about 1 s, and 0.9 leaves room
    // for frame steps.
    EXPECT_GT(failedClipTime(), 0.9f);
}

// Both flags end up set, so finish alone does not mean a win; whatever follows has to look at dead
// as well.
TEST_F(StageRules, WinAndLossSeenInOneFrameCountAsLost) {
    play(2, chara("chara", 0.0f) + rule("Stage2Code", ""));
    charaCode().goal = 1;
    charaCode().status = 1;
    tw.frames(1);
    EXPECT_TRUE(game()->finish);
    EXPECT_TRUE(game()->dead);
    EXPECT_TRUE(failureShown());
    // The wait is there to catch a success picture that would come up with a delay.
    stageSeconds(1.5f);
    EXPECT_FALSE(successShown());
}

TEST_F(StageRules, FallAfterTheGoalStillLoses) {
    play(2, chara("chara", 0.0f) + rule("Stage2Code", ""));
    charaCode().goal = 1;
    tw.frames(1);
    ASSERT_TRUE(game()->finish);
    // The goal has already been counted in an earlier frame, yet -9.5 is below the limit and the
    // loss test still runs.
    moveTo("chara", 0.0f, -9.5f);
    tw.frames(1);
    EXPECT_TRUE(game()->dead);
    stageSeconds(3.2f);
    EXPECT_EQ(builds(2), 1);
    // The stage keeps the status 1 that play() entered it with, so the goal reached before the
    // fall has not been recorded as a clear.
    EXPECT_EQ(status(2), 1);
}

TEST_F(StageRules, EnemyDownAfterALossIsNoWin) {
    play(23, chara("chara", 0.0f) + chara("enemy", 2.0f, 2) +
                 rule("Stage23Code", R"(, "objectCharaEnemy": {"ref": "enemy"})"));
    moveTo("chara", 0.0f, -10.0f);
    tw.frames(1);
    ASSERT_TRUE(game()->dead);
    charaCode("enemy").status = 1;
    tw.frames(1);
    // The rule still reports the enemy's fall and finish is set, but with dead already set no
    // success picture may follow.
    EXPECT_TRUE(game()->finish);
    stageSeconds(1.2f);
    EXPECT_FALSE(successShown());
    EXPECT_TRUE(failureShown());
}

// The rule is written out by hand because rule() would always fill in objectChara. Goal and fall
// are both present, so either one would show if the rule acted without its reference.
TEST_F(StageRules, RuleWithoutItsCharacterDecidesNothing) {
    play(2, chara("chara", 0.0f) + R"(,
  {"name": "Rule", "components": [{"class": "Stage2Code"}]})");
    charaCode().goal = 1;
    moveTo("chara", 0.0f, -10.0f);
    tw.frames(5);
    EXPECT_FALSE(game()->finish);
    EXPECT_FALSE(game()->dead);
}

// --- stage 1: the facing step --------------------------------------------------------------

TEST_F(StageRules, StageOneTurnsTheCharacterToTheFrontOnce) {
    // The character stands at x = 1.5, away from the origin where Looks starts, so a move of Looks
    // can be told from no move.
    play(1, chara("chara", 1.5f) + block("block", 1.5f) + rule("Stage1Code", R"(, "objectBlock": {"ref": "block"})"));
    blockCode("block").status = game::BlockCode::kBroken;
    tw.frames(1);
    ASSERT_TRUE(game()->finish);
    engine::Object* looks = tw.find("Looks");
    // Looks is brought to the character, which puts its FRONT child one unit towards -z, at (1.5,
    // 0, -1), as the point to look at.
    EXPECT_EQ(looks->transform().position(), glm::vec3(1.5f, 0.0f, 0.0f));
    EXPECT_EQ(tw.find("chara")->getComponent<game::LookAtSmoothXZCode>()->lookTransform.get(),
              looks->findChild("FRONT"));
    // Were the step repeated on later frames, Looks would follow to x = -2.
    moveTo("chara", -2.0f, 0.0f);
    tw.frames(2);
    EXPECT_EQ(looks->transform().position(), glm::vec3(1.5f, 0.0f, 0.0f));
}

// --- stage 26: the bat step ----------------------------------------------------------------

class BatStage : public StageRules {
protected:
    void SetUp() override {
        // No rule is included here, so nothing watches the blocks until the one built below is
        // adopted.
        play(26, chara("chara", 0.0f) + block("block0", -2.0f) + block("block1", 0.0f) + block("block2", 2.0f));
        // The bat's own class has no content yet: bat and rule are put together here.
        auto batObject = tw.world.makeDetached("bat");
        bat = &batObject->addComponent<game::BatCode>();
        tw.world.adopt(std::move(batObject));
        auto ruleObject = tw.world.makeDetached("Rule");
        rule26 = &ruleObject->addComponent<game::Stage26Code>();
        // The references are filled in while the rule is still detached, so it has them all before
        // its first frame in the world.
        rule26->objectChara = tw.find("chara");
        rule26->objectBlock0 = tw.find("block0");
        rule26->objectBlock1 = tw.find("block1");
        rule26->objectBlock2 = tw.find("block2");
        rule26->objectBat = &bat->object();
        tw.world.adopt(std::move(ruleObject));
        // One frame passes with all blocks whole, so each test starts from a rule that is already
        // running and has sent nothing.
        tw.frames(1);
    }
    void breakBlock(int i) { blockCode("block" + std::to_string(i)).status = game::BlockCode::kBroken; }

    // The world owns both objects after adopt(); these pointers only observe and hold as long as
    // the objects live.
    game::BatCode* bat = nullptr;
    game::Stage26Code* rule26 = nullptr;
};

TEST_F(BatStage, FirstBrokenBlockSendsTheFlyingBatRight) {
    tw.frames(3);
    EXPECT_EQ(bat->walk, 0);
    breakBlock(2);
    tw.frames(1);
    EXPECT_EQ(bat->walk, 2);
    // The rule's own walk flag records that the order has been given, separately from the bat's
    // walk, which holds the direction.
    EXPECT_TRUE(rule26->walk);
}

TEST_F(BatStage, TwoBlocksInOneFrameSendTheBatOnce) {
    breakBlock(0);
    breakBlock(1);
    tw.frames(1);
    EXPECT_EQ(bat->walk, 2);
    // The bat takes its order; a third block later sends nothing more.
    bat->walk = 0;
    // The bat's walk was just put back to 0, so a second order would show as 2 again.
    breakBlock(2);
    tw.frames(2);
    EXPECT_EQ(bat->walk, 0);
}

TEST_F(BatStage, BatInTheWaterIsNeverSent) {
    bat->status = 1;
    breakBlock(1);
    tw.frames(3);
    EXPECT_EQ(bat->walk, 0);
    // With the bat's status at 1 the order is withheld, and the rule does not mark it as given
    // either.
    EXPECT_FALSE(rule26->walk);
}

// The win does not cut the frame short: the bat step still runs in the frame that sets finish. The
// next test shows that it stops from the following frame on.
TEST_F(BatStage, BlockBrokenInTheWinningFrameStillSendsTheBat) {
    charaCode().goal = 1;
    breakBlock(0);
    tw.frames(1);
    EXPECT_TRUE(game()->finish);
    EXPECT_EQ(bat->walk, 2);
}

TEST_F(BatStage, BlockBrokenAfterTheWinSendsNothing) {
    charaCode().goal = 1;
    // The win gets a frame of its own before the block breaks, which is the whole difference from
    // the test above.
    tw.frames(1);
    breakBlock(0);
    tw.frames(2);
    EXPECT_EQ(bat->walk, 0);
}

// --- stage 27: the targeting step ----------------------------------------------------------

class TargetStage : public StageRules {
protected:
    /// Stage 27 with blocks named in SLOTS (JSON references or null, in slot order).
    void playWith(const std::string& slots) {
        play(27, chara("chara", 0.0f) + chara("enemy", 3.0f, 1) + block("blockA", -1.0f) + block("blockB", 1.0f) +
                     rule("Stage27Code", R"(, "objectCharaEnemy": {"ref": "enemy"}, "objectBlock": )" + slots));
    }
    engine::Object* target() { return charaCode("enemy").targetChara.get(); }
};

TEST_F(TargetStage, EnemyHasNoTargetUntilAListedBlockBreaks) {
    // The one listed block sits in slot 5 behind five nulls, so the search has to pass over empty
    // slots and cannot stop at the first.
    playWith(R"([null, null, null, null, null, {"ref": "blockA"}, null, null])");
    tw.frames(3);
    EXPECT_EQ(target(), nullptr);
    // blockB is in the scene but in no slot, so breaking it must change nothing.
    blockCode("blockB").status = game::BlockCode::kBroken;
    tw.frames(1);
    EXPECT_EQ(target(), nullptr);
    blockCode("blockA").status = game::BlockCode::kBroken;
    tw.frames(1);
    EXPECT_EQ(target(), tw.find("chara"));
}

// Unlike the bat step, which ends with a win, targeting goes on after a loss.
TEST_F(TargetStage, TargetIsGivenAlsoAfterTheStageIsLost) {
    playWith(R"([{"ref": "blockA"}, null, null, null, null, null, null, null])");
    moveTo("chara", 0.0f, -10.0f);
    tw.frames(1);
    ASSERT_TRUE(game()->dead);
    blockCode("blockA").status = game::BlockCode::kBroken;
    tw.frames(1);
    EXPECT_EQ(target(), tw.find("chara"));
}

TEST_F(TargetStage, DestroyedAndMissingSlotsArePassedOver) {
    // Only two slots are given in place of eight, so the rule has to go by the list's real length.
    playWith(R"([{"ref": "blockA"}, {"ref": "blockB"}])");
    // Slot 0 now refers to an object that is gone. The rule must skip it and still reach blockB in
    // slot 1.
    tw.find("blockA")->destroy();
    tw.frames(1);
    blockCode("blockB").status = game::BlockCode::kBroken;
    tw.frames(1);
    EXPECT_EQ(target(), tw.find("chara"));
}

}  // namespace
