#pragma once
// Finds a winning stroke for a stage from scratch, with the real game running headless on every
// core: the survey tells which pieces there are and where they are on every frame, strokes are
// planned to cut chosen sets of them at chosen moments, and each plan is played out in full.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/pointer_track.h"
#include "tools/stage_survey.h"
#include "tools/stroke_plan.h"

namespace tools {

class TrialPool;

/// A planned play: one stroke, or two one after the other, and what they are meant to cut.
struct Plan {
    PieceSet cut = 0;
    std::vector<Stroke> strokes;
    float speed = 0.0f;  ///< of the first stroke, world units per frame
    int shape = 0;       ///< of the first stroke, among the shapes for its set (0: the simplest)
    /// The frame the last stroke lifts on.
    long release() const { return strokes.empty() ? 0 : strokes.back().release(); }
};

/// A stroke that won, with how well it stood up to being drawn a little off.
struct Win {
    Plan plan;
    engine::PointerTrack track;
    int checksPassed = 0;  ///< of the nearby variants (earlier, later, shifted), how many won too
    int checks = 0;
    long order = 0;  ///< its place in the search's order
    bool robust() const { return checks > 0 && checksPassed == checks; }
};

struct SolveProgress {
    long plays = 0;
    long planned = 0;
    double seconds = 0.0;
    int phase = 0;
    int phases = 0;
    int wins = 0;
};

struct SolveOptions {
    int stage = 0;
    /// The scene to play when it is not the numbered stage's own (a bonus stage, an edit).
    std::string scene;
    std::string contentDir;
    double seconds = 60.0;
    /// Worker threads; 0 takes every core.
    int threads = 0;
    /// Keep searching after the first robust win until this many robust wins are found (the
    /// assessor wants a choice); 1 stops at the first.
    int wantWins = 1;
    /// The runners to play on (their threads); null makes a pool of `threads` for this search.
    TrialPool* pool = nullptr;
    /// Called about twice a second from the thread that called `solveStage`.
    std::function<void(const SolveProgress&)> progress;
    /// When set and true, the search stops as soon as the plays under way end.
    const std::atomic<bool>* cancel = nullptr;
};

struct SolveResult {
    bool solved = false;
    std::string error;  ///< the stage could not be surveyed
    Win best;           ///< the most robust win found
    std::vector<Win> wins;
    StageSurvey survey;
    SolveProgress totals;
    /// Plans up to and with the first win in the search's order (the same on any machine), and the
    /// seconds until a thread found it (-1: none).
    long firstWinPlays = -1;
    double firstWinSeconds = -1.0;
};

/// Searches stage OPTIONS.stage for a winning stroke until one stands up to small errors of time
/// and place (or enough of them, see `wantWins`) or the time runs out; a fragile win found on the
/// way is still returned as solved when nothing better turns up.
SolveResult solveStage(const SolveOptions& options);

/// The nearby variants a win is checked against: the same stroke drawn a few frames earlier or
/// later, or a few pixels off in each direction.
std::vector<engine::PointerTrack> nearbyVariants(const engine::PointerTrack& track);

/// The track of PLAN: the stroke and enough frames after the release for the stage to decide.
engine::PointerTrack trackOf(const StageSurvey& survey, const Plan& plan);

}  // namespace tools
