#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace game {

/// Every frame while a target is set, turns its object toward the target by the fraction
/// frame duration x `time` of the remaining turn (world +y up).
class LookAtSmoothCode : public engine::Behaviour {
public:
    float time = 1.0f;
    engine::Ref<engine::Object> lookTransform;

    static void describe(engine::FieldSet<LookAtSmoothCode>& f);
    void update() override;
};

}  // namespace game
