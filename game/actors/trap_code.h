#pragma once
#include "engine/core/behaviour.h"

namespace engine {
class Collision;
class Object;
}  // namespace engine

namespace game {

/// What a trap knocks out. The character and the bear both take `hitTrap()`, each with its
/// own guard, so a trap never needs to know which one it met beyond the object's name.
class TrapVictim {
public:
    virtual ~TrapVictim() = default;
    virtual void hitTrap() = 0;
};

/// The contact rule of traps and damaging blocks and bridges: a touched "chara" or "bear"
/// takes `hitTrap()`. Any other name, or a named object without the behaviour, is left alone.
void trapContact(engine::Object& other);

/// A fixed hazard: knocks out every character or bear that touches it, for the whole stage.
class TrapCode : public engine::Behaviour {
public:
    void onCollisionEnter(engine::Collision& collision) override;
};

}  // namespace game
