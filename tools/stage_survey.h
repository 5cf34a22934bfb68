#pragma once
// What a stage shows before anyone touches it: the pieces the stroke can mark and where their
// trigger volumes are on every frame, how world points map to the screen, the overlay buttons a
// stroke must keep off, and how the stage ends when left alone. Until the finger lifts, a stroke
// changes nothing in the simulation, so these frames are exactly the frames any stroke sees.
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/rect.h"

namespace tools {

class TrialRunner;

/// An axis-aligned box in the x-y plane.
struct Box2 {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 center() const { return (min + max) * 0.5f; }
    glm::vec2 half() const { return (max - min) * 0.5f; }
    /// Distance from P to the box, negative inside (down to minus the distance to the nearest edge).
    float signedDistance(glm::vec2 p) const;
};

/// A block or bridge the stroke can mark.
struct Piece {
    std::string name;
    bool bridge = false;  ///< a child of "bridges" (else of "blocks")
    int index = 0;        ///< its place among the group's children
    std::vector<Box2> trigger;  ///< its trigger volume on each surveyed frame
    bool moves = false;
    /// The trigger on frame F (the last surveyed one beyond the end).
    const Box2& at(long f) const;
};

struct StageSurvey {
    int stage = 0;
    /// The scene played when it is not the numbered stage's own (a bonus stage, an edit).
    std::string scene;
    int screenWidth = 720;
    int screenHeight = 1280;
    /// Screen pixels (origin bottom left) = pixelOrigin + world x-y * pixelsPerUnit.
    glm::vec2 pixelOrigin{0.0f};
    float pixelsPerUnit = 1.0f;
    /// How far a stroke marks to either side of the finger's path: half the ribbon's width.
    float markRadius = 0.1f;
    std::vector<Piece> pieces;
    /// Frames surveyed; with no touch the stage was lost on frame `lostAt`, won on `wonAt` (-1: not).
    long frames = 0;
    long lostAt = -1;
    long wonAt = -1;
    /// Overlay buttons, in screen pixels.
    std::vector<engine::Rect> buttons;
    /// The visible world: x-y box of the screen.
    Box2 view;

    glm::vec2 toScreen(glm::vec2 world) const { return pixelOrigin + world * pixelsPerUnit; }
    glm::vec2 toWorld(glm::vec2 screen) const { return (screen - pixelOrigin) / pixelsPerUnit; }
    /// Last frame on which a release can still matter: before a loss that comes by itself.
    long lastUsefulFrame() const { return lostAt >= 0 ? lostAt - 1 : frames - 1; }
};

/// Plays STAGE (or SCENE, when given) untouched for up to FRAMES frames (on a WIDTH x HEIGHT
/// screen) and fills OUT; false with the reason when the stage did not come up.
bool surveyStage(TrialRunner& runner, int stage, long frames, StageSurvey& out, std::string& error,
                 int width = 720, int height = 1280, const std::string& scene = {});

}  // namespace tools
