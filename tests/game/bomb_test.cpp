// Bombs: what they explode on, the blast over the bomb blocks, the explosion's steps and the
// non-rolling lock.
#include <cmath>
#include <string>

#include "engine/fx/particle_effect.h"
#include "engine/physics/sphere_collider.h"
#include "game/actors/bear_code.h"
#include "game/actors/block_code.h"
#include "game/actors/bomb_code.h"
#include "tests/game/chara_fixture.h"

namespace {

using chara_testing::charaJson;
using game::BombCode;

// Lets bombs fall on characters, bears and blocks and checks what sets them off, whom they hurt
// and which blocks the blast breaks. Most tests place a bomb above its target, step until its
// status leaves 0 and then look at the world in the very frame of the explosion. The stage, its
// floor and the frame counting come from the shared fixture. Two tests stand apart: one calls the
// overlap check directly, the other compares a rolling bomb with a locked one.
std::string at(const std::string& tmpl, const std::string& name, float x, float y) {
    return R"({"template": ")" + tmpl + R"(", "name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " +
           std::to_string(y) + ", 0]}";
}

class Bomb : public chara_testing::StageFixture {
protected:
    BombCode& bomb(const std::string& name = "bomb") { return *engine::need(obj(name).getComponent<BombCode>()); }
    // Takes the object and not a name, because several blocks in a stage share one name and a
    // lookup would return the wrong one.
    game::BlockCode& block(engine::Object& o) { return *engine::need(o.getComponent<game::BlockCode>()); }
    /// Frames until the bomb has gone off, at most S seconds.
    void untilExploded(float s, const std::string& name = "bomb") {
        // Running out of time is not reported here, so callers have to check the status themselves
        // afterwards.
        for (int i = 0; i < framesFor(s) && bomb(name).status == 0; ++i) frames(1);
    }
    int roots(const std::string& name) {
        int n = 0;
        for (auto& r : tw.world.roots()) n += r->name() == name && !r->destroying();
        return n;
    }
};

TEST(BombHitCheck, CirclesOverlapOnlyWhenStrictlyCloserThanTheirRadii) {
    // The arguments are x, y and radius of one circle, then of the other. The radii add up to 2.1,
    // so a distance of 2.09 overlaps and 2.1 does not. In the last case the distance is 0, which
    // is below 0.1 even though one radius is 0.
    EXPECT_TRUE(BombCode::hitCheck(0.0f, 0.0f, 0.1f, 2.09f, 0.0f, 2.0f));
    EXPECT_FALSE(BombCode::hitCheck(0.0f, 0.0f, 0.1f, 2.1f, 0.0f, 2.0f));
    EXPECT_FALSE(BombCode::hitCheck(0.0f, 0.0f, 0.1f, 0.0f, -2.1f, 2.0f));
    EXPECT_TRUE(BombCode::hitCheck(1.0f, 1.0f, 0.1f, 1.0f, 1.0f, 0.0f));
}

TEST_F(Bomb, ExplodesOnTheCharacterThrowingItAwayFromTheBomb) {
    // The bomb falls a little to the left of the character, which fixes the direction of the throw
    // as +x.
    load(charaJson("chara", 0.0f) + "," + at("bomb", "bomb", -0.3f, 2.0f));
    untilExploded(2.0f);
    ASSERT_EQ(bomb().status, 1);
    EXPECT_EQ(chara().status, 1);
    // The push comes a tenth of a second after the hit, so the speed is read two frames later than
    // that.
    frames(framesFor(0.1f) + 2);
    EXPECT_GT(hips().velocity().x, 2.0f) << "pushed away from the bomb, toward +x";
}

TEST_F(Bomb, ExplosionDetachesItsEffectAndHidesFuseBodyAndCollider) {
    load(charaJson("chara", 0.0f) + "," + at("bomb", "bomb", 0.0f, 2.0f));
    // The reference is taken before the explosion. Afterwards the effect is no longer a child of
    // the bomb, and looking it up by this path would throw.
    engine::Object& effect = child("bomb", "effect_ex");
    untilExploded(2.0f);
    ASSERT_EQ(bomb().status, 1);
    EXPECT_EQ(effect.parent(), nullptr) << "detached, so it outlives the bomb's hidden parts";
    EXPECT_TRUE(effect.activeInHierarchy());
    EXPECT_TRUE(engine::need(effect.findChild("flash")->getComponent<engine::ParticleEffect>())->isPlaying());
    EXPECT_TRUE(engine::need(effect.findChild("smoke")->getComponent<engine::ParticleEffect>())->isPlaying());
    EXPECT_NEAR(effect.transform().position().y, obj("bomb").transform().position().y, 0.05f);
    EXPECT_FALSE(child("bomb", "body/fire").activeInHierarchy());
    EXPECT_FALSE(child("bomb", "body").activeSelf());
    EXPECT_FALSE(obj("bomb").getComponent<engine::SphereCollider>()->enabled());
    EXPECT_TRUE(obj("bomb").activeSelf()) << "the bomb's own object stays";

    bomb().broken();  // a second explosion does nothing
    EXPECT_EQ(bomb().status, 1);
}

TEST_F(Bomb, ALyingCharacterIsUnharmedButTheBombStillGoesOff) {
    load(charaJson("chara", 0.0f, 0.0f, "chara_lie") + "," + at("bomb", "bomb", 0.0f, 2.0f));
    untilExploded(2.0f);
    EXPECT_EQ(bomb().status, 1);
    // Being spared and setting the bomb off are separate: the character keeps status 0 while the
    // bomb goes to 1.
    EXPECT_EQ(chara().status, 0);
}

TEST_F(Bomb, ExplodesOnABearAndKnocksItOut) {
    load(charaJson("bear", 0.0f, 0.0f, "bear") + "," + at("bomb", "bomb", 0.6f, 2.5f));
    untilExploded(2.0f);
    ASSERT_EQ(bomb().status, 1);
    EXPECT_EQ(engine::need(obj("bear").getComponent<game::BearCode>())->status, 1);
}

TEST_F(Bomb, TheGroundAndPlainBlocksDoNotSetItOff) {
    // One bomb is to land on the floor and the other on a plain block, so both kinds of contact
    // are covered in one run.
    load(at("bomb", "bomb", 0.0f, 1.0f) + "," + at("block", "block", 2.0f, 0.5f) + "," + at("bomb", "bomb2", 2.0f, 2.2f));
    seconds(1.5f);
    EXPECT_EQ(bomb().status, 0);
    EXPECT_EQ(bomb("bomb2").status, 0);
}

TEST_F(Bomb, BlastBreaksTheBombBlocksInReachAmongTheDirectChildrenOfBlocks) {
    // The bomb drops onto the block at the origin; the others lie around it at their distances.
    load(R"({"name": "blocks", "children": [)" + at("block_bomb", "block_bomb", 0.0f, 0.5f) + "," +
         at("block_bomb", "block_bomb", 2.09f, 0.5f) + "," + at("block_bomb", "block_bomb", -2.1f, 0.5f) + "," +
         at("block", "block", -1.05f, 0.5f) + "," + at("block_bomb", "block_bomb", -1.5f, 2.2f) + "," +
         R"({"name": "group", "children": [)" + at("block_bomb", "block_bomb", 1.0f, 1.6f) + "]}]}," +
         at("bomb", "bomb", 0.0f, 2.2f));
    frames(1);
    engine::Object& blocks = obj("blocks");
    // Only a marked block can break, so without this mark its survival would prove nothing. At
    // 1.05 it is well in reach, which leaves its name as the reason it is spared.
    block(*blocks.child(3)).status = game::BlockCode::kMarked;  // a marked plain block in reach
    untilExploded(2.0f);
    ASSERT_EQ(bomb().status, 1);
    // The distances count from the touched block's centre at (0, 0.5), not from the bomb resting
    // on top of it. That is why a block at the same height 2.09 to the side is still in reach.
    EXPECT_EQ(block(*blocks.child(0)).status, 2) << "the touched block";
    EXPECT_EQ(block(*blocks.child(1)).status, 2) << "2.09 away";
    EXPECT_EQ(block(*blocks.child(2)).status, 0) << "2.1 away";
    EXPECT_EQ(block(*blocks.child(3)).status, 1) << "other names are untouched";
    // From (0, 0.5) to (-1.5, 2.2) the offsets are 1.5 and 1.7, which gives 2.27 against a limit
    // of 2.1.
    EXPECT_EQ(block(*blocks.child(4)).status, 0) << "out of reach (2.27 away)";
    // At offsets 1.0 and 1.1 it is about 1.49 away and would break if the blast searched deeper
    // than one level.
    EXPECT_EQ(block(*blocks.child(5)->child(0)).status, 0) << "not a direct child of blocks";
    EXPECT_FALSE(blocks.child(1)->findChild("body")->activeSelf());
}

TEST_F(Bomb, ABrokenBombBlockInReachBreaksAgainWithItsEffect) {
    load(R"({"name": "blocks", "children": [)" + at("block_bomb", "block_bomb", 0.0f, 0.5f) + "," +
         at("block_bomb", "block_bomb", 1.5f, 0.5f) + "]}," + at("bomb", "bomb", 0.0f, 4.0f));
    frames(1);
    game::BlockCode& earlier = block(*obj("blocks").child(1));
    // Sets the mark directly, since broken does nothing on an unmarked block.
    earlier.status = game::BlockCode::kMarked;
    earlier.broken();
    seconds(0.6f);  // its first effect is gone
    // The count has to start from 0, or the first effect would be taken for one of the two
    // expected after the blast.
    ASSERT_EQ(roots("fx_break_bomb"), 0);
    untilExploded(2.0f);
    ASSERT_EQ(bomb().status, 1);
    EXPECT_EQ(earlier.status, 2);
    EXPECT_EQ(roots("fx_break_bomb"), 2) << "both blocks spawn their break effect";
}

TEST_F(Bomb, NonRollingBombSlidesUprightAndKeepsItsDepth) {
    load(at("bomb", "roller", -1.5f, 0.3f) +
         R"(, {"template": "bomb", "name": "slider", "position": [1.0, 0.3, 0.5], "components": [{"class": "BombCode", "PARAM_NON_ROLL": 1}]})");
    frames(2);
    EXPECT_EQ(body("slider").constraints(), BombCode::kNonRollConstraints);
    EXPECT_EQ(body("roller").constraints(), 0);
    // Both get the same push, with 1 unit a second along z, so the locked depth is put to the test
    // as well.
    for (const char* n : {"roller", "slider"}) body(n).setVelocity(glm::vec3(3.0f, 0.0f, 1.0f));
    seconds(0.5f);
    const glm::quat q = obj("slider").transform().rotation();
    // A rotation has two quaternions, q and -q, so the sign of w is dropped; a size of 1 means no
    // turn at all.
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-4f) << "never turns";
    EXPECT_NEAR(obj("slider").transform().position().z, 0.5f, 1e-4f) << "keeps its depth";
    // It starts at 1.0 and would cover 1.5 units in half a second without friction; 0.3 is enough
    // to show that it moves.
    EXPECT_GT(obj("slider").transform().position().x, 1.3f) << "it slides";
    EXPECT_GT(glm::length(body("roller").angularVelocity()), 1.0f) << "the other one rolls";
}

}  // namespace
