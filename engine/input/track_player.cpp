#include "engine/input/track_player.h"

#include "engine/core/world.h"

namespace engine {

TrackPlayer::TrackPlayer(PointerTrack track, std::function<bool(const World&)> startWhen)
    : track_(std::move(track)), startWhen_(std::move(startWhen)) {}

void TrackPlayer::apply(World& world) {
    Pointer& p = world.pointer();
    p.wentDown = false;
    p.wentUp = false;
    world.screen().width = track_.screenWidth;
    world.screen().height = track_.screenHeight;
    if (frame_ < 0 && (!startWhen_ || startWhen_(world))) frame_ = 0;
    else if (frame_ >= 0) ++frame_;
    if (frame_ >= 0) {
        // Several events may share a frame (a tap is a down and an up together).
        while (next_ < track_.events.size() && track_.events[next_].frame <= frame_) {
            const auto& e = track_.events[next_++];
            position_ = e.position;
            if (e.phase == PointerTrack::Phase::Down) {
                p.wentDown = true;
                down_ = true;
            } else if (e.phase == PointerTrack::Phase::Up) {
                p.wentUp = true;
                down_ = false;
            }
        }
    }
    p.held = down_;
    p.position = position_;
}

}  // namespace engine
