/*
 * Takes a bridge from intact through marked to broken, with the look and the break effect shared
 * with blocks. A call of broken() without an earlier rayHit() does nothing, and contact matters
 * only while PARAM_DAMAGE is 1.
 */
#include "game/actors/bridge_code.h"

#include "engine/core/object.h"
#include "engine/physics/collision.h"
#include "game/actors/block_code.h"
#include "game/actors/trap_code.h"

namespace game {

void BridgeCode::describe(engine::FieldSet<BridgeCode>& f) {
    f.field("PARAM_DAMAGE", &BridgeCode::PARAM_DAMAGE)
        .field("prefabEffect", &BridgeCode::prefabEffect)
        .field("materials", &BridgeCode::materials)
        .field("body", &BridgeCode::body)
        .field("trigger", &BridgeCode::trigger);
}

void BridgeCode::start() { status = 0; }

void BridgeCode::onCollisionEnter(engine::Collision& collision) {
    if (PARAM_DAMAGE != 1) return;
    engine::guarded([&] { trapContact(collision.gameObject()); });
}

void BridgeCode::rayHit() {
    if (status != 0) return;
    engine::guarded([&] { showMarked(*body, materials); });
    status = 1;
}

void BridgeCode::broken() {
    if (status != 1) return;
    engine::guarded([&] { spawnBreakEffect(prefabEffect, *body); });
    // The whole object goes, unlike a block, which switches off its parts one by one.
    object().setActive(false);
    status = 2;
}

}  // namespace game
