#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace engine {
class Mesh;
class MeshRenderer;
}  // namespace engine

namespace game {

class LookPointCode;

/// Builds the stroke's ribbon segment by segment. Each segment's corners come from the scene: the
/// two anchors are moved to the segment's ends and turned to face each other, and the four corner
/// markers hanging under them are read back. Each segment after the first starts from the end
/// corners of the one before, so the ribbon has no gaps at its joints.
class MeshCreateCode : public engine::Behaviour {
public:
    /// Segments the builder keeps room for (a full stroke).
    static constexpr int kReservedSegments = 256;
    // Run-time state.
    int set = 18;
    int vecs_count = 0;
    int tris_max = 0;
    std::vector<glm::vec3> vecs;
    std::vector<std::uint32_t> tris;
    std::shared_ptr<engine::Mesh> mesh;
    bool keep = false;
    glm::vec3 keep_vecBL{0.0f};
    glm::vec3 keep_vecBR{0.0f};

    // Content fields.
    engine::Ref<engine::Object> objectPointA;
    engine::Ref<engine::Object> objectPointB;
    engine::Ref<engine::Object> objectPointAL;
    engine::Ref<engine::Object> objectPointAR;
    engine::Ref<engine::Object> objectPointBL;
    engine::Ref<engine::Object> objectPointBR;

    MeshCreateCode();
    ~MeshCreateCode() override;

    static void describe(engine::FieldSet<MeshCreateCode>& f);

    void start() override;

    /// Forgets every segment and shows no mesh.
    void reset();
    /// Makes room for COUNT segment blocks; call after `reset`.
    void setVecsCount(int count);
    /// Writes the block of the segment VEC0 -> VEC1 after those written so far (COUNT is unused).
    void addVecs(int count, const glm::vec3& vec0, const glm::vec3& vec1);
    /// Gives the written blocks to the mesh holder of this object.
    void createAndShowMesh();
    /// How far the ribbon reaches to either side of the stroke: its anchor's edge point's offset.
    float ribbonHalfWidth() const;

    /// True when exactly COUNT segment blocks are written and shown, with no room left over.
    bool showsSegments(int count) const;
    /// Grows the shown ribbon by the segment VEC0 -> VEC1: its block is written after the others
    /// (vertex for vertex what a rebuild of the whole stroke writes there) and only that block
    /// goes to the mesh. Shows the ribbon when nothing is shown yet.
    void appendSegment(const glm::vec3& vec0, const glm::vec3& vec1);

    /// Direction from P1 to P2 in degrees, -180 to 180, 0 toward +x.
    static float GetAngle(const glm::vec2& p1, const glm::vec2& p2);

private:
    LookPointCode& turnerOf(engine::Ref<LookPointCode>& cache, const engine::Ref<engine::Object>& anchor);
    engine::MeshRenderer* holder();

    engine::Ref<LookPointCode> turnA_;
    engine::Ref<LookPointCode> turnB_;
    engine::Ref<engine::MeshRenderer> holder_;
    // The mesh object is kept between rebuilds so its storage is reused; `mesh` is set only while
    // it is shown.
    std::shared_ptr<engine::Mesh> store_;
};

}  // namespace game
