#pragma once
// A stage's difficulty from many plays of it: how often a random stroke through its pieces wins,
// and how far the best stroke found may be drawn off in time and place and still win.
#include <atomic>
#include <string>
#include <vector>

#include "tools/solver.h"

namespace tools {

struct AssessOptions {
    std::string contentDir;
    /// The scene to play when it is not the numbered stage's own (a bonus stage, an edit).
    std::string scene;
    /// When set and true, the assessment ends early (and says it was cut short).
    const std::atomic<bool>* cancel = nullptr;
    /// Time for the search of each stage's strokes.
    double seconds = 20.0;
    /// Random strokes played on each stage.
    int randomStrokes = 600;
    int threads = 0;
};

struct StageAssessment {
    int stage = 0;
    std::string error;  ///< the stage could not be played
    int randomPlays = 0;
    int randomWins = 0;
    bool solved = false;
    /// Plays and seconds the search needed for its first win.
    long solvePlays = 0;
    double solveSeconds = 0.0;
    /// The most forgiving win found: how many frames earlier and later it may be drawn, and how
    /// many pixels off in every direction, and still win.
    Win best;
    int earlier = 0;
    int later = 0;
    int place = 0;

    double winRate() const { return randomPlays ? double(randomWins) / randomPlays : 0.0; }
    /// Higher is easier: the three measures, each scaled to 0..1, summed.
    double ease() const;
};

/// Plays stage STAGE as the report needs it. PROGRESS, when set, hears how the search goes.
StageAssessment assessStage(int stage, const AssessOptions& options, TrialPool& pool,
                            const std::function<void(const SolveProgress&)>& progress = {});

/// Where each stage would go in a ramp from easy to hard: the stages whose numbers are in FIXED
/// keep their places, the others fill the remaining places by ease, easiest first. Returns the
/// stage numbers in their suggested order.
std::vector<int> suggestedOrder(const std::vector<StageAssessment>& stages, const std::vector<int>& fixed);

/// The report as Markdown: the table, one row per stage, and the suggested order.
std::string assessmentReport(const std::vector<StageAssessment>& stages, const std::vector<int>& fixed);

}  // namespace tools
