// The game's program as a player or a script runs it: fresh and later launches, the store dump,
// and refusing a bad track.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

using Result = testing_support::ProgramResult;

// The tests in this file start the program through this shorthand, so each one reads as a plain
// command line followed by checks on exit status and output.
Result run(const std::string& args) { return testing_support::runGame(args); }

// Gives each test an empty folder of its own for the program's data. A test that launches the
// program twice with dataArg() therefore sees the progress of its own first launch and of no other
// test.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test name
        // keeps tests within one process apart.
        dir = fs::temp_directory_path() / ("strokefall-app-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run that had the same process id would turn a first launch
        // into a continued one.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The quotes keep a path with spaces together as one argument.
    std::string dataArg() const { return "--data-dir '" + dir.string() + "'"; }
    fs::path dir;
};

TEST_F(AppTest, FirstAndSecondLaunchHeadless) {
    Result first = run("--headless --frames 60 " + dataArg());
    ASSERT_EQ(first.status, 0) << first.out;
    auto reset = first.out.find("=== RESET DATA ===");
    auto save = first.out.find("=== SAVE DATA ===");
    ASSERT_NE(reset, std::string::npos) << first.out;
    ASSERT_NE(save, std::string::npos);
    // Both texts can be present in the wrong order, so their offsets are compared: fresh data has
    // to be reset before it is saved.
    EXPECT_LT(reset, save);

    // The launch above has ended by now, so the dump shows what reached the disk, not what was
    // held in memory.
    Result dump = run(dataArg() + " --dump-store");
    ASSERT_EQ(dump.status, 0) << dump.out;
    std::istringstream lines(dump.out);
    std::string line, previous;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // Whole lines are compared byte by byte, and the strict order also rejects a repeated
        // line. The tab after the key sorts below printable characters, so a key comes before any
        // longer key that begins with it. The empty start value lets the first line through.
        EXPECT_LT(previous, line);  // sorted by key
        previous = line;
    }
    // The count is exact, so a change that stores one more or one fewer key on a first launch has
    // to change this number too.
    EXPECT_EQ(count, 260);
    // The closing newline pins the whole value: a stored 10 would not pass for 1.
    EXPECT_NE(dump.out.find("check\tint\t1\n"), std::string::npos);
    EXPECT_NE(dump.out.find("data_active_count\tint\t1\n"), std::string::npos);
    EXPECT_NE(dump.out.find("data_dl_version\tstring\t" STROKEFALL_VERSION "\n"), std::string::npos);
    EXPECT_NE(dump.out.find("data_stage_status[255]\tint\t0\n"), std::string::npos);

    Result second = run("--headless --frames 60 " + dataArg());
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_NE(second.out.find("=== CONTINUE DATA ==="), std::string::npos);
    Result dump2 = run(dataArg() + " --dump-store");
    // The count goes from 1 to 2 although the program ran three times up to the second launch's
    // end, so a dump does not count as a launch.
    EXPECT_NE(dump2.out.find("data_active_count\tint\t2\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "strokefall.log"));
}

TEST_F(AppTest, AFreshStartRunsTheAdServiceAndTheConsentSceneIntoTheStage) {
    Result first = run("--headless --frames 600 " + dataArg());
    ASSERT_EQ(first.status, 0) << first.out;
    // Each search starts where the last text was found, so the list must appear in this order,
    // with other output allowed in between. A line that is printed only before its predecessor
    // counts as missing.
    std::size_t at = 0;
    for (const char* line : {"###:Max:SdkInitializedEvent", "###:Max:initThisSDK", "###:Max:InitializeBannerAds",
                             "###:Max:InitializeInterstitialAds", "###:Max:InitializeRewardedAds",
                             "###:Max:InitializeMRecAds", "########## [start] current_stage:1",
                             "level_start=level_index:1,dl_version:" STROKEFALL_VERSION}) {
        // The added newline makes the text end its line, so current_stage:10 would not match
        // current_stage:1. Something may still stand in front of it on the line.
        const std::size_t found = first.out.find(std::string(line) + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << " after offset " << at << " in\n" << first.out;
        at = found;
    }
    // These two are looked for in the whole output, because their place among the lines above is
    // not fixed here.
    for (const char* line : {"###:GA init...", "###:Tenjin Connect in Start()"})
        EXPECT_NE(first.out.find(line), std::string::npos) << line;
    for (const char* record : {"ad_mediation", "game_analytics", "social", "attribution"})
        EXPECT_TRUE(fs::exists(dir / "services" / (std::string(record) + ".json"))) << record;

    // The next start resumes the stage it left; the stage was entered before, so no new event.
    Result second = run("--headless --frames 600 " + dataArg());
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_NE(second.out.find("=== CONTINUE DATA ==="), std::string::npos);
    EXPECT_NE(second.out.find("########## [start] current_stage:1"), std::string::npos) << second.out;
    // The search leaves out the stage number, so an event for any stage fails the test.
    EXPECT_EQ(second.out.find("level_start="), std::string::npos);
}

TEST_F(AppTest, MalformedTracksAreRefused) {
    // The first is cut-off JSON and the second gives a stage and a screen but no frame count. The
    // fifth steps back from frame 5 to frame 4, which a recording in time order cannot do.
    const char* tracks[] = {
        "{",
        R"({"stage": 2, "screen": [720, 1280]})",
        R"({"stage": 40, "frames": 10})",
        R"({"frames": 10, "pointer": [{"frame": 3, "held": [1, 2]}]})",
        R"({"frames": 10, "pointer": [{"frame": 5, "down": [1, 2]}, {"frame": 4, "up": [1, 2]}]})",
        R"({"frames": 10, "extra": 1})",
    };
    for (const char* t : tracks) {
        fs::path file = dir / "track.json";
        // The temporary stream is closed at the end of this statement, so the track is fully on
        // disk before the program opens it. Each round overwrites the last track.
        std::ofstream(file) << t;
        Result r = run("--replay '" + file.string() + "' " + dataArg());
        EXPECT_NE(r.status, 0) << t;
        EXPECT_NE(r.out.find("track"), std::string::npos) << r.out;
        // A refused track must not be played at all, so no result of any kind may be printed.
        EXPECT_EQ(r.out.find("verdict:"), std::string::npos) << r.out;
    }
}

TEST_F(AppTest, FramesCutAReplayShortDownToNoneAtAll) {
    const std::string track = "--replay '" STROKEFALL_TEST_DIR "/stages/stage5-win.json' " + dataArg();
    // The full replay comes first to show that the track does win; the undecided results below
    // then come from the cut alone.
    EXPECT_NE(run(track).out.find("verdict: won"), std::string::npos);
    // Zero is a real limit here, not a way of saying no limit: if it were taken as unset, the
    // replay would run on and win.
    for (const char* frames : {"0", "60"}) {
        Result r = run(track + " --frames " + frames);
        // Stopping before a verdict is a normal end, not an error.
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("verdict: undecided"), std::string::npos) << frames << ":\n" << r.out;
    }
}

TEST_F(AppTest, EveryShippedSceneAndTemplateLoads) {
    Result r = run("--check-content " + dataArg());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("content: all files load"), std::string::npos) << r.out;
}

TEST_F(AppTest, UnknownOptionIsRefused) {
    Result r = run("--fly");
    // Status 2 stands for a command line that is refused, while faults found in the content end
    // with 1, as the next test shows.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("unknown option --fly"), std::string::npos);
}

TEST_F(AppTest, ContentCheckNamesAStageWithoutLooksOrWithAnotherStagesRule) {
    const fs::path content = dir / "content";
    // The faults are put into a copy, so the source tree that other tests read stays as it is.
    fs::copy(STROKEFALL_SOURCE_DIR "/content", content, fs::copy_options::recursive);
    // Replaces the first match of a text in a file. The ASSERT leaves only this lambda, which is
    // why it returns nothing; after a failed match the file is left untouched and the test goes
    // on.
    auto edit = [](const fs::path& file, const std::string& from, const std::string& to) {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << " holds no " << from;
        text.replace(at, from.size(), to);
        std::ofstream(file, std::ios::trunc) << text;
    };
    // The object is renamed in the shared base, yet the fault is expected under
    // scenes/stage1.json, the scene that ends up without it.
    edit(content / "bases/stage.json", "\"name\": \"Looks\"", "\"name\": \"Looking\"");
    edit(content / "scenes/stage3.json", "\"class\": \"Stage3Code\"", "\"class\": \"Stage4Code\"");
    Result r = run("--check-content --content '" + content.string() + "' " + dataArg());
    // Both faults must show up in one run, so the check may not stop at the first one it meets.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("content: faults found"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("scenes/stage1.json: Looks: missing"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("scenes/stage3.json: Stage3Code: Stage4Code in the scene of stage 3"), std::string::npos)
        << r.out;
}

}  // namespace
