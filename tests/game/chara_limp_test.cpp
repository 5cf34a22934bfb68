// A knocked-out character lies where it falls: the limp skeleton lands on what is below it and
// the character's own object stays where the hit found it.
#include <gtest/gtest.h>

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

}  // namespace
