#pragma once
#include <glm/vec2.hpp>

namespace engine {

class World;

/// The primary pointer as the game reads it: one finger or the mouse. Positions are pixels with
/// the origin at the bottom left of the screen.
struct Pointer {
    bool wentDown = false;
    bool held = false;
    bool wentUp = false;
    glm::vec2 position{0.0f};
    /// How far a mouse wheel turned since the last frame, in notches; above 0 away from the
    /// player (toward the top of what scrolls). Always 0 for a finger.
    float wheel = 0.0f;
};

/// Sets P from what the platform saw since the last frame: DOWN is whether the button or finger
/// is down now, WENT_DOWN and WENT_UP whether it was pressed or released meanwhile. A press and
/// release within one frame still reads as a press that ended.
inline void publishPointer(Pointer& p, bool down, bool wentDown, bool wentUp, glm::vec2 position, float wheel = 0.0f) {
    p.wentDown = wentDown;
    p.wentUp = wentUp;
    p.held = (down || wentDown) && !(wentUp && !down);
    p.position = position;
    p.wheel = wheel;
}

/// Size of the drawable screen in pixels.
struct Screen {
    int width = 720;
    int height = 1280;
};

/// What runs the world: polls input and window events, measures the frame, paces, presents.
class Backend {
public:
    virtual ~Backend() = default;
    /// Reads input and window events into WORLD (pointer, pause, quit) and returns the real
    /// duration of the frame that ends now, in seconds.
    virtual double beginFrame(World& world) = 0;
    /// Shows what was drawn and waits to keep the target frame rate.
    virtual void endFrame(World& /*world*/) {}
    virtual bool headless() const = 0;
};

}  // namespace engine
