#pragma once
#include <cstddef>
#include <string>
#include <vector>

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
};

/// Sets P from what the platform saw since the last frame: DOWN is whether the button or finger
/// is down now, WENT_DOWN and WENT_UP whether it was pressed or released meanwhile. A press and
/// release within one frame still reads as a press that ended.
inline void publishPointer(Pointer& p, bool down, bool wentDown, bool wentUp, glm::vec2 position) {
    p.wentDown = wentDown;
    p.wentUp = wentUp;
    p.held = (down || wentDown) && !(wentUp && !down);
    p.position = position;
}

/// Size of the drawable screen in pixels. A tool that frames the game inside a larger window
/// (a phone-shaped view in a desktop window) sets where the screen sits in it; otherwise the
/// screen is the whole window.
struct Screen {
    int width = 720;
    int height = 1280;
    /// The screen's bottom-left corner in window pixels, and the window's drawable size; a
    /// window size of 0 means the screen fills the window.
    int windowX = 0;
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    bool inset() const { return windowWidth > 0 && windowHeight > 0; }
};

/// Key codes of `DesktopInput`: printable keys are their lower-case ASCII character ('a', '7',
/// '='), the others these.
namespace key {
constexpr int Backspace = 8, Tab = 9, Enter = 13, Escape = 27, Space = 32, Delete = 127;
constexpr int Left = 0x101, Right = 0x102, Up = 0x103, Down = 0x104, Home = 0x105, End = 0x106,
              PageUp = 0x107, PageDown = 0x108, F1 = 0x111;
}  // namespace key

/// What a desktop's keyboard and mouse add to the primary pointer, for tools that run in a
/// window and for the overlay's scroll views (the wheel); the game itself reads only the
/// pointer. Filled by the backend each frame.
struct DesktopInput {
    /// A key pressed, with the modifiers held as it went down.
    struct KeyPress {
        int code = 0;
        bool ctrl = false;
        bool shift = false;
        bool alt = false;
        /// How many bytes of `text` were typed before this key went down (keeps the two in order).
        std::size_t textBefore = 0;
    };
    /// Keys pressed since the last frame, in order, auto-repeats included.
    std::vector<KeyPress> pressed;
    /// Modifiers held now.
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    /// Text typed since the last frame (UTF-8), for a tool's text field.
    std::string text;
    /// Wheel notches turned since the last frame (positive away from the user).
    float wheel = 0.0f;
    /// The right or middle mouse button is down (panning in a tool's view).
    bool secondaryHeld = false;
    bool pressedKey(int code) const {
        for (const KeyPress& k : pressed)
            if (k.code == code) return true;
        return false;
    }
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
