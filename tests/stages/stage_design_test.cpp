// The rules every stage keeps, on the real game: left alone it neither wins nor is lost before a
// newcomer can act, and never stays undecided without a way to win; its winning stroke still wins
// drawn a little early, late or off; and what the solution needs stays on screen, clear of the
// overlay, while it plays out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/pointer_track.h"
#include "engine/scene/content_library.h"
#include "tools/stage_measure.h"
#include "tools/trial.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = STROKEFALL_SOURCE_DIR "/content";
const fs::path kTracks = STROKEFALL_TEST_DIR "/stages";

std::vector<int> stages() {
    std::vector<int> out;
    for (auto& e : fs::directory_iterator(kContent / "scenes")) {
        const std::string n = e.path().stem().string();
        if (n.rfind("stage", 0) == 0 && n.size() > 5 && n.find_first_not_of("0123456789", 5) == std::string::npos)
            out.push_back(std::stoi(n.substr(5)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool readTrack(const fs::path& file, engine::PointerTrack& out, std::string& error) {
    std::string text;
    if (!engine::ContentLibrary::readFile(file.string(), text)) {
        error = file.string() + " cannot be read";
        return false;
    }
    return engine::PointerTrack::parse(text, out, error);
}

std::string track(int stage, const char* kind) { return "stage" + std::to_string(stage) + "-" + kind + ".json"; }

class StageDesign : public ::testing::TestWithParam<int> {
protected:
    tools::TrialRunner runner{kContent.string()};
};

TEST_P(StageDesign, LeftAloneItIsNeitherWonNorLostTooSoonNorStuck) {
    const int stage = GetParam();
    const tools::IdleEnd end = tools::playIdle(runner, stage, 3600);
    EXPECT_NE(end.verdict, tools::Verdict::Won) << "stage " << stage << " is won by waiting, at " << end.seconds() << " s";
    if (end.verdict == tools::Verdict::Lost) {
        EXPECT_GE(end.seconds(), tools::leastSecondsBeforeAnIdleLoss(stage))
            << "stage " << stage << " is lost by doing nothing after " << end.seconds() << " s";
    }
    if (end.verdict != tools::Verdict::Undecided) return;
    // Left alone it waits for good: a player who waited must still be able to win.
    engine::PointerTrack late;
    std::string error;
    ASSERT_TRUE(readTrack(kTracks / track(stage, "late-win"), late, error))
        << "stage " << stage << " waits for good when left alone, so it needs a winning stroke drawn after half a "
        << "minute of waiting (" << error << ")";
    ASSERT_FALSE(late.events.empty());
    EXPECT_GE(late.events.front().frame, 1800) << track(stage, "late-win") << " starts before half a minute";
}

TEST_P(StageDesign, WinningStrokeStillWinsDrawnALittleOff) {
    const int stage = GetParam();
    engine::PointerTrack win;
    std::string error;
    ASSERT_TRUE(readTrack(kTracks / track(stage, "win"), win, error)) << error;
    const auto variants = tools::smallErrors(win);
    const auto names = tools::smallErrorNames();
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const tools::IdleEnd end = tools::playToVerdict(runner, variants[i]);
        EXPECT_EQ(end.verdict, tools::Verdict::Won)
            << track(stage, "win") << " drawn " << names[i] << ": " << tools::verdictText(end.verdict);
    }
}

TEST_P(StageDesign, WhatTheSolutionNeedsStaysInSight) {
    const int stage = GetParam();
    engine::PointerTrack win;
    std::string error;
    ASSERT_TRUE(readTrack(kTracks / track(stage, "win"), win, error)) << error;
    for (const std::string& f : tools::screenFaults(runner, win)) ADD_FAILURE() << track(stage, "win") << ": " << f;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageDesign, ::testing::ValuesIn(stages()),
                         [](const auto& p) { return "stage" + std::to_string(p.param); });

}  // namespace
