/*
 * Eases an object's rotation toward a target that may move, and leaves it alone while no target is
 * set.
 */
#include "game/drawing/look_at_smooth_code.h"

#include "engine/core/object.h"
#include "engine/math/orientation.h"

namespace game {

void LookAtSmoothCode::describe(engine::FieldSet<LookAtSmoothCode>& f) {
    f.field("time", &LookAtSmoothCode::time).field("lookTransform", &LookAtSmoothCode::lookTransform);
}

void LookAtSmoothCode::update() {
    engine::Object* target = lookTransform.get();
    if (!target) return;
    const glm::vec3 d = target->transform().position() - transform().position();
    const glm::quat goal = engine::lookRotation(d);
    // At time 1, a 0.02 s frame covers 2% of the remaining angle, so the turn slows near the goal.
    transform().setRotation(engine::slerpClamped(transform().rotation(), goal, deltaTime() * time));
}

}  // namespace game
