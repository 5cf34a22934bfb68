// A knocked-out character lies where it falls: the limp skeleton lands on what is below it and
// the character's own object stays where the hit found it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "game/actors/bear_code.h"
#include "game/actors/chara_code.h"
#include "tests/support/test_world.h"

namespace {

TEST(CharaLimp, FallsOntoTheGroundAndItsObjectStaysPut) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [
      {"name": "GameCode"},
      {"name": "Looks", "children": [{"name": "LEFT"}, {"name": "RIGHT"}, {"name": "FRONT"}]},
      {"name": "ground", "position": [0, -3.5, 0], "components": [{"class": "BoxCollider", "size": [8, 1, 1.04]}]},
      {"name": "shelf", "position": [0, -0.25, 0], "components": [
        {"class": "Rigidbody", "isKinematic": true}, {"class": "BoxCollider", "size": [3, 0.5, 1.04]}]},
      {"template": "chara", "position": [0, 0, 0]}
    ]})");
    tw.frames(60);
    engine::Object* chara = tw.find("chara");
    ASSERT_NE(chara, nullptr);
    chara->getComponent<game::CharaCode>()->hitTrap();
    const float hitY = chara->transform().position().y;
    tw.frames(120);
    tw.find("shelf")->destroy();  // what it lay on is gone: it drops to the ground
    tw.frames(240);
    const float hips = chara->findChild("model/hips")->transform().position().y;
    EXPECT_GT(hips, -3.2f);  // on the ground's top at -3, not through it
    EXPECT_LT(hips, -2.4f);
    EXPECT_NEAR(chara->transform().position().y, hitY, 1e-3f);
}

// The stage is a side-on slice about one unit deep: a limp skeleton that tumbles across it, off
// a spiked edge or a slope, must stay in that slice and land on the floor it shows, not slide off
// the back of it and fall out of sight.
TEST(CharaLimp, AKnockedOutSkeletonStaysInThePlaneOfTheStage) {
    for (const std::string name : {"chara", "chara_armed", "bear"}) {
        SCOPED_TRACE(name);
        testing_support::TestWorld tw;
        const std::string object = name == "bear" ? "bear" : "chara";
        tw.load(R"({"objects": [
          {"name": "GameCode"},
          {"name": "Looks", "children": [{"name": "LEFT"}, {"name": "RIGHT"}, {"name": "FRONT"}]},
          {"name": "ground", "position": [0, -3.5, 0], "components": [{"class": "BoxCollider", "size": [8, 1, 1.04]}]},
          {"template": ")" + name + R"(", "position": [0, 0, 0]}
        ]})");
        tw.frames(30);
        engine::Object* who = tw.find(object);
        ASSERT_NE(who, nullptr);
        game::TrapVictim* victim = who->getComponent<game::CharaCode>();
        if (!victim) victim = who->getComponent<game::BearCode>();
        ASSERT_NE(victim, nullptr);
        victim->hitTrap();
        tw.frames(1);
        // A hard shove toward the back, as a tumble off an edge gives.
        std::vector<engine::Rigidbody*> bones;
        who->findChild("model")->getComponentsInChildren(bones);
        ASSERT_FALSE(bones.empty());
        std::vector<float> z;
        for (engine::Rigidbody* b : bones) {
            z.push_back(b->transform().position().z);
            b->addImpulse(b->mass() * glm::vec3(0.5f, 0.0f, -4.0f));
        }
        tw.frames(240);
        for (std::size_t i = 0; i < bones.size(); ++i) {
            SCOPED_TRACE(bones[i]->object().name());
            const glm::vec3 p = bones[i]->transform().position();
            EXPECT_NEAR(p.z, z[i], 1e-3f);
            EXPECT_GT(p.y, -3.2f);  // on the ground's top at -3
        }
    }
}

}  // namespace
