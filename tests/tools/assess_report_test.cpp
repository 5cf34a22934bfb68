// The difficulty report's ramp: stages with their own rules keep their places, the rest are
// ordered by ease, and a stage nobody solved comes last.
#include <gtest/gtest.h>

#include "tools/assess.h"

namespace {

tools::StageAssessment stage(int n, int wins, int earlier, int later, int place, bool solved = true) {
    tools::StageAssessment a;
    a.stage = n;
    a.randomPlays = 1000;
    a.randomWins = wins;
    a.solved = solved;
    a.earlier = earlier;
    a.later = later;
    a.place = place;
    return a;
}

TEST(AssessReport, EaseGrowsWithEachMeasure) {
    const auto base = stage(2, 10, 10, 10, 10);
    EXPECT_GT(stage(2, 100, 10, 10, 10).ease(), base.ease());
    EXPECT_GT(stage(2, 10, 30, 10, 10).ease(), base.ease());
    EXPECT_GT(stage(2, 10, 10, 10, 30).ease(), base.ease());
    EXPECT_NEAR(stage(2, 500, 60, 60, 40).ease(), 3.0, 1e-9);
    EXPECT_NEAR(stage(2, 0, 0, 0, 0).ease(), 0.0, 1e-9);
    EXPECT_LT(stage(2, 900, 90, 90, 80, false).ease(), 0.0);
}

TEST(AssessReport, RampKeepsTheFixedStagesAndSortsTheRestByEase) {
    const std::vector<tools::StageAssessment> stages = {
        stage(1, 10, 5, 5, 4),       // hard, but keeps its place
        stage(2, 400, 60, 60, 40),   // easiest
        stage(3, 50, 20, 20, 20),
        stage(4, 900, 90, 90, 80, false),  // unsolved: last of the movable ones
        stage(5, 200, 40, 40, 30),
        stage(6, 400, 60, 60, 40),   // as easy as 2: keeps the order they came in
    };
    const auto order = tools::suggestedOrder(stages, {1, 4});
    EXPECT_EQ(order, (std::vector<int>{1, 2, 6, 4, 5, 3}));
    const auto unsolvedLast = tools::suggestedOrder(stages, {1});
    EXPECT_EQ(unsolvedLast, (std::vector<int>{1, 2, 6, 5, 3, 4}));

    const std::string report = tools::assessmentReport(stages, {1, 4});
    EXPECT_NE(report.find("| 1 | 10 of 1000 (1.0 %) | 5 / 5 | 4 |"), std::string::npos) << report;
    EXPECT_NE(report.find("| 4 | 900 of 1000 (90.0 %) | - | - | unsolved |"), std::string::npos) << report;
    EXPECT_NE(report.find("Suggested order, easy to hard: 1, 2, 6, 4, 5, 3"), std::string::npos) << report;
}

}  // namespace
