#include "game/actors/trigger_code.h"

#include <string>

#include "engine/core/object.h"
#include "engine/physics/collider.h"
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

}  // namespace game
