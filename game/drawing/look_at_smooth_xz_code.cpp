/*
 * Eases an object round to face a target's horizontal position, ignoring any difference in height.
 */
#include "game/drawing/look_at_smooth_xz_code.h"

#include "engine/core/object.h"
#include "engine/math/orientation.h"

namespace game {

void LookAtSmoothXZCode::describe(engine::FieldSet<LookAtSmoothXZCode>& f) {
    f.field("time", &LookAtSmoothXZCode::time).field("lookTransform", &LookAtSmoothXZCode::lookTransform);
}

void LookAtSmoothXZCode::update() {
    engine::Object* target = lookTransform.get();
    if (!target) return;
    // Both heights become 0 below: a target at (3, 9, 4) seen from (0, 2, 0) gives the direction
    // (3, 0, 4).
    const glm::vec3 t = target->transform().position();
    const glm::vec3 o = transform().position();
    // No horizontal offset gives the unturned orientation (forward along +z).
    const glm::quat goal = engine::lookRotation(glm::vec3(t.x, 0.0f, t.z) - glm::vec3(o.x, 0.0f, o.z));
    transform().setRotation(engine::slerpClamped(transform().rotation(), goal, deltaTime() * time));
}

}  // namespace game
