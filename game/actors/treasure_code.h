#pragma once
#include "engine/core/behaviour.h"

namespace game {

/// A reward the player's character reaches on contact; it counts as the goal.
class TreasureCode : public engine::Behaviour {
public:
    void onCollisionEnter(engine::Collision& collision) override;
};

}  // namespace game
