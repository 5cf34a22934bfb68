#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace game {

/// As LookAtSmoothCode, but toward the target seen in the horizontal plane, so the object only
/// turns about the vertical axis. Actors point `lookTransform` at run time.
class LookAtSmoothXZCode : public engine::Behaviour {
public:
    float time = 5.0f;
    engine::Ref<engine::Object> lookTransform;

    static void describe(engine::FieldSet<LookAtSmoothXZCode>& f);
    void update() override;
};

}  // namespace game
