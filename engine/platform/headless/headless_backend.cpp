#include "engine/platform/headless/headless_backend.h"

#include "engine/core/world.h"

namespace engine {

void HeadlessBackend::setTrack(PointerTrack track, std::function<bool(const World&)> startWhen) {
    track_ = std::move(track);
    hasTrack_ = true;
    startWhen_ = std::move(startWhen);
    trackFrame_ = -1;
    next_ = 0;
    down_ = false;
}

double HeadlessBackend::beginFrame(World& world) {
    Pointer& p = world.pointer();
    p.wentDown = false;
    p.wentUp = false;
    if (hasTrack_) {
        world.screen().width = track_.screenWidth;
        world.screen().height = track_.screenHeight;
        if (trackFrame_ < 0 && (!startWhen_ || startWhen_(world))) trackFrame_ = 0;
        else if (trackFrame_ >= 0) ++trackFrame_;
        if (trackFrame_ >= 0) {
            // Several events may share a frame (a tap is a down and an up together).
            while (next_ < track_.events.size() && track_.events[next_].frame <= trackFrame_) {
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
    }
    p.held = down_ || p.wentDown;
    if (p.wentUp && !down_) p.held = false;
    p.position = position_;
    return 1.0 / 60.0;
}

}  // namespace engine
