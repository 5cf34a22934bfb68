#pragma once
#include <glm/vec2.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace game {

/// Turns its object about the world z axis so that its local x axis points at the target in the
/// x-y plane, only when asked (the stroke mesh builder's anchors).
class LookPointCode : public engine::Behaviour {
public:
    engine::Ref<engine::Object> lookTransform;

    static void describe(engine::FieldSet<LookPointCode>& f);
    /// Turns the object now; the result is a pure turn about z, whatever it was before.
    void updatePointAngle();
    /// Direction from P1 to P2 in degrees, -180 to 180, 0 toward +x; 0 for equal points.
    static float GetAngle(const glm::vec2& p1, const glm::vec2& p2);
};

}  // namespace game
