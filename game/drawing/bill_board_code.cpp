/*
 * Turns the object along the vector from itself to the camera, and keeps the old rotation when
 * both share a position, since no direction exists then.
 */
#include "game/drawing/bill_board_code.h"

#include "engine/core/object.h"
#include "engine/math/orientation.h"

namespace game {

void BillBoardCode::describe(engine::FieldSet<BillBoardCode>& f) { f.field("camera", &BillBoardCode::camera); }

void BillBoardCode::update() {
    engine::guarded([&] {
        const glm::vec3 d = camera->transform().position() - transform().position();
        if (glm::dot(d, d) > 0.0f) transform().setRotation(engine::lookRotation(d));
    });
}

}  // namespace game
