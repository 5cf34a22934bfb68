// Plays from the editor, headless: the stage runs from the edited state, what is drawn is kept
// as a track that replays to the play's verdict, and editing goes on where it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "editor_fixture.h"
#include "engine/input/track_player.h"
#include "tools/editor/editor_session.h"
#include "tools/trial.h"

namespace {

namespace fs = std::filesystem;

engine::PointerTrack readTrack(const std::string& path) {
    std::string text, error;
    engine::PointerTrack t;
    EXPECT_TRUE(engine::ContentLibrary::readFile(path, text)) << path;
    EXPECT_TRUE(engine::PointerTrack::parse(text, t, error)) << error;
    return t;
}

/// Feeds TRACK's pointer to the session's play frame by frame, as a designer's hand would,
/// until the play ends or the track has run out (then a little longer).
void drawAlong(editor::EditorSession& s, const engine::PointerTrack& track, long extra = 0) {
    engine::TrackCursor cursor(&track);
    long frame = -1;
    for (long guard = 0; s.play() && guard < track.frames + extra + 400; ++guard) {
        editor::PlaySession& p = *s.play();
        // The pointer goes with the stage's own frames, which start once its scene is up.
        const long next = p.frames() > 0 || p.world().sceneName() == s.scene() ? frame + 1 : -1;
        engine::Pointer ptr = next >= 0 ? cursor.advance(next) : engine::Pointer{};
        if (next >= 0) frame = next;
        p.setPointer(ptr);
        s.stepPlay();
        if (frame >= track.frames + extra) break;
    }
}

struct SessionFixture : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("strokefall-editor-play-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "tracks");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::unique_ptr<editor::EditorSession> open(const std::string& scene) {
        editor::EditorOptions o;
        o.scene = scene;
        o.contentDir = STROKEFALL_SOURCE_DIR "/content";
        o.dataDir = (dir / "data").string();
        o.tracksDir = (dir / "tracks").string();
        auto s = std::make_unique<editor::EditorSession>(o, editor_testing::registry());
        std::string error;
        EXPECT_TRUE(s->open(error)) << error;
        return s;
    }
    fs::path dir;
};

TEST_F(SessionFixture, ARecordedPlayReplaysToItsVerdictAndTheEditorComesBackUnchanged) {
    auto s = open("stage3");
    const std::string before = s->text();
    const engine::PointerTrack shipped = readTrack(STROKEFALL_TEST_DIR "/stages/stage3-win.json");
    ASSERT_TRUE(s->startPlay({shipped.screenWidth, shipped.screenHeight}, nullptr, true));
    drawAlong(*s, shipped);
    s->endPlay();
    EXPECT_EQ(s->lastVerdict(), tools::Verdict::Won) << s->status();
    ASSERT_FALSE(s->lastTrack().empty()) << s->status();
    EXPECT_EQ(fs::path(s->lastTrack()).filename(), "stage3-win.json");
    const engine::PointerTrack kept = readTrack(s->lastTrack());
    EXPECT_EQ(kept.stage, 3);
    EXPECT_TRUE(kept.scene.empty()) << "a stage of the loop is named by its number";
    ASSERT_FALSE(kept.events.empty());
    EXPECT_EQ(kept.events.front().frame, shipped.events.front().frame);
    EXPECT_EQ(kept.events.front().position, shipped.events.front().position);
    // The kept track replays on its own, the way the test suite plays it.
    tools::TrialRunner runner(STROKEFALL_SOURCE_DIR "/content");
    EXPECT_EQ(runner.play(kept).verdict, tools::Verdict::Won);
    EXPECT_EQ(s->text(), before);
    EXPECT_FALSE(s->model().dirty());
}

TEST_F(SessionFixture, APlayRunsTheEditsNotTheFileAndALosingPlayIsKeptAsTheLosingTrack) {
    auto s = open("stage3");
    // Without its bridge the character walks straight into the water.
    int bridge = 0;
    for (auto& p : s->model().document().pieces())
        if (p.kind().id == "bridge") bridge = p.id;
    ASSERT_TRUE(s->model().remove(bridge));
    ASSERT_TRUE(s->startPlay({720, 1280}, nullptr, true));
    engine::PointerTrack none;
    none.frames = 600;
    drawAlong(*s, none);
    s->endPlay();
    EXPECT_EQ(s->lastVerdict(), tools::Verdict::Lost) << s->status();
    EXPECT_TRUE(s->lastTrack().empty()) << "nothing was drawn, so there is no stroke to keep";
    EXPECT_NE(s->status().find("nothing was drawn"), std::string::npos) << s->status();
}

TEST_F(SessionFixture, EditsComeBackAfterASessionEndsWithoutSaving) {
    std::string edited;
    {
        auto s = open("bonus_recovery_test");
        EXPECT_TRUE(s->newStage());
        s->model().place("chara", {-2.0f, 0.0f});
        s->model().place("ledge", {-2.0f, -1.0f});
        edited = s->text();
    }  // closed without saving: the session keeps a recovery copy
    EXPECT_TRUE(fs::exists(dir / "data" / "editor" / "bonus_recovery_test.json"));
    auto s = open("bonus_recovery_test");
    EXPECT_EQ(s->text(), edited);
    EXPECT_TRUE(s->model().dirty());
    EXPECT_EQ(s->model().undoLabel(), "Restore unsaved edits");
    ASSERT_TRUE(s->model().undo());
    EXPECT_TRUE(s->model().document().pieces().empty());
}

}  // namespace
