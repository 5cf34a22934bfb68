#include "game/hints/hint_ghost_code.h"

#include <glm/geometric.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/drawing/handle_ray_code.h"
#include "game/drawing/mesh_create_code.h"
#include "game/flow/fix_aspect_for_2d_camera.h"

namespace game {

namespace {
const glm::vec3 kParked(-1000.0f, 0.0f, 0.0f);
// The ghost is drawn in front of the whole stage, so that nothing hides it: the help marker
// stands at about z = -1.2 and the stroke's markers one unit in front of the surfaces. The view
// is orthographic, so the depth does not move it on the screen. The ribbon's points lie at z = 0
// and its object stands in front (see the template): translucent things are drawn in the order
// of their objects' depths.
constexpr float kRibbonZ = 0.0f;
constexpr float kFingerZ = -3.2f;
}  // namespace

void HintGhostCode::describe(engine::FieldSet<HintGhostCode>& f) {
    f.field("meshCreateCode", &HintGhostCode::meshCreateCode).field("objectFinger", &HintGhostCode::objectFinger);
}

void HintGhostCode::play(const engine::PointerTrack& track, long firstFrame) {
    track_ = track;
    cursor_ = engine::TrackCursor(&track_);
    firstFrame_ = firstFrame;
    playing_ = true;
    lifted_ = done_ = false;
    points_.clear();
    points_.reserve(kPointCapacity);
    // The stroke's own camera, fitted to the screen the track was recorded on.
    engine::guarded([&] {
        HandleRayCode& ray = *engine::need(engine::need(find("HandleRayCode"))->getComponent<HandleRayCode>());
        camera_ = ray.handleCamera.get();
        float sceneSize = camera_->orthographicSize;
        if (auto* fit = camera_->object().getComponent<FixAspectFor2DCamera>(); fit && fit->sceneSize() > 0.0f)
            sceneSize = fit->sceneSize();
        const float aspect = static_cast<float>(track_.screenWidth) / static_cast<float>(track_.screenHeight);
        trackSize_ = FixAspectFor2DCamera::fittedSize(aspect, sceneSize);
    });
    waitForNextStroke();
}

bool HintGhostCode::waitForNextStroke() {
    const engine::PointerTrack::Event* e = cursor_.upcoming();
    glm::vec3 at;
    if (!e || e->phase != engine::PointerTrack::Phase::Down) return false;
    if (trackPoint(e->position, at)) placeFinger(at);
    return true;
}

bool HintGhostCode::trackPoint(glm::vec2 pixels, glm::vec3& out) const {
    engine::Camera* cam = camera_.get();
    if (!cam) return false;
    const float h = static_cast<float>(track_.screenHeight), w = static_cast<float>(track_.screenWidth);
    const float unit = 2.0f * trackSize_ / h;  // world units per track pixel
    const glm::vec3 eye = cam->object().transform().position();
    out = glm::vec3(eye.x + (pixels.x - 0.5f * w) * unit, eye.y + (pixels.y - 0.5f * h) * unit, kRibbonZ);
    return true;
}

void HintGhostCode::placeFinger(const glm::vec3& at) {
    engine::guarded([&] { objectFinger->transform().setPosition(glm::vec3(at.x, at.y, kFingerZ)); });
}

void HintGhostCode::update() {
    if (!playing_) return;
    const engine::Pointer& p = cursor_.advance(world().time().frameCount - firstFrame_);
    if (p.wentDown) {
        // The next stroke: a fresh ribbon.
        lifted_ = false;
        points_.clear();
    }
    if (lifted_) {
        linger_ -= deltaTime();
        if (linger_ > 0.0f) return;
        lifted_ = false;
        engine::guarded([&] { meshCreateCode->reset(); });
        if (!waitForNextStroke()) finish();
        return;
    }
    if (!p.held && !p.wentUp) return;
    glm::vec3 at;
    if (trackPoint(p.position, at)) {
        placeFinger(at);
        if (static_cast<int>(points_.size()) < kPointCapacity &&
            (points_.empty() || glm::distance(at, points_.back()) > kPointDistance)) {
            points_.push_back(at);
            rebuildRibbon();
        }
    }
    if (p.wentUp) {
        lifted_ = true;
        linger_ = kLingerSeconds;
    }
}

void HintGhostCode::rebuildRibbon() {
    engine::guarded([&] {
        MeshCreateCode& m = *meshCreateCode;
        const int segments = static_cast<int>(points_.size()) - 1;
        m.reset();
        m.setVecsCount(segments);
        for (int i = 0; i < segments; ++i)
            m.addVecs(i, points_[static_cast<std::size_t>(i)], points_[static_cast<std::size_t>(i) + 1]);
        m.createAndShowMesh();
    });
}

void HintGhostCode::finish() {
    playing_ = false;
    done_ = true;
    engine::guarded([&] { meshCreateCode->reset(); });
    engine::guarded([&] { objectFinger->transform().setPosition(kParked); });
}

}  // namespace game
