// The program as a new player meets it on the terminal: the help, where progress and the log
// are kept, bad settings named clearly, a broken scene stopping with an error, and a quiet
// terminal in window play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

using testing_support::runGame;

// Each test gets an empty folder, with the program's own data in a subfolder. Config files,
// content copies and pictures lie beside that subfolder, so they never mix with what the program
// writes.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs and neighbouring tests out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("strokefall-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // SetUp does not create the data subfolder, so a first launch has to make it itself.
    std::string dataArg() const { return "--data-dir '" + (dir / "data").string() + "'"; }
    // Writes the settings and returns the option that points to them. The file name is the same on
    // each call, so a second call replaces the first settings: run the program before calling it
    // again.
    std::string configArg(const std::string& json) const {
        const fs::path file = dir / "config.json";
        std::ofstream(file) << json;
        return "--config '" + file.string() + "'";
    }
    fs::path dir;
};

TEST_F(CommandLine, HelpSaysWhatEachOptionDoesAndItsLimits) {
    auto r = runGame("--help", false);
    ASSERT_EQ(r.status, 0);
    for (const char* option : {"--help, -h", "--data-dir DIR", "--config FILE", "--content DIR", "--size WxH", "--verbose",
                               "--headless", "--frames N", "--replay FILE", "--screenshot FILE", "--dump-store",
                               "--check-content", "--deeplink URL", "--solve N", "--assess N|all", "--out FILE",
                               "--seconds S", "--threads N"}) {
        // Two spaces in front and one behind tie the match to an option's own entry in the list,
        // not to a mention inside another description.
        const auto at = r.out.find(std::string("  ") + option + " ");
        // This has to stop the test, since substr below throws when it is given npos as its start.
        ASSERT_NE(at, std::string::npos) << option << " is not described:\n" << r.out;
        // Its description follows on the same line.
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        // The line starts with two spaces, so more than ten characters must follow the option,
        // padding included. For "--threads N", 11 characters long, the line needs at least 24.
        EXPECT_GT(line.size(), std::string(option).size() + 12) << line;
    }
    for (const char* limit : {"64 to 8192", "0 to 100000000", "progress.db", "strokefall.log", "Exit status"})
        EXPECT_NE(r.out.find(limit), std::string::npos) << limit;
}

TEST_F(CommandLine, BadOptionValuesAreNamedWithoutTheWholeHelp) {
    // The values cover an unknown name, a size below the limit, a negative number that must be
    // read as the value of --frames, a value left out at the end, and two options that exclude
    // each other.
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--fly", "unknown option --fly"},
        {"--size 10x10", "--size needs WIDTHxHEIGHT in pixels, each from 64 to 8192"},
        {"--frames -3", "--frames needs a whole number from 0 to 100000000"},
        {"--frames", "--frames needs a value"},
        {"--headless --screenshot x.png", "--screenshot needs a window"},
    };
    for (const Case& c : cases) {
        auto r = runGame(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ":\n" << r.out;
        EXPECT_NE(r.out.find("--help"), std::string::npos) << r.out;
        // The full help lists --check-content and no case here mentions it, so finding it would
        // mean the whole help had been printed.
        EXPECT_EQ(r.out.find("--check-content"), std::string::npos) << "the help is not repeated:\n" << r.out;
    }
}

TEST_F(CommandLine, FirstLinesSayWhereProgressAndTheLogAreKept) {
    auto r = runGame("--headless --frames 5 " + dataArg());
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream lines(r.out);
    std::string first, second;
    // The order is part of the check: progress first, then the log. If the program prints fewer
    // lines, the strings stay empty and the checks below fail.
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_NE(first.find("progress is saved in " + (dir / "data" / "progress.db").string()), std::string::npos)
        << r.out;
    EXPECT_NE(second.find("log is kept in " + (dir / "data" / "strokefall.log").string()), std::string::npos)
        << r.out;
}

TEST_F(CommandLine, BadSettingsAreNamedAndNeverStartAnEmptyGame) {
    // An unknown key only earns a warning and the game runs on with status 0, with a suggestion
    // when the key is close to a known one. A known key with a value that cannot be used, a null,
    // or a file that is not an object stops the program with status 2.
    struct Case {
        const char* config;
        int status;
        const char* message;
    } cases[] = {
        {R"({"privacy_polcy_url": "https://example.com/p"})", 0,
         R"("privacy_polcy_url" is not a known setting and is ignored (did you mean "privacy_policy_url"?))"},
        {R"({"sound_volume_boost": 3})", 0, R"("sound_volume_boost" is not a known setting and is ignored)"},
        {R"({"launch_scene": "stage99"})", 2, R"("launch_scene" names the scene "stage99", which the content does not have)"},
        {R"({"launch_scene": 3})", 2, R"("launch_scene" must be a scene name)"},
        {R"({"privacy_policy_url": "ftp://example.com/p"})", 2, R"("privacy_policy_url" must be an http or https address)"},
        {R"({"launch_scene": null})", 2, "$.launch_scene: a setting cannot be null"},
        {R"(["launch_scene"])", 2, "expected a JSON object of settings"},
    };
    for (const Case& c : cases) {
        // The cases share one data folder, but each writes its own settings just before its run.
        auto r = runGame("--headless --frames 3 " + dataArg() + " " + configArg(c.config));
        EXPECT_EQ(r.status, c.status) << c.config << ":\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.config << ":\n" << r.out;
        EXPECT_NE(r.out.find("config.json"), std::string::npos) << "the file is named:\n" << r.out;
    }
    // A config file asked for by name must exist; the program may not carry on with defaults in
    // its place.
    auto missing = runGame("--headless --frames 3 " + dataArg() + " --config '" + (dir / "none.json").string() + "'");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("none.json: cannot be read"), std::string::npos) << missing.out;
}

TEST_F(CommandLine, AStageSceneThatCannotBeLoadedStopsWithAnError) {
    // The shipped content with its first stage broken.
    const fs::path content = dir / "content";
    fs::copy(STROKEFALL_SOURCE_DIR "/content", content, fs::copy_options::recursive);
    // Writing over the copied scene leaves valid JSON that asks for a component class the game
    // does not have, so the failure comes from loading the scene, not from parsing it.
    std::ofstream(content / "scenes" / "stage1.json") << R"({"objects": [{"name": "x", "components": [{"class": "Nope"}]}]})";
    // The start-up comes before the stage, so the run needs enough frames to reach the broken
    // scene.
    auto r = runGame("--headless --frames 600 " + dataArg() + " --content '" + content.string() + "'");
    // The command line was fine and the failure came during play, hence 1 where bad options and
    // settings give 2.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("strokefall: scene load failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Nope"), std::string::npos) << r.out;
}

TEST_F(CommandLine, WindowPlayKeepsTheDiagnosticsInTheLogFile) {
    // Window play needs a real display, so without one the test is skipped, not failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
    auto quiet = runGame("--frames 20 --size 360x640 " + dataArg());
    ASSERT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_NE(quiet.out.find("progress is saved in"), std::string::npos) << quiet.out;
    // The same text is missing on the terminal and present in the log below, which shows that it
    // was redirected and not dropped.
    EXPECT_EQ(quiet.out.find("=== RESET DATA ==="), std::string::npos) << quiet.out;
    std::ifstream log(dir / "data" / "strokefall.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("=== RESET DATA ==="), std::string::npos);

    // This run finds the data of the quiet one, so the text to look for is now CONTINUE where a
    // fresh folder gave RESET.
    auto verbose = runGame("--frames 20 --size 360x640 --verbose " + dataArg());
    ASSERT_EQ(verbose.status, 0) << verbose.out;
    EXPECT_NE(verbose.out.find("=== CONTINUE DATA ==="), std::string::npos) << verbose.out;
}

TEST_F(CommandLine, AWindowWithoutADisplaySaysSoWhileAScreenshotIsStillDrawn) {
    // With no display SDL falls back to drawing off screen; this forces that driver.
    const std::string noDisplay = std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen '") +
                                  STROKEFALL_BINARY + "' " + dataArg() + " ";
    // Play and the editor are both tried, since each needs a window that someone can see.
    for (const char* args : {"--frames 20", "--edit stage3 --frames 20"}) {
        // The env settings must stand in front of the program's path, so the whole command is
        // built here instead of passing arguments to runGame.
        auto r = testing_support::runCommand(noDisplay + args);
        EXPECT_EQ(r.status, 1) << args << ":\n" << r.out;
        EXPECT_NE(r.out.find("no display to show the window on"), std::string::npos) << args << ":\n" << r.out;
    }
    const fs::path shot = dir / "shot.png";
    // The same driver is accepted once a screenshot is asked for, because the result is then a
    // file and nobody has to see the window.
    auto r = testing_support::runCommand(noDisplay + "--replay '" STROKEFALL_SOURCE_DIR "/tests/stages/stage2-win.json' --frames 30 --screenshot '" +
                                         shot.string() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    // file_size throws for a missing file, so that case counts as 0 and fails as a normal check
    // with the program's output. More than 1000 bytes rules out an empty or barely started
    // picture.
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u) << r.out;
}

}  // namespace
