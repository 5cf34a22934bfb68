/*
 * Turns contact with a hazard into a knock-out, chosen by the touched object's exact name; the
 * collision callback only forwards to the free function.
 */
#include "game/actors/trap_code.h"

#include "engine/core/object.h"
#include "engine/physics/collision.h"
#include "game/actors/chara_code.h"

namespace game {

void trapContact(engine::Object& other) {
    if (other.name() == "chara")
        if (CharaCode* chara = other.getComponent<CharaCode>()) chara->hitTrap();
    // The bear is reached through the `TrapVictim` interface, and only its first live victim
    // component is hit.
    if (other.name() == "bear")
        for (auto& c : other.components())
            if (auto* bear = dynamic_cast<TrapVictim*>(c.get()); bear && c->alive()) {
                bear->hitTrap();
                break;
            }
}

void TrapCode::onCollisionEnter(engine::Collision& collision) { trapContact(collision.gameObject()); }

}  // namespace game
