#pragma once
#include <cstddef>
#include <functional>

#include "engine/core/backend.h"
#include "engine/input/pointer_track.h"

namespace engine {

class World;

/// Steps through a track's events frame by frame and says what the finger does on each: where
/// it is, whether it went down, is held or went up. Whatever plays a track (the pointer of a
/// replay, a hint's ghost finger) reads it through this.
class TrackCursor {
public:
    TrackCursor() = default;
    explicit TrackCursor(const PointerTrack* track) : track_(track) {}

    /// Takes in the events up to FRAME (frames only go forward) and returns the finger's state
    /// on that frame. Several events may share a frame (a tap is a down and an up together).
    const Pointer& advance(long frame);
    /// The finger's state on the frame last advanced to.
    const Pointer& pointer() const { return pointer_; }
    /// The next event not yet taken in, or null after the last.
    const PointerTrack::Event* upcoming() const {
        return track_ && next_ < track_->events.size() ? &track_->events[next_] : nullptr;
    }
private:
    const PointerTrack* track_ = nullptr;
    std::size_t next_ = 0;
    Pointer pointer_;
};

/// Feeds a recorded track to the world's pointer, frame by frame, from the first frame on which
/// a condition holds (the stage's scene is up, say). Any backend can drive it.
class TrackPlayer {
public:
    TrackPlayer() = default;
    TrackPlayer(PointerTrack track, std::function<bool(const World&)> startWhen = {});
    // The cursor points into the player's own track.
    TrackPlayer(const TrackPlayer&) = delete;
    TrackPlayer& operator=(const TrackPlayer&) = delete;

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
    TrackCursor cursor_{&track_};
};

}  // namespace engine
