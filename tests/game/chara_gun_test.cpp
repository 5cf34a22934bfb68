// The armed character: when it aims, which pose and push origin it takes, and its one shot.
#include <cmath>

#include "engine/fx/particle_effect.h"
#include "tests/game/chara_fixture.h"

namespace {

using chara_testing::charaJson;

// Places an armed character and its target on the stage, advances frames, and reads the shooter's
// shot and pose and the target's status. Height difference decides whether the shooter aims, and
// the target's side in x picks the left or right pose. Aiming sets shot to 1 at once, while the
// hit and the muzzle flash come after a wait, so the two moments are checked apart. The target is
// assigned after loading, since it points at a loaded object.
class CharaGun : public chara_testing::StageFixture {
protected:
    /// The armed character at the origin and its target at (X, Y), both held in place.
    void stage(float x, float y) {
        load(charaJson("shooter", 0.0f, 0.0f, "chara_armed") + "," + charaJson("target", x, y));
        // Kinematic bodies do not fall or get pushed, so the height difference that decides aiming
        // stays exactly as given.
        body("shooter").setKinematic(true);
        body("target").setKinematic(true);
        // Set before the frame runs, so a target inside the height band is aimed at within stage()
        // itself. A test that needs an idle shooter must place the target outside the band, as y =
        // 5 does.
        chara("shooter").targetChara = &obj("target");
        frames(1);
    }
    // The path names the bones down to the gun, so a change to the model's hierarchy has to be
    // followed here.
    engine::ParticleEffect& flash() {
        return *child("shooter", "model/hips/torso/arm_upper_R/arm_lower_R/gun/effect_gun")
                    .getComponent<engine::ParticleEffect>();
    }
};

TEST_F(CharaGun, StartsInTheGunPoseWithTheGunAndNoFace) {
    stage(2.0f, 5.0f);
    EXPECT_EQ(animState("shooter"), "GUN_RIGHT_STOP");
    EXPECT_TRUE(gun("shooter").activeSelf());
    EXPECT_FALSE(gun("target").activeSelf());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(face(i, "shooter").activeSelf());
    EXPECT_TRUE(skin(1, "shooter").activeSelf());
    EXPECT_FALSE(skin(0, "shooter").activeSelf());
}

TEST_F(CharaGun, AimsOnlyWhileTheTargetIsStrictlyWithinTheHeightBand) {
    struct Case {
        float dy;
        bool aims;
    };
    // Both bounds are excluded: 0.99 aims but 1.0 does not, and -0.49 aims but -0.5 does not.
    const Case cases[] = {{1.0f, false}, {0.99f, true}, {-0.5f, false}, {-0.49f, true}, {0.0f, true}};
    std::string objects;
    for (int i = 0; i < 5; ++i) {
        // The shooters stand at x = -8, -4, 0, 4 and 8 with each target one unit to the right, so
        // the expected pose is a right-hand one in all five pairs.
        const float x = -8.0f + 4.0f * static_cast<float>(i);
        objects += (i ? "," : "") + charaJson("shooter" + std::to_string(i), x, 0.0f, "chara_armed") + "," +
                   charaJson("target" + std::to_string(i), x + 1.0f, cases[i].dy);
    }
    load(objects);
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        body("shooter" + n).setKinematic(true);
        body("target" + n).setKinematic(true);
        chara("shooter" + n).targetChara = &obj("target" + n);
    }
    frames(2);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].dy);
        const std::string shooter = "shooter" + std::to_string(i);
        EXPECT_EQ(chara(shooter).shot, cases[i].aims ? 1 : 0);
        EXPECT_EQ(animState(shooter), cases[i].aims ? "GUN_RIGHT" : "GUN_RIGHT_STOP");
    }
}

TEST_F(CharaGun, AimingStopsTheWalkAndFacesFront) {
    stage(-2.0f, 3.0f);  // out of the band for now
    chara("shooter").PARAM_WALK = 2;
    frames(2);
    ASSERT_TRUE(chara("shooter").walk_flag);
    // The height difference drops from 3 to 0.2, inside the band, while the walk to the right is
    // still under way.
    obj("target").transform().setPosition(glm::vec3(-2.0f, 0.2f, 0.0f));
    frames(1);
    EXPECT_EQ(chara("shooter").shot, 1);
    EXPECT_FALSE(chara("shooter").walk_flag);
    EXPECT_EQ(chara("shooter").walk_direction, 0);
    EXPECT_EQ(chara("shooter").PARAM_WALK, 0);
    EXPECT_EQ(animState("shooter"), "GUN_LEFT") << "the target lies toward -x";
    // Order 2 turns a walker toward RIGHT, so finding FRONT here shows that aiming replaced the
    // walk's look target.
    EXPECT_EQ(obj("shooter").getComponent<game::LookAtSmoothXZCode>()->lookTransform.get(),
              obj("Looks").findChild("FRONT"));
}

TEST_F(CharaGun, TheShotLandsAfterOnePointOneSecondsFromAFixedSide) {
    // Target at the shooter's own x (a step behind it): the right-hand pose, pushed from
    // x = -10 toward +x.
    load(charaJson("shooter", 0.0f, 0.0f, "chara_armed") + "," + charaJson("target", 0.0f, 0.3f));
    obj("target").transform().setPosition(glm::vec3(0.0f, 0.3f, 1.2f));
    body("shooter").setKinematic(true);
    body("target").setKinematic(true);
    chara("shooter").targetChara = &obj("target");
    frames(1);
    ASSERT_EQ(chara("shooter").shot, 1);
    EXPECT_EQ(animState("shooter"), "GUN_RIGHT");
    // Released only after aiming has begun, so the fall cannot alter the height the aim was
    // decided on.
    body("target").setKinematic(false);
    // At 1.0 s the 1.1 s wait is still running; the further 0.15 s below makes 1.15 s, so the two
    // sets of checks bracket the moment of the shot.
    seconds(1.0f);
    EXPECT_EQ(chara("target").status, 0);
    EXPECT_FALSE(flash().isPlaying());
    seconds(0.15f);
    EXPECT_EQ(chara("target").status, 1);
    EXPECT_TRUE(flash().isPlaying()) << "muzzle flash";
    // The push follows the hit from a routine, so the hips need further frames before their
    // velocity shows it.
    frames(2);
    EXPECT_GT(hips("target").velocity().x, 3.0f);
}

TEST_F(CharaGun, AShooterHitDuringTheWaitFiresNothingAndNeverAimsAgain) {
    stage(2.0f, 0.0f);
    frames(1);
    ASSERT_EQ(chara("shooter").shot, 1);
    // Half a second falls inside the 1.1 s wait, and the 1.5 s after the hit runs well past its
    // end, so a shot that was not cancelled would have landed by then.
    seconds(0.5f);
    chara("shooter").hitTrap();
    seconds(1.5f);
    EXPECT_EQ(chara("target").status, 0);
    EXPECT_FALSE(flash().isPlaying());
    EXPECT_EQ(chara("shooter").shot, 1);
}

TEST_F(CharaGun, OneShotOnly) {
    load(charaJson("shooter", 0.0f, 0.0f, "chara_armed") + "," + charaJson("first", 2.0f) + "," +
         charaJson("second", -2.0f));
    for (const char* n : {"shooter", "first", "second"}) body(n).setKinematic(true);
    chara("shooter").targetChara = &obj("first");
    // Long enough for the 1.1 s wait, so the first shot is over before the target changes.
    seconds(1.5f);
    ASSERT_EQ(chara("first").status, 1);
    // The second target lies toward -x, so a new aim would switch the pose to GUN_LEFT; the
    // unchanged GUN_RIGHT below rules that out.
    chara("shooter").targetChara = &obj("second");
    seconds(2.0f);
    EXPECT_EQ(chara("second").status, 0);
    EXPECT_EQ(animState("shooter"), "GUN_RIGHT");
}

TEST_F(CharaGun, NoTargetNoAimUntilOneIsGiven) {
    load(charaJson("shooter", 0.0f, 0.0f, "chara_armed") + "," + charaJson("target", 1.0f));
    seconds(0.5f);
    EXPECT_EQ(chara("shooter").shot, 0);
    // Aiming is tried again as frames pass, so a target given late is taken up in the next frame.
    chara("shooter").targetChara = &obj("target");
    frames(1);
    EXPECT_EQ(chara("shooter").shot, 1);
}

TEST_F(CharaGun, AnUnarmedCharacterNeverAims) {
    load(charaJson("shooter", 0.0f, 0.0f, "chara_skin2") + "," + charaJson("target", 1.0f));
    chara("shooter").targetChara = &obj("target");
    // The target is level and near, and 2 s exceeds the 1.1 s wait, so an armed character would
    // have hit it by now.
    seconds(2.0f);
    EXPECT_EQ(chara("shooter").shot, 0);
    EXPECT_EQ(chara("target").status, 0);
}

}  // namespace
