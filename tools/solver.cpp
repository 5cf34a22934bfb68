#include "tools/solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <glm/glm.hpp>

#include "tools/trial.h"

namespace tools {

namespace {

using Clock = std::chrono::steady_clock;

// How far past a piece's edge a stroke runs on, beyond the tip's own reach (world units), where
// the screen leaves room.
constexpr float kRunOn = 0.3f;
// Geometry closer than this to deciding whether a piece is marked is left to chance: such a
// stroke is not planned.
constexpr float kForecastMargin = 0.08f;
// Strokes keep this far (pixels) from the screen's edges and the buttons.
constexpr float kScreenMargin = 14.0f;
// The earliest frame a stroke may start: the stage has settled and a player has looked.
constexpr long kFirstDown = 20;
// Strokes that start this late give a player (or one following a hint) a moment to look first;
// earlier ones are tried after them.
constexpr long kComfortableDown = 60;
// A second stroke starts at least this many frames after the first lifts, and lifts within
// kSecondWithin frames of it.
constexpr long kSecondGap = 12;
constexpr long kSecondWithin = 480;
// Frames after the release for the stage to decide (a win still waits out its overlay).
constexpr long kSettleFrames = 600;
// How long the stage is surveyed untouched.
constexpr long kSurveyFrames = 1500;
// A finger's speeds, in world units per frame (about 15 pixels a frame on a phone-sized screen is
// a steady, easily followed stroke).
constexpr float kSpeed = 0.12f;
constexpr float kFast = 0.2f;
constexpr float kSlow = 0.08f;
// The errors a win must stand: frames earlier or later, pixels off.
constexpr int kTimeError = 3;
constexpr float kPlaceError = 10.0f;

int countBits(PieceSet s) {
    int n = 0;
    for (; s; s &= s - 1) ++n;
    return n;
}

std::vector<int> members(PieceSet s) {
    std::vector<int> out;
    for (int i = 0; i < 32; ++i)
        if (s & (PieceSet(1) << i)) out.push_back(i);
    return out;
}

/// Distance from C along the unit direction D to the edge of B (C inside B).
float exitDistance(const Box2& b, glm::vec2 c, glm::vec2 d) {
    float t = 1e9f;
    if (std::abs(d.x) > 1e-6f) t = std::min(t, ((d.x > 0 ? b.max.x : b.min.x) - c.x) / d.x);
    if (std::abs(d.y) > 1e-6f) t = std::min(t, ((d.y > 0 ? b.max.y : b.min.y) - c.y) / d.y);
    return std::max(t, 0.0f);
}

glm::vec2 direction(float degrees) {
    const float a = glm::radians(degrees);
    return glm::vec2(std::cos(a), std::sin(a));
}

glm::vec2 unitOr(glm::vec2 v, glm::vec2 fallback) { return glm::length(v) > 1e-6f ? glm::normalize(v) : fallback; }

/// The shapes a stroke through the boxes BOXES (one per piece of the set) may take, simplest
/// first. A path runs through the pieces: for one piece a straight swipe in one of eight
/// directions, through its middle and then off it; for several a straight line through the two
/// farthest apart, or a path through every middle, either way. Each path is drawn three ways:
/// running on past the pieces at both ends (as far as SAFE, the drawable part of the screen,
/// allows), pressed on the first piece itself, and pressed on the first and lifted in the last,
/// for pieces with others close around them.
std::vector<std::vector<glm::vec2>> shapesThrough(const std::vector<Box2>& boxes, float reach, const Box2& safe) {
    std::vector<std::vector<glm::vec2>> out;
    if (boxes.empty()) return out;
    const float run = reach + kRunOn;
    struct Path {
        std::vector<glm::vec2> points;  // through the pieces, first piece's middle to last's
        const Box2* first;
        const Box2* last;
    };
    std::vector<Path> main, more;
    if (boxes.size() == 1) {
        const Box2& b = boxes.front();
        // Down, across, up and back, then the diagonals; through the middle, then off it.
        static constexpr float kAngles[] = {270, 0, 90, 180, 315, 225, 45, 135};
        for (float offset : {0.0f, 0.45f, -0.45f})
            for (float deg : kAngles) {
                const glm::vec2 d = direction(deg), n(-d.y, d.x);
                const float across = std::abs(n.x) * b.half().x + std::abs(n.y) * b.half().y;
                const glm::vec2 c = b.center() + n * (offset * across);
                (offset == 0.0f ? main : more).push_back({{c - d * 0.01f, c + d * 0.01f}, &b, &b});
            }
    } else {
        // Order the pieces along the line through the two farthest apart.
        std::size_t ia = 0, ib = 1;
        float far = -1.0f;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const float dd = glm::length(boxes[i].center() - boxes[j].center());
                if (dd > far) far = dd, ia = i, ib = j;
            }
        const glm::vec2 u = unitOr(boxes[ib].center() - boxes[ia].center(), glm::vec2(1, 0)), n(-u.y, u.x);
        std::vector<std::size_t> order(boxes.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return glm::dot(boxes[x].center(), u) < glm::dot(boxes[y].center(), u);
        });
        for (int way = 0; way < 2; ++way) {
            std::vector<std::size_t> o = order;
            if (way) std::reverse(o.begin(), o.end());
            const Box2* first = &boxes[o.front()];
            const Box2* last = &boxes[o.back()];
            main.push_back({{first->center(), last->center()}, first, last});
            if (o.size() > 2) {
                std::vector<glm::vec2> middles;
                for (std::size_t k : o) middles.push_back(boxes[k].center());
                main.push_back({middles, first, last});
            }
            // Off-centre straight lines, for sets that a middle line cannot thread alone.
            for (float side : {0.3f, -0.3f})
                more.push_back({{first->center() + n * side, last->center() + n * side}, first, last});
        }
    }
    auto draw = [&](const Path& p, int trim) {
        const glm::vec2 a = p.points.front(), b = p.points.back();
        const glm::vec2 d0 = unitOr(p.points[1] - a, glm::vec2(0, -1));
        const glm::vec2 d1 = unitOr(b - p.points[p.points.size() - 2], glm::vec2(0, -1));
        const float in = trim >= 1 ? 0.5f * exitDistance(*p.first, a, -d0)
                                   : std::min(exitDistance(*p.first, a, -d0) + run, exitDistance(safe, a, -d0));
        const float out1 = trim >= 2 ? 0.5f * exitDistance(*p.last, b, d1)
                                     : std::min(exitDistance(*p.last, b, d1) + run, exitDistance(safe, b, d1));
        std::vector<glm::vec2> w;
        w.push_back(a - d0 * in);
        for (std::size_t k = 0; k < p.points.size(); ++k)
            if ((k > 0 || trim == 0) && (k + 1 < p.points.size() || trim < 2)) w.push_back(p.points[k]);
        w.push_back(b + d1 * out1);
        out.push_back(std::move(w));
    };
    for (int trim = 0; trim < 3; ++trim)
        for (const Path& p : main) draw(p, trim);
    for (int trim = 0; trim < 3; ++trim)
        for (const Path& p : more) draw(p, trim);
    return out;
}

/// Plans a stroke of shape SHAPE through exactly the pieces of SET that lifts on frame RELEASE,
/// starting no earlier than EARLIEST; pieces in GONE are broken by then. Moving pieces are aimed
/// at where they are when the finger gets there.
bool planStroke(const StageSurvey& survey, PieceSet set, int shape, long release, float speed, PieceSet gone,
                long earliest, Stroke& out) {
    const std::vector<int> ids = members(set);
    std::vector<Box2> boxes;
    bool moving = false;
    for (int i : ids) {
        boxes.push_back(survey.pieces[static_cast<std::size_t>(i)].at(release - 10));
        moving = moving || survey.pieces[static_cast<std::size_t>(i)].moves;
    }
    const float inset = kScreenMargin / survey.pixelsPerUnit + 0.02f;
    const Box2 safe{survey.view.min + inset, survey.view.max - inset};
    Stroke stroke;
    for (int pass = 0; pass < (moving ? 3 : 1); ++pass) {
        const auto shapes = shapesThrough(boxes, survey.markRadius, safe);
        if (shape >= static_cast<int>(shapes.size())) return false;
        stroke.points = samplePath(shapes[static_cast<std::size_t>(shape)], speed);
        stroke.down = release - static_cast<long>(stroke.points.size()) + 1;
        if (stroke.down < earliest || stroke.points.size() < 3) return false;
        if (!moving) break;
        for (std::size_t j = 0; j < ids.size(); ++j) {
            const Piece& p = survey.pieces[static_cast<std::size_t>(ids[j])];
            float best = 1e9f;
            for (std::size_t k = 0; k + 1 < stroke.points.size(); ++k) {
                const Box2& b = p.at(stroke.down + static_cast<long>(k));
                const float d = b.signedDistance(stroke.points[k]);
                if (d < best) best = d, boxes[j] = b;
            }
        }
    }
    const MarkForecast f = forecastMarks(survey, stroke, kForecastMargin, gone);
    if (f.sure != set || f.maybe != 0) return false;
    if (!drawable(survey, stroke, kScreenMargin)) return false;
    out = std::move(stroke);
    return true;
}

/// The sets of pieces, smallest first.
std::vector<PieceSet> setsUpTo(int pieces, int largest, PieceSet without = 0) {
    std::vector<PieceSet> out;
    const int n = std::min(pieces, 16);
    for (PieceSet s = 1; s < (PieceSet(1) << n); ++s)
        if (countBits(s) <= largest && (s & without) == 0) out.push_back(s);
    std::stable_sort(out.begin(), out.end(), [](PieceSet a, PieceSet b) { return countBits(a) < countBits(b); });
    return out;
}

/// One phase of the search. A phase of single strokes tries every set of pieces up to a size,
/// lifted on a grid of frames, in a number of shapes and speeds; a phase of two strokes adds a
/// second stroke to first strokes already played that left the stage undecided long enough.
struct PhaseScope {
    int largestSet;
    long step;  ///< release frames this far apart
    int shapes;
    std::vector<float> speeds;
    bool second = false;
};

const std::vector<PhaseScope>& phaseScopes() {
    static const std::vector<PhaseScope> scopes = {
        {32, 15, 3, {kSpeed}},
        {32, 5, 8, {kSpeed}},
        {2, 10, 2, {kSpeed}, true},
        {32, 2, 24, {kSpeed, kFast}},
        {3, 4, 6, {kSpeed}, true},
        {32, 1, 48, {kSpeed, kFast, kSlow}},
    };
    return scopes;
}

/// What a single stroke came to, for the phases of two strokes.
struct FirstStroke {
    Plan plan;
    long undecidedUntil = 0;  ///< the last frame on which the stage was still undecided
};

/// Plans of single-stroke phase P that no earlier phase tried.
std::vector<Plan> singlePhase(const StageSurvey& survey, std::size_t p) {
    std::vector<Plan> out;
    const auto& scopes = phaseScopes();
    const PhaseScope& scope = scopes[p];
    const long last = survey.lastUsefulFrame();
    auto triedBefore = [&](int largest, long release, int shape, float speed) {
        for (std::size_t q = 0; q < p; ++q) {
            const PhaseScope& e = scopes[q];
            if (!e.second && largest <= e.largestSet && release % e.step == 0 && shape < e.shapes &&
                std::find(e.speeds.begin(), e.speeds.end(), speed) != e.speeds.end())
                return true;
        }
        return false;
    };
    for (PieceSet set : setsUpTo(static_cast<int>(survey.pieces.size()), scope.largestSet)) {
        const int size = countBits(set);
        for (long release = kFirstDown + scope.step; release <= last; release += scope.step)
            for (float speed : scope.speeds)
                for (int shape = 0; shape < scope.shapes; ++shape) {
                    if (triedBefore(size, release, shape, speed)) continue;
                    Plan plan;
                    plan.strokes.emplace_back();
                    if (!planStroke(survey, set, shape, release, speed, 0, kFirstDown, plan.strokes.back())) continue;
                    plan.cut = set;
                    plan.speed = speed;
                    plan.shape = shape;
                    out.push_back(std::move(plan));
                }
    }
    std::stable_sort(out.begin(), out.end(), [](const Plan& a, const Plan& b) {
        return (a.strokes.front().down >= kComfortableDown) > (b.strokes.front().down >= kComfortableDown);
    });
    return out;
}

/// Plans of two-stroke phase P: a second stroke after each of FIRSTS, while its stage was still
/// undecided.
std::vector<Plan> secondPhase(const StageSurvey& survey, std::size_t p, const std::vector<FirstStroke>& firsts) {
    std::vector<Plan> out;
    const PhaseScope& scope = phaseScopes()[p];
    // Phases of two strokes before this one tried these seconds already.
    const PhaseScope* before = nullptr;
    for (std::size_t q = 0; q < p; ++q)
        if (phaseScopes()[q].second) before = &phaseScopes()[q];
    for (const FirstStroke& f : firsts) {
        const Stroke& one = f.plan.strokes.front();
        const long from = one.release() + kSecondGap;
        const long until = std::min({f.undecidedUntil, one.release() + kSecondWithin, survey.frames - 1});
        for (PieceSet set : setsUpTo(static_cast<int>(survey.pieces.size()), scope.largestSet, f.plan.cut))
            for (long release = from + scope.step; release <= until; release += scope.step)
                for (int shape = 0; shape < scope.shapes; ++shape) {
                    if (before && countBits(set) <= before->largestSet && (release - from) % before->step == 0 &&
                        shape < before->shapes)
                        continue;
                    Stroke two;
                    if (!planStroke(survey, set, shape, release, kSpeed, f.plan.cut, from, two)) continue;
                    Plan plan = f.plan;
                    plan.strokes.push_back(std::move(two));
                    plan.cut |= set;
                    out.push_back(std::move(plan));
                }
    }
    return out;
}

}  // namespace

engine::PointerTrack trackOf(const StageSurvey& survey, const Plan& plan) {
    return toTrack(survey, plan.strokes, plan.release() + kSettleFrames);
}

std::vector<engine::PointerTrack> nearbyVariants(const engine::PointerTrack& track) {
    return {shifted(track, -kTimeError, 0, 0),         shifted(track, kTimeError, 0, 0),
            shifted(track, 0, kPlaceError, 0),         shifted(track, 0, -kPlaceError, 0),
            shifted(track, 0, 0, kPlaceError),         shifted(track, 0, 0, -kPlaceError)};
}

SolveResult solveStage(const SolveOptions& options) {
    SolveResult result;
    const auto started = Clock::now();
    std::unique_ptr<TrialPool> ownPool;
    if (!options.pool) ownPool = std::make_unique<TrialPool>(options.contentDir, options.threads);
    TrialPool& pool = options.pool ? *options.pool : *ownPool;
    const int threads = pool.size();

    if (!surveyStage(pool.runner(0), options.stage, kSurveyFrames, result.survey, result.error, 720, 1280,
                     options.scene))
        return result;
    const StageSurvey& survey = result.survey;
    if (survey.pieces.empty()) {
        result.error = (options.scene.empty() ? "stage " + std::to_string(options.stage) : options.scene) +
                       " has no piece a stroke can mark";
        return result;
    }
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };

    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    std::mutex lock;
    std::atomic<long> plays{0};
    std::atomic<long> planned{0};
    // Once any win is in hand, a robust one is looked for a little longer, not the whole budget.
    double deadline = options.seconds;
    int robustWins = 0;
    bool stop = false;
    SolveProgress progress;
    progress.phases = static_cast<int>(phaseScopes().size());
    double lastReport = -1.0;
    auto report = [&](bool force) {
        const double now = elapsed();
        if (!options.progress || (!force && now - lastReport < 0.5)) return;
        lastReport = now;
        progress.plays = plays.load();
        progress.planned = planned.load();
        progress.seconds = now;
        {
            std::lock_guard<std::mutex> g(lock);
            progress.wins = static_cast<int>(result.wins.size());
        }
        options.progress(progress);
    };
    // First strokes that left the stage undecided for a while, one per set and release.
    std::vector<FirstStroke> firsts;
    std::set<std::pair<PieceSet, long>> firstKeys;
    std::vector<long> phaseSizes;

    for (std::size_t phase = 0; phase < phaseScopes().size() && !stop && elapsed() < deadline && !cancelled(); ++phase) {
        progress.phase = static_cast<int>(phase) + 1;
        const bool second = phaseScopes()[phase].second;
        const std::vector<Plan> plans = second ? secondPhase(survey, phase, firsts) : singlePhase(survey, phase);
        planned += static_cast<long>(plans.size());
        phaseSizes.push_back(static_cast<long>(plans.size()));
        std::vector<long> undecidedUntil(plans.size(), -1);
        std::atomic<std::size_t> next{0};
        // Plans past the one that settled the search are not started, and those before it are
        // finished, so that the answer is the first robust win in the search's order whatever the
        // threads' timing.
        std::atomic<std::size_t> cutoff{plans.size()};
        std::vector<std::size_t> robustHere;
        std::atomic<int> running{threads};
        auto work = [&](TrialRunner& runner) {
            for (;;) {
                const std::size_t i = next++;
                double limit;
                {
                    std::lock_guard<std::mutex> g(lock);
                    limit = deadline;
                }
                if (i >= cutoff || elapsed() >= limit || cancelled()) break;
                const Plan& plan = plans[i];
                const engine::PointerTrack track = trackOf(survey, plan);
                const TrackOutcome outcome = runner.judge(track);
                ++plays;
                if (outcome.verdict != Verdict::Won) {
                    // A loss stops the play on its frame; undecided, it ran the whole track.
                    undecidedUntil[i] = outcome.frames - (outcome.verdict == Verdict::Lost ? 2 : 1);
                    continue;
                }
                Win win;
                win.plan = plan;
                win.track = track;
                win.order = static_cast<long>(phase) * 100000000L + static_cast<long>(i);
                for (const auto& v : nearbyVariants(track)) {
                    ++win.checks;
                    if (runner.judge(v).verdict == Verdict::Won) ++win.checksPassed;
                    ++plays;
                }
                std::lock_guard<std::mutex> g(lock);
                if (result.wins.empty()) {
                    result.firstWinSeconds = elapsed();
                    deadline = std::min(deadline, elapsed() + std::max(5.0, 0.25 * options.seconds));
                }
                result.wins.push_back(win);
                if (!win.robust()) continue;
                robustHere.push_back(i);
                std::sort(robustHere.begin(), robustHere.end());
                const std::size_t want = static_cast<std::size_t>(std::max(1, options.wantWins - robustWins));
                if (robustHere.size() >= want) cutoff = std::min<std::size_t>(cutoff, robustHere[want - 1] + 1);
            }
            --running;
        };
        std::vector<std::thread> workers;
        for (int w = 0; w < threads; ++w) workers.emplace_back(work, std::ref(pool.runner(w)));
        while (running > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            report(false);
        }
        for (auto& t : workers) t.join();
        robustWins += static_cast<int>(std::count_if(robustHere.begin(), robustHere.end(),
                                                     [&](std::size_t i) { return i < cutoff; }));
        // Wins past the cutoff were found only because a thread had started them already.
        const long phaseStart = static_cast<long>(phase) * 100000000L;
        result.wins.erase(std::remove_if(result.wins.begin(), result.wins.end(),
                                         [&](const Win& w) {
                                             return w.order >= phaseStart + static_cast<long>(cutoff.load()) &&
                                                    w.order < phaseStart + 100000000L;
                                         }),
                          result.wins.end());
        if (robustWins >= options.wantWins) stop = true;
        if (second) continue;
        // Single strokes that kept the stage undecided for a while after their lift may want a
        // second stroke; one of each set and release will do.
        for (std::size_t i = 0; i < plans.size(); ++i) {
            const long release = plans[i].release();
            if (undecidedUntil[i] < release + kSecondGap + 20) continue;
            if (firstKeys.insert({plans[i].cut, release}).second) firsts.push_back({plans[i], undecidedUntil[i]});
        }
    }
    report(true);
    result.totals = progress;
    result.totals.plays = plays.load();
    result.totals.seconds = elapsed();

    // The most robust win; among equals the first in the search's order.
    std::sort(result.wins.begin(), result.wins.end(), [](const Win& x, const Win& y) { return x.order < y.order; });
    if (!result.wins.empty()) {
        // Plans ahead of the first win in the search's order, whatever the threads did.
        const long phase = result.wins.front().order / 100000000L;
        result.firstWinPlays = result.wins.front().order % 100000000L + 1;
        for (long q = 0; q < phase; ++q) result.firstWinPlays += phaseSizes[static_cast<std::size_t>(q)];
    }
    const Win* best = nullptr;
    for (const Win& w : result.wins)
        if (!best || w.checksPassed > best->checksPassed) best = &w;
    if (best) {
        result.solved = true;
        result.best = *best;
    }
    return result;
}

}  // namespace tools
