#pragma once
#include <optional>

#include "engine/core/backend.h"
#include "engine/input/track_player.h"

namespace engine {

/// Runs the world without a window: every frame lasts a fixed 1/60 s and the pointer follows a
/// recorded track (or stays up), so a run is a pure function of its input.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend() = default;
    /// Plays TRACK from the first frame on which START_WHEN holds (at once when unset).
    void setTrack(PointerTrack track, std::function<bool(const World&)> startWhen = {});
    /// Frames run since the track started; -1 before it starts or without a track.
    long trackFrame() const { return track_ ? track_->frame() : -1; }
    bool trackStarted() const { return track_ && track_->started(); }

    double beginFrame(World& world) override;
    bool headless() const override { return true; }

private:
    std::optional<TrackPlayer> track_;
};

}  // namespace engine
