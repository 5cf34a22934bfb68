/*
 * Turns planned strokes into pointer tracks and forecasts from a survey what they will mark,
 * without playing the game. A stroke holds world points, one per frame from its down frame;
 * toTrack converts them to screen pixels, while forecastMarks and drawable judge the same points
 * against the survey's boxes and buttons. shifted works on a finished track instead, in frames and
 * pixels. The functions share no state, so their results depend on the arguments alone.
 */
#include "tools/stroke_plan.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace tools {

// STEP must be above zero, or the inner loop would not advance. Spacing runs on across corners:
// with step 1 and two legs of 1.5, the first leg gives a point at 1 and carries 0.5, so the second
// starts 0.5 in and gives the points at 2 and 3.
std::vector<glm::vec2> samplePath(const std::vector<glm::vec2>& waypoints, float step) {
    std::vector<glm::vec2> out;
    if (waypoints.empty()) return out;
    out.push_back(waypoints.front());
    float carried = 0.0f;  // length walked since the last point put out
    for (std::size_t i = 1; i < waypoints.size(); ++i) {
        const glm::vec2 a = waypoints[i - 1], b = waypoints[i];
        const float len = glm::length(b - a);
        if (len <= 0.0f) continue;
        float at = step - carried;
        while (at <= len) {
            out.push_back(a + (b - a) * (at / len));
            at += step;
        }
        carried = len - (at - step);
    }
    // The path ends on the last waypoint, so the final gap may be shorter than STEP. The tolerance
    // avoids putting the same point out twice.
    if (glm::length(out.back() - waypoints.back()) > 1e-4f) out.push_back(waypoints.back());
    return out;
}

namespace {
float round1(float v) { return std::round(v * 10.0f) / 10.0f; }
}  // namespace

engine::PointerTrack toTrack(const StageSurvey& survey, const std::vector<Stroke>& strokes, long frames) {
    engine::PointerTrack t;
    t.stage = survey.stage;
    t.scene = survey.scene;
    t.screenWidth = survey.screenWidth;
    t.screenHeight = survey.screenHeight;
    // Frames count from 0, hence the + 1 to take in the lift. The strokes must be in time order,
    // as just the last one is asked for its release.
    t.frames = static_cast<int>(std::max(frames, strokes.empty() ? 1L : strokes.back().release() + 1));
    for (const Stroke& stroke : strokes) {
        for (std::size_t k = 0; k < stroke.points.size(); ++k) {
            engine::PointerTrack::Event e;
            e.frame = static_cast<int>(stroke.down + static_cast<long>(k));
            const glm::vec2 s = survey.toScreen(stroke.points[k]);
            e.position = glm::vec2(round1(s.x), round1(s.y));
            e.phase = k == 0 ? engine::PointerTrack::Phase::Down
                             : (k + 1 == stroke.points.size() ? engine::PointerTrack::Phase::Up
                                                              : engine::PointerTrack::Phase::Held);
            t.events.push_back(e);
        }
        // A one-point stroke is a tap: down and up on the same frame.
        if (stroke.points.size() == 1) {
            engine::PointerTrack::Event up = t.events.back();
            up.phase = engine::PointerTrack::Phase::Up;
            t.events.push_back(up);
        }
    }
    return t;
}

engine::PointerTrack shifted(const engine::PointerTrack& track, int frames, float dx, float dy) {
    engine::PointerTrack t = track;
    t.events.clear();
    for (auto e : track.events) {
        e.frame += frames;
        // Drawing earlier can push the start before the track: shifted by -3, a stroke pressed on
        // frame 1 loses its events of frames 1 and 2, and the one held on frame 3 becomes the
        // press on frame 0.
        if (e.frame < 0) continue;
        e.position += glm::vec2(dx, dy);
        t.events.push_back(e);
    }
    // A stroke cut at its start begins with the first frame kept (a lone lift is dropped).
    if (!t.events.empty() && t.events.front().phase == engine::PointerTrack::Phase::Up) t.events.erase(t.events.begin());
    if (!t.events.empty()) t.events.front().phase = engine::PointerTrack::Phase::Down;
    t.frames = std::max(1, track.frames + frames);
    return t;
}

MarkForecast forecastMarks(const StageSurvey& survey, const Stroke& stroke, float margin, PieceSet gone) {
    MarkForecast f;
    const float r = survey.markRadius;
    // The ribbon's stretch to the point held on frame down + k marks in that frame's update,
    // against the piece where it stands then; the lift adds no stretch.
    const std::size_t stretches = stroke.points.size() > 1 ? stroke.points.size() - 2 : 0;
    // A PieceSet is used as 32 bits here, one per piece index; pieces beyond that enter neither
    // the sets nor the distances.
    for (std::size_t i = 0; i < survey.pieces.size() && i < 32; ++i) {
        const Piece& piece = survey.pieces[i];
        const PieceSet bit = PieceSet(1) << i;
        if (gone & bit) continue;
        // Stays huge when the stroke has no stretches, as with a tap, so the piece then counts as
        // clear.
        float nearest = 1e9f;
        for (std::size_t k = 1; k <= stretches; ++k) {
            const Box2& box = piece.at(stroke.down + static_cast<long>(k));
            const glm::vec2 a = stroke.points[k - 1], b = stroke.points[k];
            // Samples lie at most 0.02 units apart: a stretch of 0.05 takes 3 steps. The minimum
            // of 1 avoids dividing by zero when the finger rests.
            const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / 0.02f)));
            for (int j = 0; j <= steps; ++j)
                nearest = std::min(nearest, box.signedDistance(a + (b - a) * (float(j) / float(steps))));
        }
        // With r = 0.1 and margin 0.02, a nearest distance of 0.05 is sure with depth 0.05, 0.11
        // is a maybe, and 0.2 is a miss with clearance 0.1. Depth and clearance keep the tightest
        // case over the pieces.
        if (nearest < r - margin) {
            f.sure |= bit;
            f.depth = std::min(f.depth, r - nearest);
        } else if (nearest <= r + margin) {
            f.maybe |= bit;
        } else {
            f.clearance = std::min(f.clearance, nearest - r);
        }
    }
    return f;
}

// MARGIN is in screen pixels, inward from the screen's edges and outward from each button. On a
// 720 wide screen a margin of 10 accepts x from 10 to 710, both ends included.
bool drawable(const StageSurvey& survey, const Stroke& stroke, float margin) {
    const float w = static_cast<float>(survey.screenWidth), h = static_cast<float>(survey.screenHeight);
    for (const glm::vec2& p : stroke.points) {
        const glm::vec2 s = survey.toScreen(p);
        if (s.x < margin || s.y < margin || s.x > w - margin || s.y > h - margin) return false;
        for (const engine::Rect& b : survey.buttons)
            if (s.x > b.min.x - margin && s.x < b.max.x + margin && s.y > b.min.y - margin && s.y < b.max.y + margin)
                return false;
    }
    return true;
}

}  // namespace tools
