// The stage loop closes: winning the last stage and letting the auto-advance run saves the first
// stage as current and the last one as cleared.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

TEST(WholeLoop, WinningTheLastStageAndWaitingLeadsBackToTheFirst) {
    const fs::path dir = fs::temp_directory_path() / ("strokefall-loop-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    // The recorded win of stage 27, played on until long after the auto-advance would have come.
    std::ifstream in(STROKEFALL_TEST_DIR "/stages/stage27-win.json");
    nlohmann::json track = nlohmann::json::parse(in);
    ASSERT_EQ(track["stage"], 27);
    track["frames"] = 1200;
    const fs::path file = dir / "track.json";
    std::ofstream(file) << track.dump();

    const std::string data = "--data-dir '" + (dir / "data").string() + "'";
    auto played = testing_support::runGame("--replay '" + file.string() + "' " + data, false);
    EXPECT_EQ(played.status, 0);
    EXPECT_NE(played.out.find("verdict: won\n"), std::string::npos) << played.out;

    auto dump = testing_support::runGame(data + " --dump-store", false);
    EXPECT_NE(dump.out.find("data_current_stage\tint\t1\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("data_stage_status[27]\tint\t2\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("data_stage_status[1]\tint\t0\n"), std::string::npos) << "stage 1 not yet entered";
    fs::remove_all(dir);
}
