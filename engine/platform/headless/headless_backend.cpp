/*
 * Supplies frames of fixed length and moves the pointer from a track, if one is set.
 */
#include "engine/platform/headless/headless_backend.h"

#include "engine/core/world.h"

namespace engine {

void HeadlessBackend::setTrack(PointerTrack track, std::function<bool(const World&)> startWhen) {
    track_.emplace(std::move(track), std::move(startWhen));
}

double HeadlessBackend::beginFrame(World& world) {
    if (track_) {
        track_->apply(world);
    } else {
        // Without a track, no press or release may carry over into this frame.
        world.pointer().wentDown = false;
        world.pointer().wentUp = false;
    }
    return 1.0 / 60.0;
}

}  // namespace engine
