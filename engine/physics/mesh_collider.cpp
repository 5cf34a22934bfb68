/*
 * Holds vertex positions and triangle indices and builds one of three Bullet shapes from them: a
 * convex hull, an exact triangle mesh, or an empty compound when there is no triangle. Geometry
 * comes in through the content field or setMesh, and both check the indices before anything is
 * stored. makeShape can therefore index the positions without checking again.
 */
#include "engine/physics/mesh_collider.h"

#include <btBulletCollisionCommon.h>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// A triangle-mesh shape that owns the triangles it reads (the base keeps only a pointer).
class OwnedTriangleMeshShape : public btBvhTriangleMeshShape {
public:
    static std::unique_ptr<btCollisionShape> make(const std::vector<glm::vec3>& pos,
                                                  const std::vector<std::uint32_t>& idx,
                                                  const glm::vec3& scale) {
        // The flags ask for 32-bit indices and three-component vertices.
        auto mesh = std::make_unique<btTriangleMesh>(true, false);
        auto v = [&](std::uint32_t i) {
            const glm::vec3 p = pos[i] * scale;
            return btVector3(p.x, p.y, p.z);
        };
        // The triangles must be in place before the shape is constructed, because its constructor
        // builds the search tree from them. Positions are scaled here, so the shape itself carries
        // no scaling.
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) mesh->addTriangle(v(idx[t]), v(idx[t + 1]), v(idx[t + 2]));
        auto shape = std::unique_ptr<btCollisionShape>(new OwnedTriangleMeshShape(mesh.get()));
        // The base class reads the triangles through a plain pointer for as long as the shape
        // lives, so ownership moves into the shape.
        static_cast<OwnedTriangleMeshShape&>(*shape).mesh_ = std::move(mesh);
        shape->setMargin(0.01f);
        return shape;
    }

private:
    explicit OwnedTriangleMeshShape(btTriangleMesh* mesh) : btBvhTriangleMeshShape(mesh, true, true) {}
    std::unique_ptr<btTriangleMesh> mesh_;
};

}  // namespace

void MeshCollider::describe(FieldSet<MeshCollider>& f) {
    describeCommon(f);
    f.field("convex", &MeshCollider::convex_);
    f.custom("mesh", "mesh {positions, indices}",
             [](MeshCollider& c, const nlohmann::json& j, BindContext& ctx, std::string& err) {
                 if (j.is_null()) {
                     c.positions_.clear();
                     c.indices_.clear();
                     return true;
                 }
                 if (!j.is_object() || !j.contains("positions") || !j.contains("indices")) {
                     err = "expected {\"positions\": [[x,y,z],...], \"indices\": [i,...]}";
                     return false;
                 }
                 // Everything is read into locals and moved into the collider at the end, so input
                 // that fails a check leaves the old geometry in place.
                 std::vector<glm::vec3> pos;
                 std::vector<int> idx;
                 if (!FieldCodec<std::vector<glm::vec3>>::read(j.at("positions"), pos, ctx, err)) return false;
                 if (!FieldCodec<std::vector<int>>::read(j.at("indices"), idx, ctx, err)) return false;
                 if (idx.size() % 3 != 0) {
                     err = "mesh indices must come in threes";
                     return false;
                 }
                 std::vector<std::uint32_t> u;
                 u.reserve(idx.size());
                 for (int i : idx) {
                     // The sign is tested before the cast, since -1 as an unsigned size would be a
                     // huge number. With 4 positions the valid indices are 0 to 3.
                     if (i < 0 || static_cast<std::size_t>(i) >= pos.size()) {
                         err = "mesh index " + std::to_string(i) + " is out of range";
                         return false;
                     }
                     u.push_back(static_cast<std::uint32_t>(i));
                 }
                 c.positions_ = std::move(pos);
                 c.indices_ = std::move(u);
                 return true;
             });
}

bool MeshCollider::setMesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices) {
    // Both checks come before the moves, so a false result means the collider is unchanged. Empty
    // lists pass and clear the mesh.
    if (indices.size() % 3 != 0) return false;
    for (std::uint32_t i : indices)
        if (i >= positions.size()) return false;
    positions_ = std::move(positions);
    indices_ = std::move(indices);
    shapeChanged();
    return true;
}

void MeshCollider::setConvex(bool on) {
    if (convex_ == on) return;
    convex_ = on;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(const glm::vec3& scale, bool convex) const {
    // The caller's request and the collider's own setting each suffice for a hull; the indices
    // play no part in it.
    if (convex || convex_) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const glm::vec3& p : positions_) {
            const glm::vec3 s = p * scale;
            // False puts off the bounding box update, which is done once after the loop instead of
            // per point.
            hull->addPoint(btVector3(s.x, s.y, s.z), false);
        }
        // A hull needs at least one point to have bounds, so an empty mesh becomes a single point
        // at the origin.
        if (positions_.empty()) hull->addPoint(btVector3(0, 0, 0), false);
        hull->recalcLocalAabb();
        // The hull's margin lies outside its points; keep it thin so bodies rest on the surface.
        hull->setMargin(0.005f);
        return hull;
    }
    if (indices_.size() < 3) {
        // Nothing to touch: an empty compound collides with nothing.
        return std::make_unique<btCompoundShape>(false, 0);
    }
    return OwnedTriangleMeshShape::make(positions_, indices_, scale);
}

}  // namespace engine
