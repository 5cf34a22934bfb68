#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace game {

/// Every frame, turns its object so that its forward axis points at the target, world +y up.
class LookAtCode : public engine::Behaviour {
public:
    engine::Ref<engine::Object> lookTransform;

    static void describe(engine::FieldSet<LookAtCode>& f);
    void update() override;
};

}  // namespace game
