#pragma once
#include <cstdint>
#include <vector>

#include "engine/physics/collider.h"

namespace engine {

/// A collider from vertex positions and triangle indices (three per triangle, into POSITIONS).
/// Static or on a kinematic body it is the exact triangle mesh; with `convex` set, or on a
/// dynamic body, it is the convex hull of the positions. A mesh without triangles collides with
/// nothing.
class MeshCollider : public Collider {
public:
    static void describe(FieldSet<MeshCollider>& f);
    /// Replaces the geometry; indices out of range are an error (false, nothing changed).
    bool setMesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices);
    const std::vector<glm::vec3>& positions() const { return positions_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    bool convex() const { return convex_; }
    /// Asks for the convex hull even when static; takes effect at the next fixed step.
    void setConvex(bool on);

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale, bool convex) const override;

private:
    friend class PhysicsWorld;
    std::vector<glm::vec3> positions_;
    std::vector<std::uint32_t> indices_;
    bool convex_ = false;
};

}  // namespace engine
