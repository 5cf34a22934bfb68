// Plays from the editor, headless: the stage runs from the edited state, what is drawn is kept
// as a track that replays to the play's verdict, and editing goes on where it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "editor_fixture.h"
#include "tests/support/run_program.h"
#include "tools/editor/stage_check.h"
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
    auto s = open("stage7");
    const std::string before = s->text();
    const engine::PointerTrack shipped = readTrack(STROKEFALL_TEST_DIR "/stages/stage7-win.json");
    ASSERT_TRUE(s->startPlay({shipped.screenWidth, shipped.screenHeight}, nullptr, true));
    drawAlong(*s, shipped);
    s->endPlay();
    EXPECT_EQ(s->lastVerdict(), tools::Verdict::Won) << s->status();
    ASSERT_FALSE(s->lastTrack().empty()) << s->status();
    EXPECT_EQ(fs::path(s->lastTrack()).filename(), "stage7-win.json");
    const engine::PointerTrack kept = readTrack(s->lastTrack());
    EXPECT_EQ(kept.stage, 7);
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
    auto s = open("stage7");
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

namespace {

/// A copy of the shipped content to save into, so that the test never writes the repository's.
fs::path copyContent(const fs::path& to) {
    fs::copy(STROKEFALL_SOURCE_DIR "/content", to, fs::copy_options::recursive);
    return to;
}

TEST_F(SessionFixture, AStageMadeInTheEditorIsSavedPassesTheCheckAndPlaysInTheGameLikeAnyStage) {
    const fs::path content = copyContent(dir / "content");
    editor::EditorOptions o;
    o.scene = "bonus_made_here";
    o.contentDir = content.string();
    o.dataDir = (dir / "data").string();
    o.tracksDir = (dir / "tracks").string();
    auto s = std::make_unique<editor::EditorSession>(o, editor_testing::registry());
    std::string error;
    ASSERT_TRUE(s->open(error)) << error;
    // A character standing still on a block over the goal: cut the block and it drops in.
    editor::EditorModel& m = s->model();
    const int ground = m.place("ledge", {0.0f, -3.0f});
    ASSERT_TRUE(m.resize(ground, {-2.0f, -3.5f}, {2.0f, -2.5f}));
    m.place("goal", {0.0f, -2.4f});
    m.place("block", {0.0f, -1.5f});
    const int chara = m.place("chara", {0.0f, -1.0f});
    for (const auto& v : m.fields(chara)) {
        if (v.field->name == "PARAM_WALK") {
            ASSERT_TRUE(m.setField(chara, *v.field, 0));
        }
    }
    ASSERT_TRUE(s->save()) << s->status();
    EXPECT_TRUE(editor::contentFaults(o.scene, 0, s->text(), o.contentDir, editor_testing::registry()).empty());

    // Reopened, it reads back as it was written.
    const std::string saved = s->text();
    s.reset();
    s = std::make_unique<editor::EditorSession>(o, editor_testing::registry());
    ASSERT_TRUE(s->open(error)) << error;
    EXPECT_FALSE(s->newStage());
    EXPECT_EQ(s->text(), saved);
    EXPECT_FALSE(s->model().dirty());

    // Played from the editor with a stroke across the block, and recorded.
    engine::PointerTrack stroke;
    stroke.frames = 240;
    stroke.events.push_back({30, engine::PointerTrack::Phase::Down, {200.0f, 448.0f}});
    for (int i = 1; i <= 10; ++i) stroke.events.push_back({30 + i, engine::PointerTrack::Phase::Held, {200.0f + 32.0f * i, 448.0f}});
    stroke.events.push_back({41, engine::PointerTrack::Phase::Up, {520.0f, 448.0f}});
    ASSERT_TRUE(s->startPlay({720, 1280}, nullptr, true));
    drawAlong(*s, stroke);
    s->endPlay();
    ASSERT_EQ(s->lastVerdict(), tools::Verdict::Won) << s->status();
    ASSERT_EQ(fs::path(s->lastTrack()).filename(), "bonus_made_here-win.json") << s->status();
    EXPECT_EQ(readTrack(s->lastTrack()).scene, "bonus_made_here");

    // The game's own program plays the saved stage from the recorded track.
    auto r = testing_support::runGame("--content '" + content.string() + "' --replay '" + s->lastTrack() +
                                          "' --data-dir '" + (dir / "player").string() + "'",
                                      false);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("verdict: won\n"), std::string::npos) << r.out;
    r = testing_support::runGame("--content '" + content.string() + "' --check-content", true);
    EXPECT_EQ(r.out.find("bonus_made_here"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// Every shipped stage read into the editor and written back builds the same play: each of its
// tracks replays to its verdict against the written file.
TEST(EditorRoundTrip, EveryShippedStageWrittenBackKeepsItsTracksVerdicts) {
    editor_testing::EditorFixture f;
    tools::TrialRunner runner(STROKEFALL_SOURCE_DIR "/content");
    int tracks = 0;
    for (auto& e : fs::directory_iterator(STROKEFALL_TEST_DIR "/stages")) {
        const std::string file = e.path().filename().string();
        if (e.path().extension() != ".json") continue;
        const engine::PointerTrack track = readTrack(e.path().string());
        const std::string scene = tools::trackScene(track);
        std::string text;
        ASSERT_TRUE(engine::ContentLibrary::readFile(STROKEFALL_SOURCE_DIR "/content/scenes/" + scene + ".json", text));
        f.open(text);
        runner.serveScene(scene, f.text());
        const bool win = file.find("-win.json") != std::string::npos;
        EXPECT_EQ(runner.play(track).verdict, win ? tools::Verdict::Won : tools::Verdict::Lost) << file;
        runner.serveScene(scene, "");
        ++tracks;
    }
    EXPECT_GT(tracks, 0) << "no tracks found";
}

}  // namespace
