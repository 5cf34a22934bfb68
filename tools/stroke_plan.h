#pragma once
// Strokes as the solver plans them: a path of world points drawn at a finger's speed and lifted
// on a chosen frame, turned into a pointer track, and the pieces such a stroke would mark by the
// survey's geometry.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/pointer_track.h"
#include "tools/stage_survey.h"

namespace tools {

/// A stroke frame by frame: the finger goes down at `points[0]` on frame `down`, is held at
/// `points[k]` on frame `down + k`, and lifts at the last point, on frame `release()`.
struct Stroke {
    std::vector<glm::vec2> points;  ///< world x-y
    long down = 0;
    long release() const { return down + static_cast<long>(points.size()) - 1; }
};

/// Points along the polyline WAYPOINTS, STEP apart, the last exactly at its end.
std::vector<glm::vec2> samplePath(const std::vector<glm::vec2>& waypoints, float step);

/// The pointer track of STROKES (in order, each lifted before the next goes down) on the
/// survey's screen, FRAMES long.
engine::PointerTrack toTrack(const StageSurvey& survey, const std::vector<Stroke>& strokes, long frames);
inline engine::PointerTrack toTrack(const StageSurvey& survey, const Stroke& stroke, long frames) {
    return toTrack(survey, std::vector<Stroke>{stroke}, frames);
}

/// TRACK moved by FRAMES in time and by (DX, DY) pixels; events before frame 0 are dropped.
engine::PointerTrack shifted(const engine::PointerTrack& track, int frames, float dx, float dy);

/// A set of pieces, by their place in the survey's list.
using PieceSet = std::uint32_t;

/// What the survey's geometry says STROKE marks: pieces that its ribbon surely covers (deeper
/// than MARGIN) and pieces it may cover (within MARGIN of touching). Each stretch of the ribbon
/// marks on the frame it is drawn, against the pieces where they are then. Pieces in GONE are
/// broken already.
struct MarkForecast {
    PieceSet sure = 0;
    PieceSet maybe = 0;
    /// Smallest clearance of the pieces it does not mark, and how deep it goes into those it marks.
    float clearance = 1e9f;
    float depth = 1e9f;
};
MarkForecast forecastMarks(const StageSurvey& survey, const Stroke& stroke, float margin, PieceSet gone = 0);

/// Whether every point of STROKE lies on the screen (MARGIN pixels in) and off the buttons.
bool drawable(const StageSurvey& survey, const Stroke& stroke, float margin);

}  // namespace tools
