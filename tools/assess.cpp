/*
 * Measures how forgiving a stage is and turns the measurements into a suggested stage order. For
 * one stage, the solver searches for wins, random strokes drawn from its survey give a win rate,
 * and some of the wins are replayed shifted in time and place to see how much slack they have.
 * `ease` folds these measures into one number, `suggestedOrder` sorts by it around the fixed
 * stages, and the report prints both. Replays go through the caller's TrialPool in batches.
 */
#include "tools/assess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include <glm/glm.hpp>

#include "tools/trial.h"

namespace tools {

namespace {

// How far a win is moved when its tolerance is measured.
constexpr int kMostFrames = 90;
// In pixels, as is kMostPlace. The step must divide kMostPlace evenly: 80 / 4 gives the 20 rings
// that `measureTolerance` tries.
constexpr int kPlaceStep = 4;
constexpr int kMostPlace = 80;
// Random strokes: straight, 1 to 4 units long, at 5 to 30 pixels a frame, lifted anywhere in the
// stage's useful time.
constexpr float kShortest = 1.0f, kLongest = 4.0f;
// World units per frame; they match the 5 to 30 pixels above at 125 pixels to the unit.
constexpr float kSlowest = 0.04f, kFastest = 0.24f;
constexpr long kFirstDown = 20;
constexpr long kSettleFrames = 600;

/// Random straight strokes that cut at least one piece (by the survey's geometry) and keep off
/// the buttons; the same stage gives the same strokes.
std::vector<engine::PointerTrack> randomStrokes(const StageSurvey& survey, int count) {
    // Seeded by the stage number alone. Adding, dropping or reordering a draw below changes the
    // strokes that follow, and with them the measured win rates.
    std::mt19937 rng(static_cast<unsigned>(survey.stage) * 7919u + 17u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<engine::PointerTrack> out;
    const long last = survey.lastUsefulFrame();
    // Gives up after 200 tries per wanted stroke, so a stage where few strokes qualify may return
    // fewer than COUNT.
    for (int tries = 0; static_cast<int>(out.size()) < count && tries < count * 200; ++tries) {
        const glm::vec2 a(survey.view.min.x + unit(rng) * (survey.view.max.x - survey.view.min.x),
                          survey.view.min.y + unit(rng) * (survey.view.max.y - survey.view.min.y));
        const float angle = unit(rng) * 6.2831853f;
        const float length = kShortest + unit(rng) * (kLongest - kShortest);
        const float speed = kSlowest + unit(rng) * (kFastest - kSlowest);
        Stroke s;
        // The sampling step is the speed, so each point is one frame: 2 units at 0.1 a frame take
        // about 20 frames.
        s.points = samplePath({a, a + length * glm::vec2(std::cos(angle), std::sin(angle))}, speed);
        const long frames = static_cast<long>(s.points.size()) - 1;
        // Skips a stroke too long for the useful time, which also keeps the range drawn from on
        // the next line positive.
        if (last - frames <= kFirstDown) continue;
        s.down = kFirstDown + static_cast<long>(unit(rng) * float(last - frames - kFirstDown));
        // Pieces that are only a maybe do not count as cut here.
        if (forecastMarks(survey, s, 0.0f).sure == 0 || !drawable(survey, s, 0.0f)) continue;
        out.push_back(toTrack(survey, s, s.release() + kSettleFrames));
    }
    return out;
}

/// How far WIN may be moved in time (earlier, later) and place (every direction) and still win.
void measureTolerance(TrialPool& pool, const Win& win, int& earlier, int& later, int& place) {
    std::vector<engine::PointerTrack> tracks;
    for (int d = 1; d <= kMostFrames; ++d) {
        // A shift past frame 0 drops the events that fall before it, so the stroke is then
        // shortened as well as moved.
        tracks.push_back(shifted(win.track, -d, 0, 0));
        tracks.push_back(shifted(win.track, d, 0, 0));
    }
    const int directions = 8;
    // Eight directions, 45 degrees apart, on each ring; these tracks follow the 180 shifted in
    // time.
    for (int r = kPlaceStep; r <= kMostPlace; r += kPlaceStep)
        for (int k = 0; k < directions; ++k) {
            const float a = 6.2831853f * float(k) / float(directions);
            tracks.push_back(shifted(win.track, 0, float(r) * std::cos(a), float(r) * std::sin(a)));
        }
    const std::vector<Verdict> v = pool.judgeAll(tracks);
    // The verdicts alternate, earlier then later: a shift of d frames sits at 2(d - 1) and 2(d -
    // 1) + 1. Counting stops at the first loss, so wins at 1 and 2, a loss at 3 and a win at 4
    // give 2.
    earlier = later = 0;
    while (earlier < kMostFrames && v[static_cast<std::size_t>(2 * earlier)] == Verdict::Won) ++earlier;
    while (later < kMostFrames && v[static_cast<std::size_t>(2 * later + 1)] == Verdict::Won) ++later;
    place = 0;
    const std::size_t base = 2 * kMostFrames;
    // A ring counts only if all eight directions win. With 4, 8 and 12 px won and one loss at 16,
    // place is 12, whatever the wider rings gave.
    for (int step = 0; step < kMostPlace / kPlaceStep; ++step) {
        bool all = true;
        for (int k = 0; k < directions; ++k)
            all = all && v[base + static_cast<std::size_t>(step * directions + k)] == Verdict::Won;
        if (!all) break;
        place = (step + 1) * kPlaceStep;
    }
}

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

}  // namespace

// The sum of three parts from 0 to 1; the -1 puts an unsolved stage below every solved one. Ten
// wins in 1000 give a rate part of (-2 + 3) / 2.70, about 0.37. The floor of 1e-3 also keeps log10
// away from zero.
double StageAssessment::ease() const {
    if (!solved) return -1.0;
    // A win rate of 1 in 1000 or less counts nothing, 1 in 2 counts fully (log scale); 60 frames
    // of leeway either way and 40 pixels each way count fully.
    const double rate = clamp01((std::log10(std::max(winRate(), 1e-3)) + 3.0) / (3.0 + std::log10(0.5)));
    // Each side is capped by itself, so much leeway on one cannot make up for little on the other:
    // 90 earlier and 10 later give 70 / 120.
    const double time = clamp01(double(std::min(earlier, 60) + std::min(later, 60)) / 120.0);
    const double room = clamp01(double(place) / 40.0);
    return rate + time + room;
}

StageAssessment assessStage(int stage, const AssessOptions& options, TrialPool& pool,
                            const std::function<void(const SolveProgress&)>& progress) {
    StageAssessment a;
    a.stage = stage;
    SolveOptions so;
    so.stage = stage;
    so.scene = options.scene;
    so.cancel = options.cancel;
    so.contentDir = options.contentDir;
    so.seconds = options.seconds;
    so.pool = &pool;
    so.wantWins = 4;  // a few, to keep the most forgiving
    so.progress = progress;
    SolveResult r = solveStage(so);
    if (!r.error.empty()) {
        a.error = r.error;
        return a;
    }
    // A search that was cancelled may have found nothing yet, so it is reported as an error and
    // not as an unsolved stage.
    if (options.cancel && options.cancel->load()) {
        a.error = "cut short";
        return a;
    }
    a.solvePlays = r.firstWinPlays;
    a.solveSeconds = r.firstWinSeconds;

    // Played before the check for a solution, because the report shows the random win rate of
    // unsolved stages too.
    const std::vector<engine::PointerTrack> random = randomStrokes(r.survey, options.randomStrokes);
    for (Verdict v : pool.judgeAll(random)) {
        ++a.randomPlays;
        a.randomWins += v == Verdict::Won;
    }

    if (!r.solved) return a;
    a.solved = true;
    // The most forgiving of the robust wins (all of them when none is robust), first found first.
    std::vector<const Win*> candidates;
    // The candidates point into r.wins, which must not change while they are in use.
    for (const Win& w : r.wins)
        if (w.robust()) candidates.push_back(&w);
    if (candidates.empty())
        for (const Win& w : r.wins) candidates.push_back(&w);
    // Each candidate costs 340 replays (180 in time, 160 in place), so at most 2040 are spent
    // here.
    if (candidates.size() > 6) candidates.resize(6);
    // Below any possible score, so a win with no leeway at all still becomes the best one.
    double bestScore = -1.0;
    for (const Win* w : candidates) {
        int e = 0, l = 0, p = 0;
        measureTolerance(pool, *w, e, l, p);
        // Weighted as in `ease`, but place is not capped: 80 px adds 2.0 here, so room beyond 40
        // px still tells two wins apart.
        const double score = double(std::min(e, 60) + std::min(l, 60)) / 120.0 + double(p) / 40.0;
        if (score > bestScore) {
            bestScore = score;
            a.best = *w;
            a.earlier = e;
            a.later = l;
            a.place = p;
        }
    }
    return a;
}

// Element i of the result is the stage to put in the place now held by stages[i]. Fixed stages
// stay at their own index, and the others fill the remaining ones.
std::vector<int> suggestedOrder(const std::vector<StageAssessment>& stages, const std::vector<int>& fixed) {
    std::vector<int> order(stages.size(), 0);
    std::vector<const StageAssessment*> moving;
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const int n = stages[i].stage;
        // Places are the stages' own numbers among those assessed.
        if (std::find(fixed.begin(), fixed.end(), n) != fixed.end()) order[i] = n;
        else {
            moving.push_back(&stages[i]);
            free.push_back(i);
        }
    }
    // Stable, so stages of equal ease keep the order they came in.
    std::stable_sort(moving.begin(), moving.end(),
                     [](const StageAssessment* x, const StageAssessment* y) { return x->ease() > y->ease(); });
    // `free` is in ascending order and as long as `moving`, so the easiest stage gets the earliest
    // open place.
    for (std::size_t k = 0; k < free.size(); ++k) order[free[k]] = moving[k]->stage;
    return order;
}

std::string assessmentReport(const std::vector<StageAssessment>& stages, const std::vector<int>& fixed) {
    std::vector<int> order = suggestedOrder(stages, fixed);
    std::string out;
    char buf[512];
    out += "| stage | random strokes won | best stroke: earlier / later (frames) | best stroke: off in every "
           "direction (px) | best stroke cuts, lifted on frame | search's first win (plans) | ease (0-3) | suggested place |\n";
    out += "|---:|---:|---:|---:|---|---:|---:|---:|\n";
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const StageAssessment& a = stages[i];
        int place = 0;
        // Looks the order up backwards: if stage 6 stands at index 2 and stages[2] is stage 3, the
        // suggested place of stage 6 is 3.
        for (std::size_t k = 0; k < order.size(); ++k)
            if (order[k] == a.stage) place = stages[k].stage;
        const bool kept = std::find(fixed.begin(), fixed.end(), a.stage) != fixed.end();
        // Tested first, since a stage that failed has no measurements to print. Each row form must
        // fill the same eight columns as the header.
        if (!a.error.empty()) {
            std::snprintf(buf, sizeof buf, "| %d | - | - | - | %s | - | - | - |\n", a.stage, a.error.c_str());
        } else if (!a.solved) {
            std::snprintf(buf, sizeof buf, "| %d | %d of %d (%.1f %%) | - | - | unsolved | - | - | %d%s |\n", a.stage,
                          a.randomWins, a.randomPlays, 100.0 * a.winRate(), place, kept ? " (kept)" : "");
        } else {
            int pieces = 0;
            // Each round clears the lowest set bit, so the rounds count the pieces: binary 1011
            // takes three.
            for (PieceSet s = a.best.plan.cut; s; s &= s - 1) ++pieces;
            std::snprintf(buf, sizeof buf,
                          "| %d | %d of %d (%.1f %%) | %d / %d | %d | %s%d piece%s, %ld | %ld | %.2f | %d%s |\n",
                          a.stage, a.randomWins, a.randomPlays, 100.0 * a.winRate(), a.earlier, a.later, a.place,
                          a.best.plan.strokes.size() > 1 ? "two strokes, " : "", pieces, pieces == 1 ? "" : "s",
                          a.best.plan.release(), a.solvePlays, a.ease(),
                          place, kept ? " (kept)" : "");
        }
        out += buf;
    }
    out += "\nSuggested order, easy to hard:";
    for (std::size_t k = 0; k < order.size(); ++k) out += (k ? ", " : " ") + std::to_string(order[k]);
    out += "\n";
    return out;
}

}  // namespace tools
