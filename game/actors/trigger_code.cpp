/*
 * Marks the pieces a drawn stroke crosses. `sweep` turns a stretch of ribbon into a turned box,
 * asks the physics world which triggers lie in it and hands each one not yet in `entered_` to
 * `onTriggerEnter`, which calls `rayHit()` on the parent block or bridge. `clearSwept` has to run
 * between strokes, or the next sweep would skip what the last one covered.
 */
#include "game/actors/trigger_code.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game/actors/block_code.h"
#include "game/actors/bridge_code.h"

namespace game {

bool isStrokeBlockName(const std::string& n) {
    return n == "block" || n == "block_bridge" || n == "block_bridge_damage";
}

bool isStrokeBridgeName(const std::string& n) {
    return n == "bridge" || n == "bridge_tumikiA" || n == "bridge_tumikiB" || n == "bridge_tumikiC" ||
           n == "bridge_tumikiD" || n == "bridge_tumikiE";
}

void TriggerCode::onTriggerEnter(engine::Collider& other) {
    engine::Object& entering = other.object();
    log("*** name:" + entering.name());
    if (entering.name() != "trigger") return;
    engine::Object* parent = entering.parent();
    if (!parent) return;
    engine::guarded([&] {
        if (isStrokeBlockName(parent->name())) engine::need(parent->getComponent<BlockCode>())->rayHit();
    });
    engine::guarded([&] {
        if (isStrokeBridgeName(parent->name())) engine::need(parent->getComponent<BridgeCode>())->rayHit();
    });
}

void TriggerCode::sweep(const glm::vec3& a, const glm::vec3& b, float halfWidth) {
    const glm::vec3 d(b.x - a.x, b.y - a.y, 0.0f);
    const float length = glm::length(d);
    // The negated comparisons also reject NaN. A stretch of zero length has no direction to turn
    // the box to.
    if (!(length > 0.0f) || !(halfWidth > 0.0f)) return;
    // The stretch seen along the camera's axis: a box along the segment, the ribbon's width
    // across, and deep enough to reach every piece whatever surface the finger's ray met.
    constexpr float kDepth = 100.0f;
    const glm::vec3 centre((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
    const glm::quat turn = glm::angleAxis(std::atan2(d.y, d.x), glm::vec3(0.0f, 0.0f, 1.0f));
    // The sizes are half extents: from (0, 0) to (3, 4) with a half width of 0.5, the box is 2.5
    // by 0.5 by 100, turned about 53 degrees around z.
    world().system<engine::PhysicsWorld>().overlapTriggers(centre, glm::vec3(length * 0.5f, halfWidth, kDepth), turn,
                                                          found_);
    for (engine::Collider* c : found_) {
        const bool before = std::any_of(entered_.begin(), entered_.end(), [&](const auto& r) { return r.get() == c; });
        if (before) continue;
        // Neighbouring stretches overlap the same trigger, so it is remembered before it is
        // handled.
        entered_.emplace_back(c);
        onTriggerEnter(*c);
    }
}

void TriggerCode::clearSwept() { entered_.clear(); }

}  // namespace game
