// The stage solver finds, from scratch, a stroke that wins two easy stages, and what it writes
// replays to a win. A stage with nothing to cut is reported, not searched.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("strokefall-solve-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    return p;
}

class Solve : public ::testing::TestWithParam<int> {};

TEST_P(Solve, FindsAStrokeThatReplaysToAWin) {
    const int stage = GetParam();
    const fs::path out = scratch("stage" + std::to_string(stage) + ".json");
    // The solver stops as soon as it wins, so the cap only bounds a failure: well above what two
    // cores need even in the sanitizer build (stage 6 takes about 17 s there alone, twice that
    // beside another test), and still short of hanging.
    auto r = testing_support::runGame("--solve " + std::to_string(stage) + " --seconds 120 --threads 2 --out '" +
                                          out.string() + "'",
                                      false);
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_NE(r.out.find("solved: " + out.string() + "\n"), std::string::npos) << r.out;
    const fs::path data = scratch("data" + std::to_string(stage));
    auto replay = testing_support::runGame("--replay '" + out.string() + "' --data-dir '" + data.string() + "'", false);
    EXPECT_NE(replay.out.find("verdict: won\n"), std::string::npos) << replay.out;
    fs::remove_all(out);
    fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(EasyStages, Solve, ::testing::Values(2, 6),
                         [](const auto& p) { return "stage" + std::to_string(p.param); });

TEST(SolveCommand, RefusesAStageOutOfRange) {
    auto r = testing_support::runGame("--solve 28");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--solve needs a stage number from 1 to 27"), std::string::npos) << r.out;
}

}  // namespace
