#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/backend.h"
#include "engine/input/pointer_gate.h"

namespace engine {

/// How the window opens.
struct SdlWindowOptions {
    std::string title = "Strokefall";
    /// Size in window points; portrait like a phone.
    int width = 720;
    int height = 1280;
    bool resizable = true;
    /// Not shown on screen (screenshots, tests); drawing works the same.
    bool hidden = false;
    /// Shrinks the window, keeping its shape, when the display is too small for it (play on a
    /// desktop monitor). Off keeps the exact size (screenshots).
    bool fitDisplay = false;
    /// Someone is to look at it (play, the editor): where there is no display, SDL falls back to
    /// drawing off screen, and opening fails with that reason instead of running unseen.
    bool needsDisplay = false;
    /// Multisampling of the scene's edges (0: none); falls back to none where unsupported.
    int samples = 4;
};

/// A desktop window with an OpenGL ES 3.0 context. The primary pointer comes from the left mouse
/// button or the first finger down (mouse copies of touches are ignored, so a touch is never seen
/// twice); minimising or hiding the window (or the application going to the background) pauses
/// the world and its sound, and no frames run at all until it is back (the backend sleeps in the
/// event queue); losing focus changes nothing, the stage goes on in view; closing asks it to quit. Frames are paced to the world's target frame rate, or to the display when vertical
/// sync is on.
class SdlBackend : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    /// Opens the window and its context; false with the reason (no display, no GL ES 3.0).
    bool open(const SdlWindowOptions& options, std::string& error);
    /// True after a successful `open`.
    bool isOpen() const { return window_ != nullptr; }

    double beginFrame(World& world) override;
    void endFrame(World& world) override;
    bool headless() const override { return false; }

    /// Keeps a copy of each frame as drawn, before it is presented, in memory (`lastFrame`).
    void setCaptureFrames(bool on) { capture_ = on; }
    /// Keeps the last frame drawn on the graphics side only (a copy in a buffer of the driver's,
    /// with no wait and no copy into memory); `saveScreenshot` reads that one frame back.
    void setKeepLastFrame(bool on) { keepLast_ = on; }
    /// Off: frames are presented as fast as they are drawn, with no wait for the target frame
    /// rate (rendering a recorded play to a file).
    void setPaced(bool on) { paced_ = on; }
    /// Writes the last captured frame (or, without one, what is drawn now) to a PNG file; false
    /// with the reason.
    bool saveScreenshot(const std::string& pngPath, std::string* error = nullptr);
    /// The last captured frame as RGBA rows from the top; false when none was captured.
    bool lastFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
    /// Drawable size in pixels (larger than the window on high-density screens).
    glm::ivec2 drawableSize() const;
    /// Asks for a window of WIDTH x HEIGHT points, as a player dragging its border would; the
    /// world sees the new size from the next frame on.
    void resize(int width, int height);

private:
    bool tryOpen(const SdlWindowOptions& options, bool esDriver, int samples, std::string& error);
    void close();
    void readBack();
    void keepOnGraphicsSide();
    bool readKept();
    void handleEvent(World& world, const void* event);
    /// Adds the clipboard's text to TEXT as typed text (Ctrl+V in a text field).
    static void paste(std::string& text);

    void* window_ = nullptr;
    void* context_ = nullptr;
    bool ownsVideo_ = false;
    bool capture_ = false;
    bool keepLast_ = false;
    unsigned kept_ = 0;  // pixel buffer holding the last frame drawn (keepLast_)
    glm::ivec2 keptSize_{0};
    std::vector<std::uint8_t> frame_;
    int frameW_ = 0, frameH_ = 0;
    std::uint64_t lastBegin_ = 0;
    std::uint64_t lastPresent_ = 0;
    int swapInterval_ = -2;
    bool down_ = false;  // the left button or the pointer's finger, as the device has it now
    PointerGate pointer_;
    long long finger_ = -1;
    bool fingerActive_ = false;
    bool secondaryDown_ = false;
    bool paced_ = true;
    /// Nothing of the window can be seen: no frames are drawn until it is back.
    bool asleep() const { return minimized_ || hiddenLater_ || background_; }

    bool minimized_ = false;
    bool hiddenLater_ = false;
    bool background_ = false;
    bool openedHidden_ = false;
    bool noDisplay_ = false;  // the last open found no display: no other attempt will
};

}  // namespace engine
