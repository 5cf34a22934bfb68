/*
 * Gives a collider a sphere shape sized by its radius and the object's scale.
 */
#include "engine/physics/sphere_collider.h"

#include <cmath>

#include <btBulletCollisionCommon.h>

#include "engine/scene/json_limits.h"

namespace engine {

void SphereCollider::describe(FieldSet<SphereCollider>& f) {
    describeCommon(f);
    f.field("radius", &SphereCollider::radius_).range(0.0, kMaxContentMagnitude);
}

void SphereCollider::setRadius(float r) {
    if (radius_ == r) return;
    radius_ = r;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const glm::vec3& scale, bool) const {
    const glm::vec3 s = glm::abs(scale);
    // Radius 0.5 at scale (1, -3, 2) gives 1.5. The floor of 1e-3 below keeps a zero radius or
    // scale from making an empty shape.
    const float r = std::fabs(radius_) * std::max(s.x, std::max(s.y, s.z));
    return std::make_unique<btSphereShape>(std::max(r, 1e-3f));
}

}  // namespace engine
