#include "engine/input/pointer_gate.h"

namespace engine {

void PointerGate::take(Event e) {
    if (waiting_ == 0 && apply(e)) return;
    // Moves in a row only need the last.
    if (e.kind == Kind::Move && waiting_ > 0 && queue_[waiting_ - 1].kind == Kind::Move) {
        queue_[waiting_ - 1].at = e.at;
        return;
    }
    if (waiting_ == kMaxWaiting) fold();
    queue_[waiting_++] = e;
}

bool PointerGate::apply(const Event& e) {
    switch (e.kind) {
        case Kind::Move:
            if (phase_ != Phase::Open) return false;
            position_ = e.at;
            return true;
        case Kind::Press:
            if (phase_ != Phase::Open) return false;
            down_ = true;
            wentDown_ = true;
            position_ = e.at;
            phase_ = Phase::Pressed;
            return true;
        case Kind::Release:
            if (phase_ == Phase::Released) return false;
            down_ = false;
            wentUp_ = true;
            position_ = e.at;
            phase_ = Phase::Released;
            return true;
    }
    return false;
}

void PointerGate::fold() {
    // Presses and releases alternate, so the last one tells how the pointer ends up. Whether a
    // press or release is still to come after this frame's state decides what is kept.
    bool endsDown = down_;
    for (std::size_t i = 0; i < waiting_; ++i)
        if (queue_[i].kind != Kind::Move) endsDown = queue_[i].kind == Kind::Press;
    const glm::vec2 at = queue_[waiting_ - 1].at;
    waiting_ = 0;
    queue_[waiting_++] = {endsDown == down_ ? Kind::Move : endsDown ? Kind::Press : Kind::Release, at};
}

void PointerGate::publish(Pointer& p) {
    publishPointer(p, down_, wentDown_, wentUp_, position_);
    wentDown_ = wentUp_ = false;
    phase_ = Phase::Open;
    std::size_t used = 0;
    while (used < waiting_ && apply(queue_[used])) ++used;
    for (std::size_t i = used; i < waiting_; ++i) queue_[i - used] = queue_[i];
    waiting_ -= used;
}

}  // namespace engine
