#include "game/drawing/look_at_code.h"

#include "engine/core/object.h"
#include "engine/math/orientation.h"

namespace game {

void LookAtCode::describe(engine::FieldSet<LookAtCode>& f) { f.field("lookTransform", &LookAtCode::lookTransform); }

void LookAtCode::update() {
    engine::guarded([&] {
        const glm::vec3 d = lookTransform->transform().position() - transform().position();
        // Standing on the target gives no direction: keep the current orientation.
        if (glm::dot(d, d) > 0.0f) transform().setRotation(engine::lookRotation(d));
    });
}

}  // namespace game
