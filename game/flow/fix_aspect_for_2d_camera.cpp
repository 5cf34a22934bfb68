#include "game/flow/fix_aspect_for_2d_camera.h"

#include <cstdio>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"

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

void FixAspectFor2DCamera::start() {
    engine::guarded([&] {
        engine::Camera& camera = *engine::need(object().getComponent<engine::Camera>());
        const engine::Screen& screen = world().screen();
        // A screen without a size (a window not yet laid out) would publish NaN sizes and put
        // the stage label nowhere; keep the last good values instead.
        if (screen.width <= 0 || screen.height <= 0) return;
        const float a = static_cast<float>(screen.width) / static_cast<float>(screen.height);
        if (a < kReferenceAspect) camera.orthographicSize = (1.0f / (a / kReferenceAspect)) * 5.0f;
        camera_orthographic_size = camera.orthographicSize;
        log("### camera_orthographic_size..." + decimal(camera_orthographic_size));
        camera_orthographic_size_width = a * camera_orthographic_size;
        log("### camera_orthographic_size_width..." + decimal(camera_orthographic_size_width));
    });
}

}  // namespace game
