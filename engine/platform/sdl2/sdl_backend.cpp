/*
 * Runs the world in an SDL window with an OpenGL ES 3.0 context: it turns system events into
 * pointer, key, wheel and pause state, shows finished frames, paces the loop and saves pictures as
 * PNG. After open succeeds, each frame goes through beginFrame, which empties the event queue and
 * publishes the input, and endFrame, which copies the frame if wanted, swaps and waits. The copy
 * is either read at once into frame_ or left in a pixel buffer until saveScreenshot fetches it.
 */
#include "engine/platform/sdl2/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "engine/core/world.h"
#include "engine/render/gl_api.h"
#include "engine/platform/sdl2/sdl_library.h"

namespace engine {

using namespace gl;  // the GL functions, looked up once the context is made

namespace {
SDL_Window* win(void* p) { return static_cast<SDL_Window*>(p); }
}  // namespace

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() { close(); }

bool SdlBackend::open(const SdlWindowOptions& options, std::string& error) {
    if (!sdl::load(&error)) return false;
    // The ES driver (EGL) is asked for first; some systems only offer ES contexts through GLX.
    const int samples = std::max(0, options.samples);
    // Cleared on each open, so a missing display found by an earlier call does not cut this one's
    // retries short.
    noDisplay_ = false;
    if (tryOpen(options, true, samples, error)) return true;
    // Later tries overwrite error, and the final message reports both the first failure and the
    // last.
    std::string first = error;
    // A failed try can leave the video system, a window or a context behind, so close runs before
    // the next one.
    close();
    if (noDisplay_) return false;
    // Multisampling is given up before the ES driver. With 4 samples the tries are ES with 4, ES
    // with 0, then no ES with 0; with 0 samples the middle one is skipped.
    if (samples > 0 && tryOpen(options, true, 0, error)) return true;
    close();
    if (tryOpen(options, false, 0, error)) return true;
    close();
    error = first + "; without the ES driver: " + error;
    return false;
}

void SdlBackend::close() {
    // The context goes before its window, and both before the video system. The members are reset
    // below, so closing twice, as the destructor may do, is harmless.
    if (context_) SDL_CALL(SDL_GL_DeleteContext)(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_CALL(SDL_DestroyWindow)(win(window_));
    if (ownsVideo_) SDL_CALL(SDL_QuitSubSystem)(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    context_ = nullptr;
    window_ = nullptr;
    ownsVideo_ = false;
    kept_ = 0;  // went with the context
    keptSize_ = glm::ivec2(0);
}

bool SdlBackend::tryOpen(const SdlWindowOptions& options, bool esDriver, int samples, std::string& error) {
    // Touches must not come back a second time as mouse events, nor the mouse as touches.
    SDL_CALL(SDL_SetHint)(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_CALL(SDL_SetHint)(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_CALL(SDL_SetHint)(SDL_HINT_OPENGL_ES_DRIVER, esDriver ? "1" : "0");
    if (SDL_CALL(SDL_InitSubSystem)(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the video system: ") + SDL_CALL(SDL_GetError)();
        return false;
    }
    // Noted as soon as the start succeeds, because SDL counts starts and close must undo exactly
    // this one, even if a later step here fails.
    ownsVideo_ = true;
    if (options.needsDisplay) {
        // What SDL takes when it finds no display: it draws, but nowhere anyone can see.
        const char* driver = SDL_CALL(SDL_GetCurrentVideoDriver)();
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            error = std::string("no display to show the window on (SDL found only its \"") + driver +
                    "\" video driver): is DISPLAY or WAYLAND_DISPLAY set?";
            noDisplay_ = true;
            return false;
        }
    }
    // SDL chooses the window's pixel format from these attributes, so they must be set before
    // SDL_CreateWindow.
    SDL_CALL(SDL_GL_SetAttribute)(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_CALL(SDL_GL_SetAttribute)(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_CALL(SDL_GL_SetAttribute)(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_CALL(SDL_GL_SetAttribute)(SDL_GL_DOUBLEBUFFER, 1);
    SDL_CALL(SDL_GL_SetAttribute)(SDL_GL_DEPTH_SIZE, 24);
    SDL_CALL(SDL_GL_SetAttribute)(SDL_GL_RED_SIZE, 8);
    SDL_CALL(SDL_GL_SetAttribute)(SDL_GL_GREEN_SIZE, 8);
    SDL_CALL(SDL_GL_SetAttribute)(SDL_GL_BLUE_SIZE, 8);
    SDL_CALL(SDL_GL_SetAttribute)(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_CALL(SDL_GL_SetAttribute)(SDL_GL_MULTISAMPLESAMPLES, samples);
    // With high DPI allowed, the drawable can have more pixels than the window has points, which
    // is why handleEvent scales mouse positions.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    int width = std::max(1, options.width), height = std::max(1, options.height);
    SDL_Rect usable;
    if (options.fitDisplay && SDL_CALL(SDL_GetDisplayUsableBounds)(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // Leave room for the window's title bar.
        const float room = std::min(float(usable.w) / float(width), float(usable.h - 48) / float(height));
        // Both sides shrink by one factor, so the shape is kept: a 1080 by 1920 window on a usable
        // area of 1920 by 1008 has room 0.5 (960 / 1920) and opens at 540 by 960. A window that
        // already fits is not enlarged.
        if (room < 1.0f && room > 0.0f) {
            width = std::max(1, int(float(width) * room));
            height = std::max(1, int(float(height) * room));
        }
    }
    SDL_Window* w = SDL_CALL(SDL_CreateWindow)(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, flags);
    if (!w) {
        error = std::string("cannot open a window: ") + SDL_CALL(SDL_GetError)();
        return false;
    }
    // Stored before the next step can fail, so that close destroys the window then too.
    window_ = w;
    openedHidden_ = options.hidden;
    SDL_GLContext ctx = SDL_CALL(SDL_GL_CreateContext)(w);
    if (!ctx) {
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_CALL(SDL_GetError)();
        return false;
    }
    context_ = ctx;
    SDL_CALL(SDL_GL_MakeCurrent)(w, ctx);
    // Function lookup needs the context made current just above, and glGetString below needs the
    // lookup.
    if (!gl::load(SDL_CALL(SDL_GL_GetProcAddress), error)) return false;
    // The shaders are GLSL ES 3.00, so a desktop profile or an older ES will not do. An ES
    // context names itself "OpenGL ES major.minor ...".
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const std::string v = version ? version : "";
    // Searching back from position 0 can only match at the start, so this is a prefix test.
    if (v.rfind("OpenGL ES ", 0) != 0) {
        error = "the driver gave a desktop OpenGL context instead of OpenGL ES 3.0 (\"" + v + "\")";
        return false;
    }
    // Skips the 10 characters of "OpenGL ES ", so "OpenGL ES 3.2" reads as 3 and passes while
    // "OpenGL ES 2.0" reads as 2 and fails.
    if (std::atoi(v.c_str() + 10) < 3) {
        error = "OpenGL ES 3.0 is not available (got \"" + v + "\")";
        return false;
    }
    // The first frame counts as one 60th of a second, not the time spent opening and loading.
    lastBegin_ = 0;
    lastPresent_ = SDL_CALL(SDL_GetPerformanceCounter)();
    return true;
}

namespace {

/// Our key code for an SDL key, or 0 for keys no tool reads.
int keyCode(SDL_Keycode sym) {
    // Printable ASCII keeps its own value. SDL key codes name keys, not characters, so the V key
    // is 'v' even with Shift held.
    if (sym >= 32 && sym < 127) return int(sym);
    switch (sym) {
        case SDLK_BACKSPACE: return key::Backspace;
        case SDLK_TAB: return key::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return key::Enter;
        case SDLK_ESCAPE: return key::Escape;
        case SDLK_DELETE: return key::Delete;
        case SDLK_LEFT: return key::Left;
        case SDLK_RIGHT: return key::Right;
        case SDLK_UP: return key::Up;
        case SDLK_DOWN: return key::Down;
        case SDLK_HOME: return key::Home;
        case SDLK_END: return key::End;
        case SDLK_PAGEUP: return key::PageUp;
        case SDLK_PAGEDOWN: return key::PageDown;
        case SDLK_F1: return key::F1;
        case SDLK_KP_PLUS: return '+';
        case SDLK_KP_MINUS: return '-';
        default: return 0;
    }
}

}  // namespace

void SdlBackend::paste(std::string& text) {
    // SDL hands over a copy that must go back through SDL_free, so nothing after the null test may
    // return early.
    char* clip = SDL_CALL(SDL_GetClipboardText)();
    if (!clip) return;
    // Typed text has no line breaks or tabs (those are keys): a pasted one reads as a space.
    // A paste is cut at a whole character within kLongestPaste bytes.
    constexpr std::size_t kLongestPaste = 4096;
    std::size_t n = std::strlen(clip);
    if (n > kLongestPaste) {
        // The loop below steps back while the first byte left out is a UTF-8 continuation byte. If
        // a three-byte character begins at byte 4095, n drops from 4096 to 4095 and the whole
        // character is left out.
        n = kLongestPaste;
        while (n > 0 && (static_cast<unsigned char>(clip[n]) & 0xC0) == 0x80) --n;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const char c = clip[i];
        // The first half of a Windows line break is skipped, so the pair becomes one space and not
        // two.
        if (c == '\r' && i + 1 < n && clip[i + 1] == '\n') continue;
        text += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    SDL_CALL(SDL_free)(clip);
}

glm::ivec2 SdlBackend::drawableSize() const {
    // Stays 0 by 0 without a window; callers take that as nothing to read or measure.
    int w = 0, h = 0;
    if (window_) SDL_CALL(SDL_GL_GetDrawableSize)(win(window_), &w, &h);
    return {w, h};
}

void SdlBackend::resize(int width, int height) {
    if (window_) SDL_CALL(SDL_SetWindowSize)(win(window_), std::max(1, width), std::max(1, height));
}

void SdlBackend::handleEvent(World& world, const void* raw) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    const glm::ivec2 px = drawableSize();
    int ww = 1, wh = 1;
    SDL_CALL(SDL_GetWindowSize)(win(window_), &ww, &wh);
    // Mouse events come in window points from the top left, while the pointer uses pixels from the
    // bottom left. In a 400 by 300 window drawn at 800 by 600 the scale is 2, so a click at (100,
    // 50) becomes (200, 500).
    const glm::vec2 pointScale(float(px.x) / float(std::max(1, ww)), float(px.y) / float(std::max(1, wh)));
    auto fromWindow = [&](int x, int y) {
        return glm::vec2(float(x) * pointScale.x, float(px.y) - float(y) * pointScale.y);
    };
    switch (e.type) {
        case SDL_QUIT:
            world.requestQuit();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            background_ = true;
            world.setPaused(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            // Cleared before asleep() is asked, and the world stays paused for as long as that
            // still says yes.
            background_ = false;
            if (!asleep()) world.setPaused(false);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimized_ = true;
                    world.setPaused(true);
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                    // A window opened hidden (screenshots) draws all the same; one hidden later
                    // (minimised, put away) is not seen.
                    if (!openedHidden_) {
                        hiddenLater_ = true;
                        world.setPaused(true);
                    }
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                    hiddenLater_ = false;
                    if (!asleep()) world.setPaused(false);
                    break;
                // Focus is not visibility: a window behind another one's dialog, or a click on
                // another window, still shows the stage going on, as a phone's does under a
                // notification. Only a window that cannot be seen pauses.
                case SDL_WINDOWEVENT_RESTORED:
                    minimized_ = false;
                    hiddenLater_ = false;
                    if (!asleep()) world.setPaused(false);
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            if (int code = keyCode(e.key.keysym.sym)) {
                const Uint16 mod = e.key.keysym.mod;
                // The GUI key counts as Ctrl, so Command+V pastes on macOS.
                const bool ctrl = (mod & (KMOD_CTRL | KMOD_GUI)) != 0;
                // The length of the text so far goes with the key, which keeps keys and typed text
                // in order: Backspace after "ab" carries 2. The key is pushed before a paste, so
                // its position lies ahead of the pasted text.
                world.desktopInput().pressed.push_back({code, ctrl, (mod & KMOD_SHIFT) != 0,
                                                        (mod & KMOD_ALT) != 0, world.desktopInput().text.size()});
                if (ctrl && code == 'v' && SDL_CALL(SDL_IsTextInputActive)()) paste(world.desktopInput().text);
            }
            break;
        case SDL_TEXTINPUT:
            world.desktopInput().text += e.text.text;
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // SDL reverses the sign of a flipped wheel, and negating it undoes that. Several wheel
            // events in one frame add up.
            world.desktopInput().wheel += float(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button != SDL_BUTTON_LEFT) {
                secondaryDown_ = true;
                break;
            }
            // Mouse events made from touches are refused here as well as by the hint, and the real
            // mouse is ignored while a finger is the pointer.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerActive_) break;
            // A second press without a release between counts as a move, so the pointer never sees
            // two presses in a row.
            if (!down_) pointer_.press(fromWindow(e.button.x, e.button.y));
            else pointer_.move(fromWindow(e.button.x, e.button.y));
            down_ = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button != SDL_BUTTON_LEFT) {
                secondaryDown_ = false;
                break;
            }
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerActive_) break;
            // A release whose press was not taken, for example because a finger was active then,
            // only moves the pointer.
            if (down_) pointer_.release(fromWindow(e.button.x, e.button.y));
            else pointer_.move(fromWindow(e.button.x, e.button.y));
            down_ = false;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || fingerActive_) break;
            pointer_.move(fromWindow(e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
            if (fingerActive_ || down_) break;  // only the first finger is the pointer
            fingerActive_ = true;
            finger_ = static_cast<long long>(e.tfinger.fingerId);
            // Finger positions are fractions of the window, with y counted from the top: 0.25 on a
            // drawable 600 pixels high becomes 450.
            pointer_.press(glm::vec2(e.tfinger.x * float(px.x), (1.0f - e.tfinger.y) * float(px.y)));
            down_ = true;
            break;
        case SDL_FINGERMOTION:
            if (!fingerActive_ || static_cast<long long>(e.tfinger.fingerId) != finger_) break;
            pointer_.move(glm::vec2(e.tfinger.x * float(px.x), (1.0f - e.tfinger.y) * float(px.y)));
            break;
        case SDL_FINGERUP:
            // Only the finger that pressed may release; lifting another one changes nothing.
            if (!fingerActive_ || static_cast<long long>(e.tfinger.fingerId) != finger_) break;
            pointer_.release(glm::vec2(e.tfinger.x * float(px.x), (1.0f - e.tfinger.y) * float(px.y)));
            fingerActive_ = false;
            down_ = false;
            break;
        default:
            break;
    }
}

double SdlBackend::beginFrame(World& world) {
    if (!window_) return 1.0 / 60.0;  // never opened: SDL may not even be loaded
    const std::uint64_t now = SDL_CALL(SDL_GetPerformanceCounter)();
    const double freq = double(SDL_CALL(SDL_GetPerformanceFrequency)());
    double real = lastBegin_ ? double(now - lastBegin_) / freq : 1.0 / 60.0;
    lastBegin_ = now;

    DesktopInput& desk = world.desktopInput();
    // Emptied before the queue is read, so keys, text and wheel hold just what arrived for this
    // frame.
    desk.pressed.clear();
    desk.text.clear();
    desk.wheel = 0.0f;
    SDL_Event e;
    while (SDL_CALL(SDL_PollEvent)(&e)) handleEvent(world, &e);
#ifndef __EMSCRIPTEN__
    // Minimised, hidden or in the background nobody sees a frame: sleep in the event queue until
    // the window comes back (or the player quits) instead of drawing. The stage resumes where it
    // was, as if no time had passed.
    if (asleep()) {
        while (asleep() && !world.quitRequested() && SDL_CALL(SDL_WaitEvent)(&e)) handleEvent(world, &e);
        while (SDL_CALL(SDL_PollEvent)(&e)) handleEvent(world, &e);
        // Both clocks restart on waking. Otherwise the next frame's length would include the whole
        // sleep, and pacing would measure from before it.
        real = 1.0 / 60.0;
        lastBegin_ = SDL_CALL(SDL_GetPerformanceCounter)();
        lastPresent_ = lastBegin_;
    }
#endif

    // Published only once the queue is empty, so the world sees the pointer after all of this
    // frame's events.
    pointer_.publish(world.pointer());
    const SDL_Keymod mods = SDL_CALL(SDL_GetModState)();
    desk.ctrl = (mods & (KMOD_CTRL | KMOD_GUI)) != 0;
    desk.shift = (mods & KMOD_SHIFT) != 0;
    desk.alt = (mods & KMOD_ALT) != 0;
    desk.secondaryHeld = secondaryDown_;

    const glm::ivec2 size = drawableSize();
    // A zero size leaves the previous screen size in place.
    if (size.x > 0 && size.y > 0) {
        world.screen().width = size.x;
        world.screen().height = size.y;
    }
    // Any vSyncCount above 0 means an interval of 1, and the driver is called only when the
    // interval changes.
    const int interval = world.time().vSyncCount > 0 ? 1 : 0;
    if (interval != swapInterval_) {
        SDL_CALL(SDL_GL_SetSwapInterval)(interval);
        swapInterval_ = interval;
    }
    return real;
}

void SdlBackend::readBack() {
    const glm::ivec2 size = drawableSize();
    if (size.x <= 0 || size.y <= 0) return;
    std::vector<std::uint8_t> bottomUp(std::size_t(size.x) * size.y * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    frame_.resize(bottomUp.size());
    const std::size_t row = std::size_t(size.x) * 4;
    // OpenGL returns the bottom row first while frame_ holds the top row first: at height 3, row 0
    // comes from row 2.
    for (int y = 0; y < size.y; ++y)
        std::memcpy(&frame_[std::size_t(y) * row], &bottomUp[std::size_t(size.y - 1 - y) * row], row);
    // Alpha left over from blending would make the saved picture see-through, so every pixel is
    // made opaque.
    for (std::size_t i = 3; i < frame_.size(); i += 4) frame_[i] = 255;
    frameW_ = size.x;
    frameH_ = size.y;
}

// The frame goes into a pixel buffer: the driver copies it there when it can, and the frame is
// only mapped into memory when a screenshot is written.
void SdlBackend::keepOnGraphicsSide() {
    const glm::ivec2 size = drawableSize();
    if (size.x <= 0 || size.y <= 0) return;
    const auto bytes = GLsizeiptr(std::size_t(size.x) * std::size_t(size.y) * 4);
    if (!kept_) glGenBuffers(1, &kept_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, kept_);
    // Storage is allocated again only when the drawable's size changes; otherwise the new frame
    // overwrites the old one.
    if (size != keptSize_) glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, the last argument is an offset into it, so null means its start
    // and not a missing address.
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Left bound, the buffer would make readBack's glReadPixels take its memory address as an
    // offset.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    keptSize_ = size;
}

bool SdlBackend::readKept() {
    if (!kept_ || keptSize_.x <= 0 || keptSize_.y <= 0) return false;
    const std::size_t row = std::size_t(keptSize_.x) * 4;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, kept_);
    const auto* bottomUp = static_cast<const std::uint8_t*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(row * std::size_t(keptSize_.y)), GL_MAP_READ_BIT));
    // Mapping can fail and give null; frame_ then stays as it was, and the buffer is unbound
    // either way.
    if (bottomUp) {
        frame_.resize(row * std::size_t(keptSize_.y));
        for (int y = 0; y < keptSize_.y; ++y)
            std::memcpy(&frame_[std::size_t(y) * row], bottomUp + std::size_t(keptSize_.y - 1 - y) * row, row);
        for (std::size_t i = 3; i < frame_.size(); i += 4) frame_[i] = 255;
        frameW_ = keptSize_.x;
        frameH_ = keptSize_.y;
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return bottomUp != nullptr;
}

void SdlBackend::endFrame(World& world) {
    if (!window_) return;
    if (world.frameDrawn()) {
        // Copied before the swap, since the back buffer's contents are undefined after it. A
        // direct read into memory takes precedence over the pixel buffer.
        if (capture_) readBack();
        else if (keepLast_) keepOnGraphicsSide();
        SDL_CALL(SDL_GL_SwapWindow)(win(window_));
    }
    const int target = world.time().targetFrameRate;
    const double freq = double(SDL_CALL(SDL_GetPerformanceFrequency)());
    // With vertical sync on, the swap does the waiting, so the loop is paced here only without it.
    if (paced_ && world.time().vSyncCount <= 0 && target > 0) {
        const auto period = static_cast<std::uint64_t>(freq / target);
        // Counted from the previous deadline and not from the present time, so small overruns do
        // not add up over many frames.
        const std::uint64_t deadline = lastPresent_ + period;
        std::uint64_t now = SDL_CALL(SDL_GetPerformanceCounter)();
        // Sleep most of the wait and spin the last millisecond for an even pace.
        while (now < deadline) {
            const double left = double(deadline - now) / freq;
            // With 10 ms left this sleeps for about 9 and the loop spins through the rest; at 2 ms
            // or less it does not sleep, because a delay may overrun.
            if (left > 0.002) SDL_CALL(SDL_Delay)(static_cast<Uint32>((left - 0.001) * 1000.0));
            now = SDL_CALL(SDL_GetPerformanceCounter)();
        }
        // After a long stall start a fresh pace instead of racing to catch up.
        lastPresent_ = now - lastPresent_ > 4 * period ? now : deadline;
    } else {
        // Kept current while pacing is off, so that turning it on later starts from the latest
        // frame.
        lastPresent_ = SDL_CALL(SDL_GetPerformanceCounter)();
    }
}

bool SdlBackend::lastFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    // A frame held only in the pixel buffer does not count; it must have been read into frame_
    // first.
    if (frame_.empty()) return false;
    rgba = frame_;
    width = frameW_;
    height = frameH_;
    return true;
}

bool SdlBackend::saveScreenshot(const std::string& pngPath, std::string* error) {
    if (frame_.empty() && keepLast_) readKept();
    if (frame_.empty()) {
        if (!window_) {
            if (error) *error = "no window to read from";
            return false;
        }
        // Last resort: read straight from the window. It leaves frame_ empty when the drawable has
        // no size, which the next test catches.
        readBack();
    }
    if (frame_.empty()) {
        if (error) *error = "nothing was drawn";
        return false;
    }
    if (!stbi_write_png(pngPath.c_str(), frameW_, frameH_, 4, frame_.data(), frameW_ * 4)) {
        if (error) *error = "cannot write " + pngPath;
        return false;
    }
    return true;
}

}  // namespace engine
