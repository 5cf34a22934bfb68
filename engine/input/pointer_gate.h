#pragma once
#include <cstddef>

#include <glm/vec2.hpp>

#include "engine/core/backend.h"

namespace engine {

/// Turns a platform's pointer events, which come many to a frame, into the one pointer a frame
/// reads, without losing where a press happened. A frame takes the moves before a press, the
/// press at its own place, and a release that follows the press at once (a tap reads as a press
/// and a release in one frame); a move after the press, or anything after a release, waits for
/// the next frame, so that a stroke starts where the finger went down and a release and a new
/// press are never read together.
class PointerGate {
public:
    void press(glm::vec2 at) { take({Kind::Press, at}); }
    void move(glm::vec2 at) { take({Kind::Move, at}); }
    void release(glm::vec2 at) { take({Kind::Release, at}); }

    /// Sets P from this frame's events, then starts the next frame with those that waited.
    void publish(Pointer& p);

    /// Events waiting for a later frame (at most kMaxWaiting: a flood is folded into its outcome).
    std::size_t waiting() const { return waiting_; }
    static constexpr std::size_t kMaxWaiting = 8;

private:
    enum class Kind { Press, Move, Release };
    struct Event {
        Kind kind;
        glm::vec2 at;
    };
    // What this frame has taken so far.
    enum class Phase { Open, Pressed, Released };

    void take(Event e);
    /// Applies E to this frame; false when it must wait for the next one.
    bool apply(const Event& e);
    /// Folds the waiting events into the one event that leaves the pointer as they would.
    void fold();

    bool down_ = false;  // after this frame's events
    bool wentDown_ = false;
    bool wentUp_ = false;
    glm::vec2 position_{0.0f};
    Phase phase_ = Phase::Open;
    Event queue_[kMaxWaiting]{};
    std::size_t waiting_ = 0;
};

}  // namespace engine
