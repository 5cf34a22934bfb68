// Every stage ships a hint stroke under content/hints, made by the solver, and every hint still
// wins its stage when replayed through the game's own program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/shipped_stages.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = STROKEFALL_SOURCE_DIR "/content";


// Starts with a semicolon because it is appended to a failure message that is already a full
// clause.
std::string regenerate(int stage) {
    return "; regenerate it with: scripts/make-hints.sh " + std::to_string(stage);
}

class Hint : public ::testing::TestWithParam<int> {};

TEST_P(Hint, WinsItsStage) {
    const int stage = GetParam();
    const fs::path hint = kContent / "hints" / ("stage" + std::to_string(stage) + ".json");
    ASSERT_TRUE(fs::exists(hint)) << "stage " << stage << " has no hint" << regenerate(stage);
    // The process id and the stage number keep tests running at the same time out of each other's
    // saved data.
    fs::path data = fs::temp_directory_path() / ("strokefall-hint-" + std::to_string(::getpid()) + "-" + std::to_string(stage));
    // A folder left by an earlier process with the same id would hand its saved progress to this
    // run.
    fs::remove_all(data);
    auto r = testing_support::runGame("--replay '" + hint.string() + "' --data-dir '" + data.string() + "'", false);
    fs::remove_all(data);
    EXPECT_EQ(r.status, 0) << r.out;
    // The newline is part of the match, so the verdict has to be exactly "won" and end its line.
    EXPECT_NE(r.out.find("verdict: won\n"), std::string::npos)
        << "the hint of stage " << stage << " no longer wins (" << r.out << ")" << regenerate(stage);
}

// Names each case after its stage number instead of its position in the list, so a failure points
// straight at the stage.
INSTANTIATE_TEST_SUITE_P(Stages, Hint, ::testing::ValuesIn(testing_support::shippedStages()),
                         [](const auto& p) { return "stage" + std::to_string(p.param); });

}  // namespace
