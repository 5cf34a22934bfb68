// What the content library builds follows the files: a scene served from memory in place of its
// file (an edit not yet saved), and a template changed on disk while the game runs, read again at
// the next scene load.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "engine/input/pointer_track.h"
#include "tests/support/test_world.h"

namespace {

namespace fs = std::filesystem;

// A content folder that lives as long as the object. Only one may exist at a time in a process: a
// second would get the same path and wipe the first.
struct TempContent {
    TempContent() {
        // The process id keeps test programs that run side by side out of each other's folders.
        dir = fs::temp_directory_path() / ("strokefall-reload-" + std::to_string(::getpid()));
        // A run that was cut short may have left files under the same id.
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "templates");
    }
    ~TempContent() { fs::remove_all(dir); }
    void write(const std::string& path, const std::string& text) {
        // The stream is a temporary, so the file is closed at the end of this statement and its
        // time is read after the write is complete.
        std::ofstream(dir / path) << text;
        // A new stamp even on a file system with coarse times.
        const auto t = fs::last_write_time(dir / path);
        // The shift grows with each write: the first adds 1 s, the second 2 s. Two writes within
        // one tick of the clock therefore still end up with different times.
        fs::last_write_time(dir / path, t + std::chrono::seconds(++writes));
    }
    fs::path dir;
    int writes = 0;
};

// The object's name is the only thing that varies, so looking it up tells which version of a
// template was built.
std::string piece(const std::string& name) {
    return R"({"object": {"name": ")" + name + R"("}})";
}

TEST(ContentReload, AServedSceneTakesThePlaceOfItsFileUntilDropped) {
    // Declared before the world, so it is destroyed after it: the library is gone before its
    // folder is removed.
    TempContent c;
    c.write("scenes/s.json", R"({"objects": [{"name": "from_file"}]})");
    testing_support::TestWorld tw(c.dir.string());
    tw.library().setSceneText("s", R"({"objects": [{"name": "from_memory"}]})");
    // This scene has no file at all, so the library can know it only through the served text.
    tw.library().setSceneText("only_here", R"({"objects": [{"name": "x"}]})");
    EXPECT_TRUE(tw.library().has("only_here"));
    ASSERT_TRUE(tw.world.loadSceneNow("s"));
    EXPECT_NE(tw.find("from_memory"), nullptr);
    tw.library().setSceneText("s", "");
    ASSERT_TRUE(tw.world.loadSceneNow("s"));
    EXPECT_NE(tw.find("from_file"), nullptr);
    tw.library().setSceneText("only_here", "");
    // With the text dropped, nothing stands behind this name any more.
    EXPECT_FALSE(tw.library().has("only_here"));
}

TEST(ContentReload, AChangedTemplateShowsAtTheNextSceneLoadWhenAsked) {
    // Both settings are run, so the test also shows that without reloading the first copy stays in
    // use even though its file has changed.
    for (bool reload : {false, true}) {
        TempContent c;
        c.write("templates/t.json", piece("first"));
        c.write("scenes/s.json", R"({"objects": [{"template": "t"}]})");
        testing_support::TestWorld tw(c.dir.string());
        tw.library().setReloadChangedFiles(reload);
        ASSERT_TRUE(tw.world.loadSceneNow("s"));
        ASSERT_NE(tw.find("first"), nullptr);
        c.write("templates/t.json", piece("second"));
        tw.frames(1);
        ASSERT_TRUE(tw.world.loadSceneNow("s"));
        // With reload set, "second" has to be found and "first" not; without it, the other way
        // round.
        EXPECT_EQ(tw.find("second") != nullptr, reload);
        EXPECT_EQ(tw.find("first") != nullptr, !reload);
        // An edit that breaks the template is reported, not half-built.
        if (!reload) continue;
        // The text stops after the colon, like a file caught halfway through being saved.
        c.write("templates/t.json", "{\"object\": ");
        tw.frames(1);
        tw.world.loadSceneNow("s");
        // The scene file is sound, so the message has to name the template that broke it.
        EXPECT_NE(tw.world.sceneLoadError().find("templates/t.json"), std::string::npos) << tw.world.sceneLoadError();
    }
}

// A template another names is read again too: the copy of the outer one shows the inner one's edit.
TEST(ContentReload, AChangedTemplateShowsThroughTheTemplatesThatNameIt) {
    TempContent c;
    c.write("templates/inner.json", piece("first"));
    c.write("templates/outer.json", R"({"object": {"name": "outer", "children": [{"template": "inner"}]}})");
    c.write("scenes/s.json", R"({"objects": [{"template": "outer"}]})");
    testing_support::TestWorld tw(c.dir.string());
    tw.library().setReloadChangedFiles(true);
    ASSERT_TRUE(tw.world.loadSceneNow("s"));
    ASSERT_NE(tw.find("first"), nullptr);
    // Only the inner file changes. The outer one keeps its time, so a check of that file alone
    // would go on using the old copy.
    c.write("templates/inner.json", piece("second"));
    tw.frames(1);
    ASSERT_TRUE(tw.world.loadSceneNow("s"));
    EXPECT_NE(tw.find("second"), nullptr);
    EXPECT_EQ(tw.find("first"), nullptr);
}

TEST(PointerTrackScene, ATrackNamesItsSceneWhenItIsNotANumberedStage) {
    engine::PointerTrack t, back;
    std::string error;
    t.scene = "bonus1";
    t.frames = 10;
    t.events.push_back({2, engine::PointerTrack::Phase::Down, {10.0f, 20.0f}});
    t.events.push_back({3, engine::PointerTrack::Phase::Up, {11.0f, 21.0f}});
    // The track is written out and read back, so the two directions are checked against each
    // other.
    ASSERT_TRUE(engine::PointerTrack::parse(t.format(), back, error)) << error;
    EXPECT_EQ(back.scene, "bonus1");
    // A track that names its scene carries no stage number, and that reads back as 0.
    EXPECT_EQ(back.stage, 0);
    // The bad values are a name that climbs out of its folder, one with no characters and one that
    // is a number. The message has to name the field for all three.
    for (const char* bad : {R"({"scene": "../stage1", "frames": 5})", R"({"scene": "", "frames": 5})",
                            R"({"scene": 3, "frames": 5})"}) {
        EXPECT_FALSE(engine::PointerTrack::parse(bad, back, error)) << bad;
        EXPECT_NE(error.find("\"scene\""), std::string::npos) << error;
    }
}

/// Each object's name, pose and component classes, depth first: what a build made.
std::string describe(const engine::Object& o) {
    const engine::Transform& t = o.transform();
    std::string out = o.name() + "@" + std::to_string(t.localPosition().x) + "," + std::to_string(t.localPosition().y);
    for (const auto& c : o.components()) out += " +" + c->className();
    out += " {";
    // Children are written in their order, so two builds with the same objects in another order do
    // not compare equal.
    for (const auto& child : o.children()) out += describe(*child) + ";";
    return out + "}";
}

std::string describe(const engine::World& w) {
    std::string out;
    // Each root gets its own line, and the order of the roots counts too.
    for (const auto& r : w.roots()) out += describe(*r) + "\n";
    return out;
}

TEST(ContentPreparedAhead, BuildsWhatABuildWithoutItBuildsAndFollowsTheFile) {
    TempContent c;
    c.write("templates/inner.json", R"({"object": {"name": "inner", "position": [1, 2, 0]}})");
    c.write("templates/outer.json",
            R"({"object": {"name": "outer", "children": [{"template": "inner"}, {"name": "leaf"}]}})");
    c.write("scenes/s.json", R"({"objects": [{"template": "outer", "position": [3, 4, 0]}, {"name": "plain"}]})");
    // This world loads the scene without preparation and gives the result that the other has to
    // match.
    testing_support::TestWorld plain(c.dir.string());
    ASSERT_TRUE(plain.world.loadSceneNow("s"));
    testing_support::TestWorld ahead(c.dir.string());
    ahead.library().setPrepareAhead(true);
    ahead.world.prepareSceneAhead("s");
    // Waiting here makes sure that the load below meets a finished preparation instead of racing
    // the worker.
    ahead.library().finishPreparingAhead();
    ASSERT_TRUE(ahead.world.loadSceneNow("s"));
    EXPECT_EQ(describe(ahead.world), describe(plain.world));
    // Prepared ahead, then changed on disk: the load builds the file as it is now.
    ahead.world.prepareSceneAhead("s");
    // The wait must come before the edit. Otherwise the worker might read the new file, and the
    // test would pass without ever having held a stale copy.
    ahead.library().finishPreparingAhead();
    c.write("scenes/s.json", R"({"objects": [{"name": "edited"}]})");
    ASSERT_TRUE(ahead.world.loadSceneNow("s"));
    EXPECT_NE(ahead.find("edited"), nullptr);
    EXPECT_EQ(ahead.find("plain"), nullptr);
}

TEST(ContentPreparedAhead, AFaultIsReportedByTheLoadAsWithoutIt) {
    TempContent c;
    c.write("scenes/bad.json", R"({"objects": [{"name": "x", "position": [1, "two", 0]}]})");
    testing_support::TestWorld plain(c.dir.string());
    EXPECT_FALSE(plain.world.loadSceneNow("bad"));
    testing_support::TestWorld ahead(c.dir.string());
    ahead.library().setPrepareAhead(true);
    // Besides the faulty scene, a missing one and a name that leaves the folder are asked for;
    // preparing them must do no harm, as faults wait for the load.
    for (const char* name : {"bad", "missing", "../escape"}) ahead.world.prepareSceneAhead(name);
    ahead.library().finishPreparingAhead();
    EXPECT_FALSE(ahead.world.loadSceneNow("bad"));
    // The whole text has to be equal, so preparing ahead cannot change what a content author
    // reads.
    EXPECT_EQ(ahead.world.sceneLoadError(), plain.world.sceneLoadError());
    EXPECT_NE(ahead.world.sceneLoadError().find("scenes/bad.json"), std::string::npos);
}

TEST(ContentPreparedAhead, ShippedStagesBuildWhileOthersArePreparedAndItQuitsMidway) {
    // The world is destroyed at the end of the test without a call to finish preparing, so the
    // library has to stop its own work.
    testing_support::TestWorld tw;
    tw.library().setPrepareAhead(true);
    // Stages are built in steps of two. Stage 3 is asked for while stage 1 is built, so it may
    // still be in preparation when its own turn comes.
    for (int n = 1; n <= 27; n += 2) {
        // The next stages are prepared while this one is built.
        tw.world.prepareSceneAhead("stage" + std::to_string(n + 1));
        tw.world.prepareSceneAhead("stage" + std::to_string(n + 2));
        // Declared inside the loop, so a stage's objects are freed before the next stage is built.
        std::vector<std::unique_ptr<engine::Object>> roots;
        std::string error;
        ASSERT_TRUE(tw.library().build(tw.world, "stage" + std::to_string(n), roots, error)) << error;
        EXPECT_FALSE(roots.empty());
    }
    // Still preparing when the library goes: it stops after the scene in hand.
    for (int n = 1; n <= 27; ++n) tw.world.prepareSceneAhead("stage" + std::to_string(n));
}

}  // namespace
