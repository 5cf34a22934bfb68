#pragma once
#include "engine/physics/collider.h"

namespace engine {

/// A capsule along one local axis (DIRECTION 0 = x, 1 = y, 2 = z): HEIGHT end to end, caps
/// included, and RADIUS. A height below twice the radius gives a sphere.
class CapsuleCollider : public Collider {
public:
    static void describe(FieldSet<CapsuleCollider>& f);
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }
    /// Reshapes; each takes effect at the next fixed step.
    void setRadius(float r);
    void setHeight(float h);
    void setDirection(int axis);

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale, bool convex) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace engine
