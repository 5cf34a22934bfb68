/*
 * Sets an object's rotation about z at once, from the x-y direction to its target; nothing here
 * runs per frame.
 */
#include "game/drawing/look_point_code.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/math/orientation.h"

namespace game {

void LookPointCode::describe(engine::FieldSet<LookPointCode>& f) {
    f.field("lookTransform", &LookPointCode::lookTransform);
}

float LookPointCode::GetAngle(const glm::vec2& p1, const glm::vec2& p2) {
    // From (1, 1) to (1, 3) this is atan2(2, 0), or 90 degrees; swapping the points gives -90.
    return std::atan2(p2.y - p1.y, p2.x - p1.x) * engine::kRad2Deg;
}

void LookPointCode::updatePointAngle() {
    const glm::vec3 own = transform().position();
    const glm::vec3 target = lookTransform->transform().position();
    const float angle = GetAngle(glm::vec2(own.x, own.y), glm::vec2(target.x, target.y));
    transform().setRotation(engine::angleAxisDegrees(angle, glm::vec3(0.0f, 0.0f, 1.0f)));
}

}  // namespace game
