// The bear: its once-only charge toward -x, its attack with the delayed effect, the knock-outs
// through the character's own ragdoll switches, and the attack clip's spawned effect.
#include <cmath>
#include <string>

#include "engine/fx/particle_effect.h"
#include "game/actors/anim_event.h"
#include "game/actors/bear_code.h"
#include "tests/game/chara_fixture.h"

namespace {

using chara_testing::charaJson;

// Loads small stages with a bear in them, steps them frame by frame and checks its single charge,
// its attack and its knock-outs. A test builds its objects through the inherited stage fixture,
// sets fields or calls attack, hitTrap or hitBomb directly, runs a counted number of frames and
// reads the bear's fields, ragdoll and animation back. The accessors look their object up by name
// at the moment of the call, so load has to come first; a name that is not found throws.
class Bear : public chara_testing::StageFixture {
protected:
    game::BearCode& bear(const std::string& name = "bear") {
        return *engine::need(obj(name).getComponent<game::BearCode>());
    }
    /// The bear at x 2 watching the character at x -2, both held by kinematic bodies so that
    /// only the test moves them; the character stands DY above the bear.
    void loadFacing(float dy) {
        load(charaJson("chara", -2.0f, 0.0f) + "," + charaJson("bear", 2.0f, 0.0f, "bear"));
        body("chara").setKinematic(true);
        body("bear").setKinematic(true);
        // No frame runs inside this helper, so the bear first looks for its target when the
        // character already stands at its final height.
        bear().targetChara = &obj("chara");
        obj("chara").transform().setPosition(glm::vec3(-2.0f, dy, 0.0f));
    }
    engine::ParticleEffect& attackEffect() {
        return *engine::need(child("bear", "effect_attack").getComponent<engine::ParticleEffect>());
    }
    // Requires the whole set of switches at once: a Dead state with the ragdoll still in Active
    // mode, the bear's own capsule off and the bone colliders on. A ragdoll without bone colliders
    // counts as not limp, because the collider helper returns false for an empty list.
    bool limp() {
        return ragdoll("bear").state() == engine::ActiveRagdoll::State::Dead &&
               ragdoll("bear").mode() == engine::ActiveRagdoll::Mode::Active &&
               !obj("bear").getComponent<engine::CapsuleCollider>()->enabled() && allBoneCollidersEnabled(true, "bear");
    }
    engine::Rigidbody& bearHips() { return *engine::need(child("bear", "model/hips").getComponent<engine::Rigidbody>()); }
};

TEST_F(Bear, StartsActiveWithItsRagdollFollowingTheAnimation) {
    load(charaJson("bear", 0.0f, 0.0f, "bear"));
    frames(2);
    EXPECT_EQ(bear().status, 0);
    EXPECT_EQ(bear().run, 0);
    EXPECT_EQ(ragdoll("bear").state(), engine::ActiveRagdoll::State::Alive);
    EXPECT_EQ(ragdoll("bear").mode(), engine::ActiveRagdoll::Mode::Kinematic);
    EXPECT_TRUE(allBoneCollidersEnabled(false, "bear"));
    EXPECT_EQ(animState("bear"), "IDLE");
}

TEST_F(Bear, ChargesOnlyWhenTheTargetIsStrictlyWithinTwoUnitsOfItsHeight) {
    struct Case {
        float dy;
        bool charges;
    };
    // The bear stays at y 0, so dy is the height difference itself. Both 2 and -2 are exact as
    // floats and must not trigger, while 1.99 to either side must, which pins the comparison as
    // strict.
    for (const Case c : {Case{2.0f, false}, Case{-2.0f, false}, Case{1.99f, true}, Case{-1.99f, true},
                         Case{0.0f, true}}) {
        SCOPED_TRACE(c.dy);
        loadFacing(c.dy);
        frames(1);
        EXPECT_EQ(bear().run, c.charges ? 1 : 0);
        if (c.charges) {
            EXPECT_EQ(bear().walk, 1) << "the charge is a walk order toward -x";
            // One frame after the order the animator is still fading, so RUN is read as the next
            // state and not as the current one.
            EXPECT_EQ(animator("bear").nextStateName(), "RUN");
            EXPECT_EQ(obj("bear").getComponent<game::LookAtSmoothXZCode>()->lookTransform.get(),
                      obj("Looks").findChild("FRONT"));
        }
        // The fixture creates MainCode once, in its constructor, so it has to survive between
        // cases. The rest must go: obj() returns the first root with a given name, and a leftover
        // bear would be found instead of the new one.
        for (auto& r : tw.world.roots())
            if (r->name() != "MainCode") r->destroy();
        frames(1);
    }
}

TEST_F(Bear, ChargesOnceAndRunsTowardMinusXWhicheverSideTheTargetIsOn) {
    // Five units of height keep the target out of the band, so the bear can first be sent the
    // other way without charging.
    loadFacing(5.0f);
    obj("chara").transform().setPosition(glm::vec3(3.0f, 5.0f, 0.0f));  // to the bear's right
    frames(1);
    bear().walk = 2;
    frames(3);
    EXPECT_EQ(bear().walk_direction, 2) << "walking toward +x";
    obj("chara").transform().setPosition(glm::vec3(3.0f, 0.5f, 0.0f));
    frames(1);
    EXPECT_EQ(bear().run, 1);
    EXPECT_EQ(bear().walk, 1);
    // The charge replaces the order in one frame and the direction follows in the next, hence the
    // separate step before walk_direction is read.
    frames(1);
    EXPECT_EQ(bear().walk_direction, 1) << "turned back on the next frame";
    const float x = obj("bear").transform().position().x;
    // A quarter second at 4 units a second is 1 unit. The tolerance of 0.1 covers about one and a
    // half frames of travel, at 4/60 = 0.067 each.
    seconds(0.25f);
    EXPECT_NEAR(obj("bear").transform().position().x, x - 1.0f, 0.1f) << "at four units a second";

    // Stopped, the bear never charges again although the target stays level.
    bear().walk = 0;
    // Order, flag and direction are cleared by hand but run keeps its 1, so the bear stands still
    // with a charge already behind it.
    bear().walk_flag = false;
    bear().walk_direction = 0;
    seconds(0.5f);
    EXPECT_EQ(bear().walk, 0);
    EXPECT_FALSE(bear().walk_flag);
}

TEST_F(Bear, NoTargetOrAHitTargetMeansNoCharge) {
    loadFacing(0.0f);
    bear().targetChara = nullptr;
    frames(2);
    EXPECT_EQ(bear().run, 0);
    bear().targetChara = &obj("chara");
    // Called before any frame passes with the target restored, since an unhurt character at the
    // same height would start the charge at once.
    chara().hitTrap();
    frames(2);
    EXPECT_EQ(bear().run, 0);
}

TEST_F(Bear, RunsIntoTheCharacterKnocksItOverAndAttacks) {
    // Here the bodies stay dynamic, unlike in loadFacing, because the attack has to come from a
    // real collision.
    load(charaJson("chara", -1.0f) + "," + charaJson("bear", 1.5f, 0.0f, "bear"));
    bear().targetChara = &obj("chara");
    // Stops on the first frame that shows the hit. The limit of 1.5 s makes a missed contact fail
    // in the checks below instead of looping on; 2.5 units at 4 a second need about 0.6 s.
    for (int i = 0; i < framesFor(1.5f) && chara().status == 0; ++i) frames(1);
    frames(1);
    EXPECT_EQ(bear().run, 1);
    EXPECT_EQ(chara().status, 1) << "hit by the bear";
    EXPECT_EQ(animState("bear"), "ATTACK");
    EXPECT_FALSE(bear().walk_flag);
    EXPECT_EQ(bear().walk, 0);
    EXPECT_EQ(bear().walk_direction, 0);
}

TEST_F(Bear, AttackEffectFollowsAfterFourTenthsEvenWhenKnockedOutMeanwhile) {
    load(charaJson("bear", 0.0f, 0.0f, "bear"));
    frames(2);
    bear().attack();
    bear().hitTrap();
    // At normal time scale 0.4 s is 24 frames, so this stops after 23 and the single frame below
    // must be the one that starts the effect.
    frames(framesFor(0.4f) - 1);
    EXPECT_FALSE(attackEffect().isPlaying()) << "not yet";
    frames(1);
    EXPECT_TRUE(attackEffect().isPlaying());
    EXPECT_EQ(animState("bear"), "ATTACK") << "the attack began before the knock-out";
    bear().attack();  // a knocked-out bear attacks no more
    frames(framesFor(0.5f));
    EXPECT_FALSE(bear().isInvoking("invokeAttackEffect"));
}

TEST_F(Bear, TrapKnocksOutWithoutAPushBombWithOneAFifthOfASecondLater) {
    load(charaJson("bear", 0.0f, 0.0f, "bear") + "," + charaJson("bomb_bear", 2.5f, 0.0f, "bear"));
    frames(2);
    bear().hitTrap();
    // The bomb lies at x 4, to the right of this bear at 2.5, so the push must show up as a
    // negative x velocity.
    bear("bomb_bear").hitBomb(glm::vec3(4.0f, 0.5f, 0.0f));
    EXPECT_EQ(bear().status, 1);
    EXPECT_EQ(bear("bomb_bear").status, 1);
    EXPECT_TRUE(limp());
    frames(framesFor(0.1f) - 1);
    EXPECT_GT(bearHips().velocity().x, -1.0f) << "pushed too early";
    frames(3);
    EXPECT_LT(std::fabs(bearHips().velocity().x), 1.0f) << "the trap does not push";
    EXPECT_LT(engine::need(child("bomb_bear", "model/hips").getComponent<engine::Rigidbody>())->velocity().x, -1.0f)
        << "thrown away from the bomb";

    // Knocked out for good: no second push, no walking, no charge.
    bear("bomb_bear").hitBomb(glm::vec3(-4.0f, 0.5f, 0.0f));
    // The order stays at 2 and walk_flag stays false, which shows that it was never taken up.
    bear().walk = 2;
    frames(framesFor(0.3f));
    EXPECT_EQ(bear().walk, 2);
    EXPECT_FALSE(bear().walk_flag);
    EXPECT_LT(engine::need(child("bomb_bear", "model/hips").getComponent<engine::Rigidbody>())->velocity().x, 0.5f);
}

TEST_F(Bear, WalksOntoATrapAndIsKnockedOutByTheTrapRule) {
    // The trap stands at x -1.6, on the side that walk order 1 leads to.
    load(charaJson("bear", 0.0f, 0.0f, "bear") +
         R"(, {"template": "trap", "name": "trap", "position": [-1.6, 0.15, 0]})");
    frames(1);
    bear().walk = 1;
    seconds(1.0f);
    EXPECT_EQ(bear().status, 1);
    EXPECT_TRUE(limp());
}

TEST_F(Bear, AttackClipSpawnsItsEffectAheadOfTheHead) {
    load(charaJson("bear", 1.0f, 0.0f, "bear"));
    body("bear").setKinematic(true);
    frames(2);
    bear().attack();
    engine::Object* copy = nullptr;
    // Leaves the loop on the frame the copy appears, so its position is compared as spawned.
    for (int i = 0; i < framesFor(0.6f) && !copy; ++i) {
        frames(1);
        copy = tw.world.find("fx_bear_attack");
    }
    ASSERT_NE(copy, nullptr) << "the attack clip calls AttackEffect";
    const glm::vec3 at = copy->transform().position();
    const glm::vec3 model = child("bear", "model").transform().position();
    // The offsets are measured from the model child and not from the bear's root: 1 unit toward -x
    // and 1.46 up.
    EXPECT_NEAR(at.x, model.x - 1.0f, 1e-3f);
    EXPECT_NEAR(at.y, model.y + 1.46f, 1e-3f);
    EXPECT_NEAR(at.z, model.z, 1e-3f);
}

}  // namespace
