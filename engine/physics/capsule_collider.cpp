/*
 * Stores a radius, a height and an axis and turns them, with the object's world scale, into a
 * Bullet capsule along that axis; a setter given a new value marks the shape for rebuilding.
 */
#include "engine/physics/capsule_collider.h"

#include <cmath>

#include <btBulletCollisionCommon.h>

#include "engine/scene/json_limits.h"

namespace engine {

void CapsuleCollider::describe(FieldSet<CapsuleCollider>& f) {
    describeCommon(f);
    f.field("radius", &CapsuleCollider::radius_)
        .range(0.0, kMaxContentMagnitude)
        .field("height", &CapsuleCollider::height_)
        .range(0.0, kMaxContentMagnitude)
        .field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::setRadius(float r) {
    if (radius_ == r) return;
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    if (height_ == h) return;
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
    if (direction_ == axis) return;
    direction_ = axis;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const glm::vec3& scale, bool) const {
    const glm::vec3 s = glm::abs(scale);
    // A direction other than 0 or 2 counts as y, so the index into the scale stays in range.
    const int axis = direction_ == 0 || direction_ == 2 ? direction_ : 1;
    const float along = s[axis];
    // A capsule stays round, so uneven cross scales use the larger one: 1 and 3 give 3.
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float r = std::max(std::fabs(radius_) * across, 1e-3f);
    const float h = std::fabs(height_) * along;
    // Bullet takes the distance between the cap centres: height 2 with radius 0.5 gives 1, while
    // height 0.6 would give -0.4 and becomes 0, a sphere.
    const float cylinder = std::max(h - 2.0f * r, 0.0f);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    return std::make_unique<btCapsuleShape>(r, cylinder);
}

}  // namespace engine
