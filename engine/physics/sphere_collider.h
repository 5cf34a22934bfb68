#pragma once
#include "engine/physics/collider.h"

namespace engine {

/// A sphere of RADIUS around the center; scaled by the largest axis of the object's scale.
class SphereCollider : public Collider {
public:
    static void describe(FieldSet<SphereCollider>& f);
    float radius() const { return radius_; }
    /// Resizes; takes effect at the next fixed step.
    void setRadius(float r);

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale, bool convex) const override;

private:
    float radius_ = 0.5f;
};

}  // namespace engine
