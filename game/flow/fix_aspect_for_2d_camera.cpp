#include "game/flow/fix_aspect_for_2d_camera.h"

#include <cstdio>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/flow/main_code.h"

namespace game {

thread_local float FixAspectFor2DCamera::camera_orthographic_size = 5.0f;
thread_local float FixAspectFor2DCamera::camera_orthographic_size_width = 2.8f;

namespace {

std::string decimal(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

}  // namespace

void FixAspectFor2DCamera::awake() {
    // Only a refit after a resize needs the controller (to place the stage label again).
    engine::guarded([&] { mainCode_ = engine::need(engine::need(find("MainCode"))->getComponent<MainCode>()); });
}

void FixAspectFor2DCamera::start() {
    engine::guarded([&] {
        sceneSize_ = engine::need(object().getComponent<engine::Camera>())->orthographicSize;
        fit();
    });
}

void FixAspectFor2DCamera::update() {
    const engine::Screen& screen = world().screen();
    if (screen.width == fittedWidth_ && screen.height == fittedHeight_) return;
    engine::guarded([&] {
        engine::need(object().getComponent<engine::Camera>())->orthographicSize = sceneSize_;
        if (!fit()) return;
        if (MainCode* m = mainCode_.get()) engine::guarded([&] { m->placeStage(); });
    });
}

float FixAspectFor2DCamera::fittedSize(float aspect, float sceneSize) {
    return aspect < kReferenceAspect ? (1.0f / (aspect / kReferenceAspect)) * 5.0f : sceneSize;
}

glm::vec2 FixAspectFor2DCamera::carryPoint(glm::vec2 p, int fromWidth, int fromHeight) const {
    const engine::Screen& now = world().screen();
    if (fromWidth <= 0 || fromHeight <= 0 || now.width <= 0 || now.height <= 0) return p;
    if (now.width == fromWidth && now.height == fromHeight) return p;
    const auto* camera = object().getComponent<engine::Camera>();
    if (!camera) return p;
    // Both views are fitted from the scene's size and share their centre, so only the scale of
    // each matters. This frame's fit may not have run yet: work it out instead of reading it.
    const float base = sceneSize_ > 0.0f ? sceneSize_ : camera->orthographicSize;
    const glm::vec2 from{float(fromWidth), float(fromHeight)}, to{float(now.width), float(now.height)};
    const float a0 = from.x / from.y, a1 = to.x / to.y;
    const float s0 = fittedSize(a0, base), s1 = fittedSize(a1, base);
    const glm::vec2 offset = (p / from - 0.5f) * glm::vec2(s0 * a0, s0);
    return (offset / glm::vec2(s1 * a1, s1) + 0.5f) * to;
}

bool FixAspectFor2DCamera::fit() {
    engine::Camera& camera = *engine::need(object().getComponent<engine::Camera>());
    const engine::Screen& screen = world().screen();
    // A screen without a size (a window not yet laid out) would publish NaN sizes and put
    // the stage label nowhere; keep the last good values instead.
    if (screen.width <= 0 || screen.height <= 0) return false;
    fittedWidth_ = screen.width;
    fittedHeight_ = screen.height;
    const float a = static_cast<float>(screen.width) / static_cast<float>(screen.height);
    camera.orthographicSize = fittedSize(a, camera.orthographicSize);
    camera_orthographic_size = camera.orthographicSize;
    log("### camera_orthographic_size..." + decimal(camera_orthographic_size));
    camera_orthographic_size_width = a * camera_orthographic_size;
    log("### camera_orthographic_size_width..." + decimal(camera_orthographic_size_width));
    return true;
}

}  // namespace game
