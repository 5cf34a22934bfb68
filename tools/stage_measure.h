#pragma once
// The rules every stage keeps, measured on the real game: how the stage ends when left alone,
// how far its winning stroke may be drawn off and still win, and whether what matters to the
// solution stays on screen and clear of the overlay while the stroke plays out.
#include <string>
#include <vector>

#include "engine/input/pointer_track.h"
#include "tools/track_run.h"

namespace tools {

class TrialPool;
class TrialRunner;

/// Seconds of doing nothing before a stage may be lost: a newcomer must have time to read it.
/// Later stages, played by someone who knows the game, may press sooner.
double leastSecondsBeforeAnIdleLoss(int stage);
/// Frames of the track a shifted winning stroke must still win within.
constexpr int kFewFrames = 4;
constexpr float kOffPixels = 20.0f;

/// How a stage ends when nobody touches it.
struct IdleEnd {
    Verdict verdict = Verdict::Undecided;
    long frame = -1;  ///< first frame of the verdict, counted from the stage's first frame; -1 undecided
    double seconds() const { return frame < 0 ? -1.0 : static_cast<double>(frame + 1) / 60.0; }
};
/// Plays STAGE untouched for FRAMES frames.
IdleEnd playIdle(TrialRunner& runner, int stage, long frames, int width = 720, int height = 1280);

/// The verdict of TRACK's play as the stage is left (a win followed by a loss is a loss), with the
/// first frame (from the track's first) on which the stage was decided; -1 while undecided.
IdleEnd playToVerdict(TrialRunner& runner, const engine::PointerTrack& track);

/// The small errors a player makes: the stroke drawn a few frames early or late, or 20 pixels
/// off to either side, up or down.
std::vector<engine::PointerTrack> smallErrors(const engine::PointerTrack& track);
/// Human names of those variants, in the same order.
std::vector<std::string> smallErrorNames();

/// How far a winning stroke may be moved and still win: in time, frames earlier and later (up to
/// 60 each way, every frame in between winning too), and in place, the pixels it may be moved in
/// every one of eight directions (steps of 4, up to 80).
struct Leeway {
    int earlier = 0;
    int later = 0;
    int pixels = 0;
};
Leeway measureLeeway(TrialPool& pool, const engine::PointerTrack& track);

/// Plays a winning TRACK and tells what a player could not see: the player's character, the
/// goal or the treasure off the screen or under an overlay button before the win, an actor (a
/// character, bear, bat or bomb) cut by the screen's edge as the stage opens, the stroke drawn
/// over a button, and the character under the success card once it shows. One line per kind of
/// fault, with the first frame it happened. Once the card shows, the continue hint must leave
/// the winner and the goal in sight too.
std::vector<std::string> screenFaults(TrialRunner& runner, const engine::PointerTrack& track);

}  // namespace tools
