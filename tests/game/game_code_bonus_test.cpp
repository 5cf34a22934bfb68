// A stage scene outside the loop (a bonus stage, a stage being made in the editor) plays as a
// stage does but counts for nothing: no progress mark, no event, a retry replays it, and going on
// leads back to the stage the loop is at.
#include "engine/render/text_mesh.h"
#include "game_code_fixture.h"

namespace {

using game_code_testing::StageLoop;

class BonusStage : public StageLoop {
protected:
    void enterBonus(int saved) {
        scenes.texts["bonus1"] = game_code_testing::stageScene();
        startApp(saved, {{saved, 1}});
        ASSERT_TRUE(tw.world.loadSceneNow("bonus1"));
        tw.frames(2);
        ASSERT_EQ(tw.world.sceneName(), "bonus1");
        scenes.builds.clear();
        tw.world.log().clearCaptured();
    }
};

TEST_F(BonusStage, IsPlayedWithoutMarkingProgressOrSendingEvents) {
    enterBonus(1);
    EXPECT_EQ(at(kLabel + "/text")->getComponent<engine::TextMesh>()->text, "Bonus 1");
    EXPECT_EQ(status(1), 1) << "the loop's stage keeps its own status";
    EXPECT_TRUE(events("level_start").empty());
    EXPECT_EQ(saves(), 0);
}

TEST_F(BonusStage, RetryPlaysTheBonusAgain) {
    enterBonus(1);
    main()->retry = true;
    tw.frames(2);
    EXPECT_EQ(tw.world.sceneName(), "bonus1");
    EXPECT_EQ(scenes.builds["bonus1"], 1);
}

TEST_F(BonusStage, AWonBonusLeadsBackToTheLoopsStageAndCountsNothing) {
    enterBonus(1);
    game()->setFinish(true);
    main()->full = true;
    tw.frames(2);
    EXPECT_EQ(tw.world.sceneName(), "stage1");
    EXPECT_EQ(main()->current_stage, 1);
    EXPECT_EQ(status(1), 1) << "a bonus won is not the loop's stage cleared";
    EXPECT_TRUE(events("level_complete").empty());
}

TEST(StageScenes, OnlyStage1To27AreTheLoops) {
    struct Case {
        const char* scene;
        bool inLoop;
        const char* label;
    } cases[] = {{"stage1", true, "Stage 4"},  {"stage27", true, "Stage 4"}, {"", true, "Stage 4"},
                 {"stage28", false, "stage28"}, {"stage0", false, "stage0"}, {"stage07", false, "stage07"},
                 {"bonus2", false, "Bonus 2"}, {"bonus", false, "bonus"},     {"my_level", false, "my_level"}};
    for (const Case& c : cases) {
        EXPECT_EQ(game::GameCode::inLoop(c.scene), c.inLoop) << c.scene;
        EXPECT_EQ(game::GameCode::label(c.scene, 4), c.label) << c.scene;
    }
}

}  // namespace
