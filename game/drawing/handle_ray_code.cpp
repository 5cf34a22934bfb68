/*
 * Follows the pointer across the scene and turns its path into a stroke that marks, and on release
 * breaks, pieces. Each frame update passes the pointer's events to checkRay, which casts a ray and
 * works from the point it hits. Stored points feed two consumers: mark sweeps the trigger along
 * each new stretch, and meshCreate draws the same stretches as a ribbon. point is the index of the
 * last stored point, so it also equals the number of segments, and -1 means no stroke.
 */
#include "game/drawing/handle_ray_code.h"

#include <glm/geometric.hpp>

#include "engine/audio/audio_system.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "game/actors/block_code.h"
#include "game/actors/bridge_code.h"
#include "game/actors/trigger_code.h"
#include "game/drawing/mesh_create_code.h"
#include "game/flow/main_code.h"
#include "game/sounds/game_sounds.h"

namespace game {

namespace {
// Far off to the side: the place where the tip marker and the finger are put when they should not
// be seen.
const glm::vec3 kParked(-1000.0f, 0.0f, 0.0f);
}  // namespace

void HandleRayCode::describe(engine::FieldSet<HandleRayCode>& f) {
    f.field("prefabFinger", &HandleRayCode::prefabFinger)
        .field("meshCreateCode", &HandleRayCode::meshCreateCode)
        .field("handleCamera", &HandleRayCode::handleCamera)
        .field("objectMark", &HandleRayCode::objectMark)
        .field("objectStart", &HandleRayCode::objectStart)
        .field("objectEnd", &HandleRayCode::objectEnd);
}

void HandleRayCode::awake() {
    if (engine::Object* o = find("MainCode")) mainCode = o->getComponent<MainCode>();
}

void HandleRayCode::start() {
    ignore = false;
    touch = false;
    count = 0;
    distance = 1000.0f;
    status = STATUS_NULL;
    point = -1;
    engine::guarded([&] {
        const glm::vec3 at = objectMark->transform().position();
        objectFinger = world().spawn(*engine::need(prefabFinger.get()), at, glm::quat(1, 0, 0, 0));
        objectFinger->transform().setPosition(at);
    });
}

void HandleRayCode::update() {
    if (ignore) return;
    if (MainCode* m = mainCode.get(); m && m->setting) return;
    // The three tests are not exclusive, so a press and a hold reported in one frame are both
    // handled, with the press first to store the starting point.
    const engine::Pointer& p = world().scenePointer();
    if (p.wentDown) checkRay(DOWN);
    if (p.held) checkRay(DOWNING);
    if (p.wentUp) checkRay(UP);
    // The finger is placed after the events so that it takes the marker's position from this
    // frame. When a release has parked the marker, the finger goes with it.
    if (MainCode* m = mainCode.get()) {
        engine::guarded([&] {
            objectFinger->transform().setPosition(m->finger ? objectMark->transform().position() : kParked);
        });
    }
}

void HandleRayCode::checkRay(int type) {
    engine::guarded([&] {
        const engine::Ray ray = handleCamera->screenPointToRay(world().scenePointer().position);
        engine::RaycastHit hit;
        // A miss leaves only the guarded block: marker, stroke and status stay as they were, and
        // touch is still set below.
        if (!world().system<engine::PhysicsWorld>().raycast(ray.origin, ray.direction, distance, hit)) return;
        const glm::vec3 h = hit.point;
        objectMark->transform().setPosition(glm::vec3(h.x, h.y, h.z - 1.0f));
        if (type == DOWN) {
            engine::guarded([&] { objectStart->transform().setPosition(h); });
            status = STATUS_DOWNING;
            addPoint(h);
        } else if (type == DOWNING) {
            addPoint(h);
            scratch(h);
            meshCreate();
        } else if (type == UP) {
            // The lift position moves the end object but is not added to the stroke.
            engine::guarded([&] { objectEnd->transform().setPosition(h); });
            status = STATUS_FINISH;
            resetPoint();
            // A missing builder must not keep the marked pieces from breaking.
            engine::guarded([&] { meshCreateCode->reset(); });
            releasePass("blocks", true);
            releasePass("bridges", false);
            count = count + 1;
        }
    });
    touch = true;
}

void HandleRayCode::releasePass(const char* group, bool blocks) {
    engine::Object* g = find(group);
    if (!g) return;
    const std::size_t n = g->childCount();
    // The count is taken up front so that children added during the pass are not visited, and the
    // second test keeps the index valid if breaking a piece shrinks the list.
    for (std::size_t i = 0; i < n && i < g->childCount(); ++i) {
        engine::Object* child = g->child(i);
        engine::guarded([&] {
            if (blocks) {
                if (BlockCode* b = child->getComponent<BlockCode>()) b->broken();
            } else if (BridgeCode* b = child->getComponent<BridgeCode>()) {
                b->broken();
            }
        });
    }
}

void HandleRayCode::scratch(const glm::vec3& at) {
    const float dt = deltaTime();
    // The pen scratches only between two held frames in a row that both met the surface.
    const long frame = world().time().frameCount;
    // A pen that has just landed, or a frame without elapsed time, gives speed 0. This avoids both
    // a jump measured from the previous stroke's end and a division by zero.
    const float speed = penFrame_ == frame - 1 && dt > 0.0f ? glm::distance(at, penLast_) / dt : 0.0f;
    penLast_ = at;
    penFrame_ = frame;
    // A finger sweeping the width of the view in a second is full loudness; a resting one is quiet.
    const float level = glm::clamp((speed - 0.3f) / 6.0f, 0.0f, 1.0f);
    // At 3.3 units a second the level is 0.5, so hold gets 0.475 and 1.025. At 0.3 or slower it is
    // not called at all.
    if (level > 0.0f) world().system<engine::AudioSystem>().hold(sound::kDraw, 0.25f + 0.45f * level, 0.9f + 0.25f * level);
}

void HandleRayCode::addPoint(const glm::vec3& vec) {
    // Full means point is 255, the last index of 256; storing another would write past the array.
    if (point + 1 >= kPointCapacity) {
        // A full stroke stops growing, but the tip still marks what it goes on to cross, as
        // wide as the ribbon.
        if (glm::distance(vec, tipMarked_) <= POINT_DISTANCE) return;
        mark(tipMarked_, vec);
        tipMarked_ = vec;
        return;
    }
    // The first point of a stroke has nothing to be compared with, so it is stored wherever it
    // lies.
    if (point != -1 && glm::distance(vec, point_array[static_cast<std::size_t>(point)]) <= POINT_DISTANCE) return;
    point = point + 1;
    point_array[static_cast<std::size_t>(point)] = vec;
    tipMarked_ = vec;
    if (point == 0) return;
    // The ribbon is the stroke's volume: its new stretch marks what it covers, no more and no
    // less than the player sees it cross.
    const auto i = static_cast<std::size_t>(point);
    mark(point_array[i - 1], point_array[i]);
}

void HandleRayCode::mark(const glm::vec3& from, const glm::vec3& to) {
    engine::guarded([&] {
        // The trigger is looked up once and kept, and looked up again only if objectMark now names
        // another object.
        if (!markTrigger_ || &markTrigger_->object() != objectMark.get())
            markTrigger_ = engine::need(objectMark->getComponent<TriggerCode>());
        markTrigger_->sweep(from, to, meshCreateCode->ribbonHalfWidth());
    });
}

// The old coordinates stay in the array but are out of use: the next stroke overwrites them from
// index 0.
void HandleRayCode::resetPoint() {
    point = -1;
    ribbonSegments_ = -1;
    if (markTrigger_) markTrigger_->clearSwept();
    engine::guarded([&] { objectMark->transform().setPosition(kParked); });
}

void HandleRayCode::meshCreate() {
    MeshCreateCode& m = *meshCreateCode;
    // Appending is allowed only if the builder still shows exactly what this stroke last drew;
    // otherwise the ribbon is rebuilt from all points. With 3 segments shown and point at 5,
    // segments 3 and 4 are added, the last joining points 4 and 5.
    if (ribbonSegments_ >= 0 && ribbonSegments_ <= point && m.showsSegments(ribbonSegments_)) {
        for (int i = ribbonSegments_; i < point; ++i)
            m.appendSegment(point_array[static_cast<std::size_t>(i)], point_array[static_cast<std::size_t>(i) + 1]);
        ribbonSegments_ = point;
        return;
    }
    ribbonSegments_ = -1;  // stays so if the rebuild below is abandoned
    m.reset();
    m.setVecsCount(point);
    for (int i = 0; i < point; ++i)
        m.addVecs(i, point_array[static_cast<std::size_t>(i)], point_array[static_cast<std::size_t>(i) + 1]);
    m.createAndShowMesh();
    ribbonSegments_ = point;
}

// Clearing the flag restores nothing: input simply resumes with no stored points. Setting it skips
// the release pass, so no piece is asked to break.
void HandleRayCode::setIgnore(bool flag) {
    ignore = flag;
    if (flag) {
        resetPoint();
        engine::guarded([&] { meshCreateCode->reset(); });
    }
}

}  // namespace game
