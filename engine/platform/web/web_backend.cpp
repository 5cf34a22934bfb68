#include "engine/platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/platform/web/web_page.h"

namespace engine {

namespace {

// The drawing buffer's longest side; beyond it a phone spends its time filling pixels no eye sees.
constexpr double kMaxBufferSide = 4096.0;

// The canvas's box on the page in CSS pixels (mouse positions arrive relative to the window).
EM_JS(void, js_canvas_rect, (const char* selector, double* out), {
    var c = document.querySelector(UTF8ToString(selector));
    var r = c ? c.getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
    HEAPF64[out >> 3] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});

EM_JS(void, js_page_ready, (), {
    if (typeof window.strokefallReady === 'function') window.strokefallReady();
});

WebBackend& backendOf(void* user) { return *static_cast<WebBackend*>(user); }

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebBackend& b = backendOf(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const glm::vec2 css(float(t.targetX), float(t.targetY));
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART: b.touchDown(t.identifier, css); break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE: b.touchMove(t.identifier, css); break;
            case EMSCRIPTEN_EVENT_TOUCHEND: b.touchUp(t.identifier, css, false); break;
            default: b.touchUp(t.identifier, css, true); break;
        }
    }
    return EM_TRUE;  // no scrolling, zooming or mouse copies of the touch
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebBackend& b = backendOf(user);
    const glm::vec2 client(float(e->clientX), float(e->clientY));
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0) return EM_FALSE;
            b.mouseDown(client);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e->button != 0) return EM_FALSE;
            b.mouseUp(client);
            return EM_FALSE;
        default:
            b.mouseMove(client);
            return EM_FALSE;
    }
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void* user) {
    // A notch is about 100 pixels, or 3 lines, of the page's own scrolling; down is toward the player.
    const double perNotch = e->deltaMode == DOM_DELTA_PIXEL ? 100.0 : e->deltaMode == DOM_DELTA_LINE ? 3.0 : 0.3;
    backendOf(user).wheelTurned(float(-e->deltaY / perNotch));
    return EM_TRUE;  // the page itself never scrolls
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    backendOf(user).visibilityChanged(e->hidden != 0);
    return EM_FALSE;
}

const char* onUnload(int, const void*, void* user) {
    backendOf(user).pageClosing();
    return nullptr;  // no "leave this page?" question
}

}  // namespace

WebBackend::WebBackend() = default;

WebBackend::~WebBackend() {
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

bool WebBackend::open(World& world, std::string& error, const std::string& canvasSelector) {
    world_ = &world;
    canvas_ = canvasSelector;
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    a.depth = EM_TRUE;
    a.stencil = EM_FALSE;
    a.antialias = EM_TRUE;
    a.preserveDrawingBuffer = EM_FALSE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(canvas_.c_str(), &a);
    if (ctx <= 0) {
        error = "this browser offers no WebGL 2";
        return false;
    }
    context_ = int(ctx);
    emscripten_webgl_make_context_current(ctx);

    const char* c = canvas_.c_str();
    emscripten_set_touchstart_callback(c, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(c, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(c, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(c, this, EM_TRUE, onTouch);
    // A press starts on the canvas; its moves and its release count wherever the mouse has gone.
    emscripten_set_mousedown_callback(c, this, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_wheel_callback(c, this, EM_TRUE, onWheel);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
    emscripten_set_beforeunload_callback(this, onUnload);
    fitCanvas();
    return true;
}

void WebBackend::fitCanvas() {
    double rect[4] = {0, 0, 0, 0};
    js_canvas_rect(canvas_.c_str(), rect);
    cssOrigin_ = glm::vec2(float(rect[0]), float(rect[1]));
    cssSize_ = glm::vec2(float(std::max(1.0, rect[2])), float(std::max(1.0, rect[3])));
    double ratio = emscripten_get_device_pixel_ratio();
    if (!(ratio > 0.0)) ratio = 1.0;
    ratio = std::min(ratio, kMaxBufferSide / double(std::max(cssSize_.x, cssSize_.y)));
    const glm::ivec2 want(std::max(1, int(std::lround(cssSize_.x * ratio))),
                          std::max(1, int(std::lround(cssSize_.y * ratio))));
    if (want != pixels_) {
        emscripten_set_canvas_element_size(canvas_.c_str(), want.x, want.y);
        pixels_ = want;
    }
}

glm::vec2 WebBackend::toScreen(glm::vec2 css) const {
    const glm::vec2 scale = glm::vec2(pixels_) / cssSize_;
    return {css.x * scale.x, float(pixels_.y) - css.y * scale.y};
}

void WebBackend::touchDown(long id, glm::vec2 css) {
    if (finger_ >= 0 || mouseHeld_) return;  // only the first finger is the pointer
    finger_ = id;
    pointer_.press(toScreen(css));
}

void WebBackend::touchMove(long id, glm::vec2 css) {
    if (id != finger_) return;
    pointer_.move(toScreen(css));
}

void WebBackend::touchUp(long id, glm::vec2 css, bool /*cancelled*/) {
    if (id != finger_) return;
    // A cancelled touch (the system took it) ends the stroke where it was, like a lift.
    pointer_.release(toScreen(css));
    finger_ = -1;
}

void WebBackend::mouseDown(glm::vec2 client) {
    if (finger_ >= 0 || mouseHeld_) return;
    mouseHeld_ = true;
    pointer_.press(toScreen(client - cssOrigin_));
}

void WebBackend::mouseMove(glm::vec2 client) {
    if (finger_ >= 0) return;
    pointer_.move(toScreen(client - cssOrigin_));
}

void WebBackend::mouseUp(glm::vec2 client) {
    if (!mouseHeld_) return;
    mouseHeld_ = false;
    pointer_.release(toScreen(client - cssOrigin_));
}

void WebBackend::visibilityChanged(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (!world_) return;
    world_->setPaused(hidden);
    // A hidden tab may be killed without a word: the log and the events written since the last
    // save go to lasting storage now.
    if (hidden) web::persistData();
    // The time away is not a frame: the first frame back counts as one 60th of a second.
    else lastBegin_ = 0.0;
}

void WebBackend::pageClosing() {
    if (!world_) return;
    world_->shutdown();
    web::persistData();
}

double WebBackend::beginFrame(World& world) {
    const double now = emscripten_get_now();
    const double real = lastBegin_ > 0.0 ? (now - lastBegin_) / 1000.0 : 1.0 / 60.0;
    lastBegin_ = now;
    fitCanvas();
    world.screen().width = pixels_.x;
    world.screen().height = pixels_.y;

    pointer_.publish(world.pointer());
    world.desktopInput().wheel = wheel_;
    wheel_ = 0.0f;
    return real;
}

void WebBackend::endFrame(World& /*world*/) {
    // The browser presents the drawing buffer when the animation frame returns.
}

bool WebBackend::frameDue(double nowMs) const {
    const int target = world_->time().targetFrameRate;
    if (target <= 0 || lastFrame_ <= 0.0) return true;
    // A little slack so a 60 Hz display's jitter never drops a frame at a target of 60.
    return nowMs - lastFrame_ >= 1000.0 / target - 3.0;
}

void WebBackend::animationFrame(void* self) {
    WebBackend& b = *static_cast<WebBackend*>(self);
    const double now = emscripten_get_now();
    if (b.hidden_ || !b.frameDue(now)) return;
    b.lastFrame_ = now;
    b.world_->runFrame();
    // Broken content leaves nothing to play: say so instead of showing a still page. A name that
    // no scene has is only refused, and the scene on screen plays on.
    if (!b.world_->sceneLoadError().empty() && !b.world_->sceneLoadFoundNoScene()) {
        b.world_->log().line("strokefall: " + b.world_->sceneLoadError() + " (the content is broken)");
        web::showPageMessage("Strokefall could not load its content. Reload the page to try again.");
        b.world_->shutdown();
        emscripten_cancel_main_loop();
        return;
    }
    if (b.world_->quitRequested()) {
        b.world_->shutdown();
        emscripten_cancel_main_loop();
    }
}

void WebBackend::run(World& world) {
    world_ = &world;
    js_page_ready();
    // 0 frames per second: the browser's animation frames set the pace. No simulated endless
    // loop: its unwinding would run the destructors of the caller's objects.
    emscripten_set_main_loop_arg(&WebBackend::animationFrame, this, 0, EM_FALSE);
}

}  // namespace engine
