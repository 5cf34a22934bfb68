/*
 * Reports a touch to the character's own `hitTreasure()`; an object not named "chara", or one
 * without `CharaCode`, is passed over.
 */
#include "game/actors/treasure_code.h"

#include "engine/core/object.h"
#include "engine/physics/collision.h"
#include "game/actors/chara_code.h"

namespace game {

void TreasureCode::onCollisionEnter(engine::Collision& collision) {
    engine::Object& other = collision.gameObject();
    if (other.name() == "chara")
        if (CharaCode* chara = other.getComponent<CharaCode>()) chara->hitTreasure();
}

}  // namespace game
