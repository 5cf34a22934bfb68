#pragma once
#include <cstddef>
#include <functional>

#include "engine/core/backend.h"
#include "engine/input/pointer_track.h"

namespace engine {

/// Runs the world without a window: every frame lasts a fixed 1/60 s and the pointer follows a
/// recorded track, so a run is a pure function of its input.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend() = default;
    /// Plays TRACK from the first frame on which START_WHEN holds (at once when unset).
    void setTrack(PointerTrack track, std::function<bool(const World&)> startWhen = {});
    /// Frames run since the track started; -1 before it starts.
    long trackFrame() const { return trackFrame_; }
    bool trackStarted() const { return trackFrame_ >= 0; }

    double beginFrame(World& world) override;
    bool headless() const override { return true; }

private:
    PointerTrack track_;
    bool hasTrack_ = false;
    std::function<bool(const World&)> startWhen_;
    long trackFrame_ = -1;
    std::size_t next_ = 0;
    bool down_ = false;
    glm::vec2 position_{0.0f};
};

}  // namespace engine
