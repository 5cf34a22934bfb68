#pragma once
#include "engine/core/behaviour.h"

#include <string>

namespace game {

/// Names of the blocks and of the bridges that the stroke can mark (a "trigger" child's parent).
bool isStrokeBlockName(const std::string& name);
bool isStrokeBridgeName(const std::string& name);

/// The stroke trigger, riding on the tip marker: marks the block or bridge whose "trigger" child
/// enters its volume, recognising the piece by its object name.
class TriggerCode : public engine::Behaviour {
public:
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
