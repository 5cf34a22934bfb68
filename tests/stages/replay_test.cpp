// Every recorded track under tests/stages is replayed against the real physics through the
// game's own program; NAME-win.json must end "won" and NAME-lose.json "lost".
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> tracks() {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(STROKEFALL_TEST_DIR "/stages"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    // Directory order is unspecified; sorting keeps the order of the tests the same on every
    // machine.
    std::sort(names.begin(), names.end());
    return names;
}

std::string expectedVerdict(const std::string& name) {
    // The size check keeps size() - 4 from wrapping below zero and asks for at least one character
    // before the suffix. "stage27-win" has 11 characters, so the comparison starts at 7. A name
    // with neither suffix gives an empty string.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "-win") == 0) return "won";
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "-lose") == 0) return "lost";
    return "";
}

class Replay : public ::testing::TestWithParam<std::string> {};

TEST_P(Replay, EndsWithTheRecordedVerdict) {
    const std::string name = GetParam();
    const std::string expected = expectedVerdict(name);
    // Stops on a badly named track before the program is started, with a message that states the
    // naming rule.
    ASSERT_FALSE(expected.empty()) << name << ": a track's name ends in -win or -lose";
    fs::path data = fs::temp_directory_path() / ("strokefall-replay-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(data);
    auto r = testing_support::runGame("--replay '" STROKEFALL_TEST_DIR "/stages/" + name + ".json' --data-dir '" +
                                          data.string() + "'",
                                      false);
    // The data folder goes before the checks, so a failed replay leaves nothing behind.
    fs::remove_all(data);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("verdict: " + expected + "\n"), std::string::npos) << name << ": " << r.out;
}

// The browser build (scripts/web.sh) replays under node with the same physics compiled to wasm.
TEST_P(Replay, EndsTheSameInTheWebBuild) {
    const std::string name = GetParam();
    const std::string program = STROKEFALL_WEB_BUILD "/strokefall.js";
    if (!fs::exists(program)) {
        // A missing build is a failure only where CI is exactly "true"; on other machines the test
        // is skipped. The null check comes first because a std::string cannot be built from a null
        // pointer.
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") FAIL() << "no web build at " << program;
        GTEST_SKIP() << "no web build (./scripts/web.sh build)";
    }
    // Under node the program sees the folder it starts in, so the track is named from there.
    auto r = testing_support::runCommand("cd '" STROKEFALL_TEST_DIR "/stages' && node '" + program + "' --replay '" +
                                             name + ".json'",
                                         false);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("verdict: " + expectedVerdict(name) + "\n"), std::string::npos) << name << ": " << r.out;
}

TEST(WebBuild, TheSearchToolsSayTheyAreDesktopOnly) {
    const std::string program = STROKEFALL_WEB_BUILD "/strokefall.js";
    if (!fs::exists(program)) {
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") FAIL() << "no web build at " << program;
        GTEST_SKIP() << "no web build (./scripts/web.sh build)";
    }
    // Each command must both exit with 2 and say why, so a crash or a silent exit does not pass as
    // a refusal.
    for (const char* args : {"--solve 1", "--assess 1", "--stage-table ."}) {
        auto r = testing_support::runCommand("cd '" STROKEFALL_TEST_DIR "/stages' && node '" + program + "' " + args);
        EXPECT_EQ(r.status, 2) << args << ": " << r.out;
        EXPECT_NE(r.out.find("desktop only"), std::string::npos) << args << ": " << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, Replay, ::testing::ValuesIn(tracks()), [](const auto& p) {
    std::string n = p.param;
    // GoogleTest accepts only letters, digits and underscores here, so "stage27-win" becomes
    // "stage27_win". Names must also stay unique: two tracks that differ only in punctuation would
    // clash.
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
