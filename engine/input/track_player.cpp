/*
 * Plays a recorded track into the world. Each apply counts as one frame: it starts or advances the
 * frame counter, has the cursor take in the events now due, and copies the result to the world's
 * pointer. The screen size is set even before the start.
 */
#include "engine/input/track_player.h"

#include "engine/core/world.h"

namespace engine {

const Pointer& TrackCursor::advance(long frame) {
    // These flags last one frame, so they clear before the events are read; held and position
    // carry over.
    pointer_.wentDown = false;
    pointer_.wentUp = false;
    if (!track_) return pointer_;
    while (next_ < track_->events.size() && track_->events[next_].frame <= frame) {
        const auto& e = track_->events[next_++];
        pointer_.position = e.position;
        if (e.phase == PointerTrack::Phase::Down) {
            pointer_.wentDown = true;
            pointer_.held = true;
        } else if (e.phase == PointerTrack::Phase::Up) {
            pointer_.wentUp = true;
            pointer_.held = false;
        }
    }
    return pointer_;
}

TrackPlayer::TrackPlayer(PointerTrack track, std::function<bool(const World&)> startWhen)
    : track_(std::move(track)), startWhen_(std::move(startWhen)) {}

void TrackPlayer::apply(World& world) {
    world.screen().width = track_.screenWidth;
    world.screen().height = track_.screenHeight;
    // The starting call stays on frame 0, so events recorded there play at once; later calls add
    // one.
    if (frame_ < 0 && (!startWhen_ || startWhen_(world))) frame_ = 0;
    else if (frame_ >= 0) ++frame_;
    Pointer& p = world.pointer();
    p = frame_ >= 0 ? cursor_.advance(frame_) : cursor_.pointer();
    p.wentDown = frame_ >= 0 && p.wentDown;
    p.wentUp = frame_ >= 0 && p.wentUp;
}

}  // namespace engine
