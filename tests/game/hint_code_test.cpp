// The hint on the real game: the bulb comes after three losses in a row on a stage, a win or
// another stage ends the count, and a press restarts the stage with the ghost finger drawing the
// stage's hint stroke on its recorded frames, while nothing is saved and no flow flag is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_code.h"
#include "game/flow/main_code.h"
#include "game/hints/hint_code.h"
#include "game/hints/hint_ghost_code.h"
#include "tests/support/test_world.h"

namespace fs = std::filesystem;

namespace {

const std::string kContent = STROKEFALL_SOURCE_DIR "/content";

std::map<std::string, std::string> storeContents(const engine::MemoryStore& store) {
    std::map<std::string, std::string> out;
    store.forEach([&](const std::string& key, engine::KeyValueStore::Type, int i, const std::string& s) {
        out[key] = std::to_string(i) + "|" + s;
    });
    return out;
}

class HintOnStage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(engine::readSettingsFile(kContent + "/settings.json", tw.world.application().settings, error)) << error;
        tw.world.application().version = "1.0.0";
        store.setInt("check", 1);
        store.setString("data_dl_version", "1.0.0");
        store.setInt("data_current_stage", 2);
        tw.world.setStore(&store);
        ASSERT_TRUE(tw.world.loadSceneNow("intro"));
        ASSERT_TRUE(waitForRun("stage2"));
        hint = tw.find("HintCode")->getComponent<game::HintCode>();
        ASSERT_NE(hint, nullptr);
    }

    /// Runs frames until a new run of SCENE has had its first frame.
    bool waitForRun(const std::string& scene) {
        engine::Ref<engine::Object> before = tw.world.find("GameCode");
        for (int i = 0; i < 2000; ++i) {
            tw.frames(1);
            engine::Object* gc = tw.world.find("GameCode");
            if (tw.world.sceneName() == scene && gc && !before) {
                tw.frames(1);  // the run's first frame
                return true;
            }
        }
        return false;
    }
    game::GameCode& controller() { return *tw.find("GameCode")->getComponent<game::GameCode>(); }
    bool bulbShown() { return tw.world.find("Canvas")->findChild("ViewArea/ButtonHint")->activeSelf(); }
    /// Loses the stage as its rule would, and waits for the stage to come round again.
    void lose(const std::string& scene = "stage2") {
        controller().setDead(true);
        ASSERT_TRUE(waitForRun(scene));
    }
    void press() {
        ASSERT_TRUE(tw.world.system<engine::UiSystem>().actions().call("HintCode.pushedHintButton"));
    }
    game::MainCode& mainCode() { return *tw.find("MainCode")->getComponent<game::MainCode>(); }

    testing_support::TestWorld tw{kContent};
    engine::MemoryStore store;
    game::HintCode* hint = nullptr;
};

TEST_F(HintOnStage, BulbComesAfterTheThirdLossInARow) {
    for (int loss = 1; loss <= 3; ++loss) {
        EXPECT_FALSE(bulbShown()) << "before loss " << loss;
        lose();
        EXPECT_EQ(hint->losses(), loss);
    }
    EXPECT_TRUE(bulbShown());
    EXPECT_EQ(hint->stage(), 2);
    // Another loss keeps it; a retry of the stage in play is no loss and keeps it too.
    lose();
    EXPECT_TRUE(bulbShown());
    mainCode().retry = true;
    ASSERT_TRUE(waitForRun("stage2"));
    EXPECT_TRUE(bulbShown());
    EXPECT_EQ(hint->losses(), 4);
}

TEST_F(HintOnStage, AWinOrAnotherStageEndsTheCount) {
    for (int i = 0; i < 3; ++i) lose();
    ASSERT_TRUE(bulbShown());
    controller().setFinish(true);
    tw.frames(2);
    EXPECT_FALSE(bulbShown()) << "gone as soon as the stage is won";
    ASSERT_TRUE(waitForRun("stage3"));
    EXPECT_FALSE(bulbShown());
    EXPECT_EQ(hint->stage(), 3);
    EXPECT_EQ(hint->losses(), 0);
    // Two losses on stage 3, a skip to stage 4 and back round to 3 would start again from nought.
    lose("stage3");
    lose("stage3");
    mainCode().next = true;
    ASSERT_TRUE(waitForRun("stage4"));
    EXPECT_EQ(hint->losses(), 0);
}

TEST_F(HintOnStage, PressRestartsTheStageAndTheGhostDrawsTheHintOnItsFrames) {
    for (int i = 0; i < 3; ++i) lose();
    const auto saved = storeContents(store);
    press();
    ASSERT_TRUE(waitForRun("stage2"));
    auto* ghostObject = tw.world.find("hint_ghost");
    ASSERT_NE(ghostObject, nullptr);
    auto* ghost = ghostObject->getComponent<game::HintGhostCode>();

    engine::PointerTrack track;
    std::string text, error;
    ASSERT_TRUE(engine::ContentLibrary::readFile(game::HintCode::hintPath(kContent, 2), text));
    ASSERT_TRUE(engine::PointerTrack::parse(text, track, error)) << error;
    const long down = track.events.front().frame, up = track.events.back().frame;
    // The stage's first frame, frame 0 of the track, has run.
    tw.frames(static_cast<int>(down) - 1);
    EXPECT_TRUE(ghost->points().empty()) << "nothing drawn before the stroke's first frame";
    const glm::vec3 waiting = tw.world.find("hint_ghost")->findChild("finger")->transform().position();
    EXPECT_GT(waiting.x, -100.0f) << "the finger waits in sight where the stroke begins";
    tw.frames(1);
    EXPECT_EQ(ghost->points().size(), 1u) << "the finger goes down on the stroke's first frame";
    tw.frames(static_cast<int>(up - down) / 2);
    EXPECT_GE(ghost->points().size(), 3u);
    tw.frames(static_cast<int>(up - down));
    const std::size_t drawn = ghost->points().size();
    EXPECT_GE(drawn, 8u);
    EXPECT_FALSE(ghost->done()) << "the ribbon lingers after the lift";
    tw.frames(120);
    EXPECT_TRUE(ghost->done());

    // The ghost only shows: the stage was not cut, nothing was saved, no flow flag was raised.
    EXPECT_FALSE(controller().finish);
    EXPECT_FALSE(controller().dead);
    EXPECT_EQ(storeContents(store), saved);
    EXPECT_FALSE(mainCode().retry);
    EXPECT_FALSE(mainCode().next);
    EXPECT_FALSE(mainCode().full);
    EXPECT_EQ(hint->losses(), 3);
}

TEST_F(HintOnStage, NoBulbWithoutAHintToPlay) {
    // The same game, reading its hints from a folder that has none.
    const fs::path empty = fs::temp_directory_path() / "strokefall-no-hints";
    fs::create_directories(empty);
    tw.world.application().contentDir = empty.string();
    for (int i = 0; i < 3; ++i) lose();
    EXPECT_EQ(hint->losses(), 3);
    EXPECT_FALSE(bulbShown());
    press();  // a stray call does nothing
    tw.frames(2);
    EXPECT_EQ(tw.world.find("hint_ghost"), nullptr);
    EXPECT_TRUE(tw.world.log().contains("### hint: none for stage 2"));
    fs::remove_all(empty);
}

}  // namespace

namespace {

TEST_F(HintOnStage, GhostDrawsEachStrokeOfATrackInTurn) {
    // Two strokes across the sky, the second starting while the first one's ribbon still lingers.
    engine::PointerTrack track;
    track.frames = 400;
    auto stroke = [&](int from, float y) {
        for (int k = 0; k <= 20; ++k) {
            const auto phase = k == 0 ? engine::PointerTrack::Phase::Down
                                      : (k == 20 ? engine::PointerTrack::Phase::Up : engine::PointerTrack::Phase::Held);
            track.events.push_back({from + k, phase, {150.0f + 20.0f * float(k), y}});
        }
    };
    stroke(10, 1100.0f);
    stroke(60, 1000.0f);
    std::string error;
    engine::Object* o = tw.world.spawn(*tw.library().templateNamed("hint_ghost", error), glm::vec3(0.0f),
                                       glm::quat(1, 0, 0, 0));
    ASSERT_NE(o, nullptr);
    auto* ghost = o->getComponent<game::HintGhostCode>();
    ghost->play(track, tw.world.time().frameCount);
    tw.frames(31);  // past the first lift
    const std::size_t first = ghost->points().size();
    EXPECT_GE(first, 15u);
    const float firstY = ghost->points().back().y;
    tw.frames(30);  // the second stroke is under way
    EXPECT_LT(ghost->points().size(), first) << "a fresh ribbon for the second stroke";
    EXPECT_LT(ghost->points().back().y, firstY);
    EXPECT_FALSE(ghost->done());
    tw.frames(20 + 80);
    EXPECT_TRUE(ghost->done());
}

}  // namespace
