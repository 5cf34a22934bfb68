#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {

/// Triangles in object space: positions, optional per-vertex normals and an index list. Meshes
/// without normals are shaded flat by the renderer. Every change bumps `revision`, which is how
/// the renderer knows to upload again.
class Mesh {
public:
    Mesh() = default;

    /// The mesh data as last set.
    const std::vector<glm::vec3>& positions() const { return positions_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    bool hasNormals() const { return !normals_.empty() && normals_.size() == positions_.size(); }
    /// Changes with every edit; unique across meshes.
    std::uint64_t revision() const { return revision_; }

    /// Replaces the positions; normals that no longer match are dropped.
    void setPositions(std::vector<glm::vec3> positions);
    /// Copies COUNT positions into the mesh's own storage (no allocation when it has room).
    void setPositions(const glm::vec3* positions, std::size_t count);
    /// Per-vertex normals (one per position), or empty for flat shading.
    void setNormals(std::vector<glm::vec3> normals);
    /// Replaces the triangle list (three indices per triangle).
    void setIndices(std::vector<std::uint32_t> indices);
    /// Copies COUNT indices into the mesh's own storage.
    void setIndices(const std::uint32_t* indices, std::size_t count);
    /// Writes COUNT positions from index FIRST on, growing the mesh when they run past its end
    /// (FIRST at most the present count), and COUNT_INDICES indices from FIRST_INDEX on, in one
    /// edit. Normals that no longer match are dropped. Only what was written counts as changed,
    /// so a renderer that holds the mesh as it was uploads just that (see `changedSince`).
    void write(std::size_t first, const glm::vec3* positions, std::size_t count, std::size_t firstIndex,
               const std::uint32_t* indices, std::size_t countIndices);
    /// Empties the mesh.
    void clear();

    /// What changed since revision R of this mesh: `whole` (unknown: upload everything), or only
    /// the positions from `firstPosition` and the indices from `firstIndex` on.
    struct Changes {
        bool whole = true;
        std::size_t firstPosition = 0;
        std::size_t firstIndex = 0;
    };
    Changes changedSince(std::uint64_t r) const;
    /// Makes room for that many positions and indices, so later edits up to that size allocate
    /// nothing (a mesh rebuilt every frame, like the stroke's ribbon).
    void reserve(std::size_t positions, std::size_t indices) {
        positions_.reserve(positions);
        indices_.reserve(indices);
    }
    /// Indices that point past the positions are a content fault: true when all are in range.
    bool valid() const;

    /// Unit primitives centred on the origin: box (1 wide), sphere (diameter 1), capsule (height 2,
    /// radius 0.5, along y), cylinder (height 2, radius 0.5, along y), quad (1 x 1 in x-y, facing -z).
    static std::shared_ptr<Mesh> makeBox();
    /// The other unit primitives, with their tessellation.
    static std::shared_ptr<Mesh> makeSphere(int slices = 24, int stacks = 16);
    static std::shared_ptr<Mesh> makeCapsule(int slices = 24, int stacks = 16);
    static std::shared_ptr<Mesh> makeCylinder(int slices = 24);
    static std::shared_ptr<Mesh> makeQuad();
    /// The primitive of that name, newly built; null for an unknown name.
    static std::shared_ptr<Mesh> makePrimitive(std::string_view name);

private:
    void touch();
    void touchWhole();
    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    std::vector<std::uint32_t> indices_;
    std::uint64_t revision_ = 0;
    // The last few partial edits since the last whole one: the revision each started from and
    // the first position and index it wrote, newest last.
    struct PartialEdit {
        std::uint64_t from = 0;
        std::size_t firstPosition = 0;
        std::size_t firstIndex = 0;
    };
    static constexpr int kEditHistory = 4;
    PartialEdit edits_[kEditHistory];
    int editCount_ = 0;
};

}  // namespace engine
