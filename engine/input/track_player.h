#pragma once
#include <cstddef>
#include <functional>

#include "engine/core/backend.h"
#include "engine/input/pointer_track.h"

namespace engine {

class World;

/// Feeds a recorded track to the world's pointer, frame by frame, from the first frame on which
/// a condition holds (the stage's scene is up, say). Any backend can drive it.
class TrackPlayer {
public:
    TrackPlayer() = default;
    TrackPlayer(PointerTrack track, std::function<bool(const World&)> startWhen = {});

    /// Sets WORLD's pointer and screen for the frame that begins now.
    void apply(World& world);
    /// Frames run since the track started; -1 before it starts.
    long frame() const { return frame_; }
    bool started() const { return frame_ >= 0; }
    /// True once the track's last frame has run.
    bool finished() const { return frame_ >= track_.frames - 1 && started(); }
    const PointerTrack& track() const { return track_; }

private:
    PointerTrack track_;
    std::function<bool(const World&)> startWhen_;
    long frame_ = -1;
    std::size_t next_ = 0;
    bool down_ = false;
    glm::vec2 position_{0.0f};
};

}  // namespace engine
