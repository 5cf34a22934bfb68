#pragma once
#include "engine/core/behaviour.h"

namespace game {

/// The stroke trigger, riding on the tip marker: marks the block or bridge whose "trigger" child
/// enters its volume, recognising the piece by its object name.
class TriggerCode : public engine::Behaviour {
public:
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
