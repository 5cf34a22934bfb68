#pragma once
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/backend.h"
#include "engine/input/pointer_gate.h"

namespace engine {

/// The browser page as the game's screen: a WebGL2 context on the page's canvas, whose drawing
/// buffer follows the canvas's size on the page times the device pixel ratio. The primary pointer
/// is the first finger down (phones) or the left mouse button (desktop browsers); a hidden tab
/// pauses the world and a shown one resumes it. Frames come from the browser's animation frames,
/// thinned to the world's target frame rate on faster displays; nothing blocks.
class WebBackend : public Backend {
public:
    WebBackend();
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    /// Creates the context on the canvas CANVAS_SELECTOR and hooks input and visibility to WORLD;
    /// false with the reason (no WebGL2).
    bool open(World& world, std::string& error, const std::string& canvasSelector = "#canvas");

    double beginFrame(World& world) override;
    void endFrame(World& world) override;
    bool headless() const override { return false; }

    /// Hands WORLD to the browser's animation frames and returns at once; the page runs it from
    /// now on, so WORLD, this backend and all they use must outlive the caller's stack.
    void run(World& world);

    // Input from the page, in CSS pixels from the canvas's top left (called by the event hooks).
    void touchDown(long id, glm::vec2 css);
    void touchMove(long id, glm::vec2 css);
    void touchUp(long id, glm::vec2 css, bool cancelled);
    void mouseDown(glm::vec2 css);
    void mouseMove(glm::vec2 css);
    void mouseUp(glm::vec2 css);
    void wheelTurned(float notches) { wheel_ += notches; }
    void visibilityChanged(bool hidden);
    void pageClosing();

private:
    void fitCanvas();
    glm::vec2 toScreen(glm::vec2 css) const;
    bool frameDue(double nowMs) const;
    static void animationFrame(void* self);

    World* world_ = nullptr;
    std::string canvas_;
    int context_ = 0;
    glm::vec2 cssOrigin_{0.0f};  // the canvas's top left on the page
    glm::vec2 cssSize_{1.0f};
    glm::ivec2 pixels_{1};
    double lastBegin_ = 0.0;   // ms; 0 before the first frame and after a resume
    double lastFrame_ = 0.0;   // ms of the last frame run, for thinning
    PointerGate pointer_;      // screen pixels, origin bottom left
    long finger_ = -1;         // the finger that is the pointer, -1 when none
    bool mouseHeld_ = false;
    float wheel_ = 0.0f;        // notches since the last frame
    bool hidden_ = false;
};

}  // namespace engine
