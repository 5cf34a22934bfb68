#pragma once
#include "engine/physics/collider.h"

namespace engine {

/// A box of SIZE (full edge lengths) around the center.
class BoxCollider : public Collider {
public:
    static void describe(FieldSet<BoxCollider>& f);
    /// Full edge lengths in the object's own space.
    const glm::vec3& size() const { return size_; }
    /// Resizes; takes effect at the next fixed step.
    void setSize(const glm::vec3& s);

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale, bool convex) const override;

private:
    glm::vec3 size_{1.0f};
};

}  // namespace engine
