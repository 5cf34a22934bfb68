/*
 * Turns edge lengths and world scale into a Bullet box of half extents, each kept at 0.001 or more
 * so that a zero size still gives a solid shape.
 */
#include "engine/physics/box_collider.h"

#include <cmath>

#include <btBulletCollisionCommon.h>

#include "engine/scene/json_limits.h"

namespace engine {

void BoxCollider::describe(FieldSet<BoxCollider>& f) {
    describeCommon(f);
    f.field("size", &BoxCollider::size_).range(0.0, kMaxContentMagnitude);
}

void BoxCollider::setSize(const glm::vec3& s) {
    if (size_ == s) return;
    size_ = s;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const glm::vec3& scale, bool) const {
    const glm::vec3 h = glm::abs(size_ * scale) * 0.5f;
    auto shape = std::make_unique<btBoxShape>(
        btVector3(std::max(h.x, 1e-3f), std::max(h.y, 1e-3f), std::max(h.z, 1e-3f)));
    // The box keeps its margin inside its extents; a thin box needs a thinner margin.
    const float smallest = std::min(h.x, std::min(h.y, h.z));
    // Edges of 1, 1 and 0.02 have a smallest half extent of 0.01, so the margin becomes 0.005
    // instead of 0.04.
    shape->setMargin(std::min(0.04f, std::max(smallest * 0.5f, 1e-4f)));
    return shape;
}

}  // namespace engine
