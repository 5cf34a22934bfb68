/*
 * Builds a stroke's ribbon as 18-vertex blocks in vecs and tris, then passes them to a mesh on
 * this object's renderer. A full rebuild runs reset, setVecsCount, addVecs for each segment in
 * stroke order, then createAndShowMesh. appendSegment instead adds one block and uploads only
 * that, unless the mesh shown does not match the arrays. vecs_count marks where the next block
 * goes, and the kept corners join it to the block before.
 */
#include "game/drawing/mesh_create_code.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game/drawing/look_point_code.h"
#include "game/drawing/ribbon_block.h"

namespace game {

MeshCreateCode::MeshCreateCode() = default;
MeshCreateCode::~MeshCreateCode() = default;

void MeshCreateCode::describe(engine::FieldSet<MeshCreateCode>& f) {
    f.field("objectPointA", &MeshCreateCode::objectPointA)
        .field("objectPointB", &MeshCreateCode::objectPointB)
        .field("objectPointAL", &MeshCreateCode::objectPointAL)
        .field("objectPointAR", &MeshCreateCode::objectPointAR)
        .field("objectPointBL", &MeshCreateCode::objectPointBL)
        .field("objectPointBR", &MeshCreateCode::objectPointBR);
}

void MeshCreateCode::start() {
    tris_max = 0;
    tris.clear();
    vecs.clear();
    // Room for the longest stroke up front, so growing the ribbon while drawing allocates nothing.
    const std::size_t room = static_cast<std::size_t>(kReservedSegments) * kRibbonBlockVertices;
    vecs.reserve(room);
    tris.reserve(room);
    if (!store_) store_ = std::make_shared<engine::Mesh>();
    store_->reserve(room, room);
    mesh.reset();
    set = 18;
    vecs_count = 0;
    keep = false;
}

void MeshCreateCode::reset() {
    vecs_count = 0;
    tris_max = 0;
    vecs.clear();
    tris.clear();
    if (mesh) {
        // mesh and store_ share one object, so it is emptied here; dropping mesh then only marks
        // it as not shown.
        mesh->clear();
        mesh.reset();
    }
    keep = false;
    if (engine::MeshRenderer* r = holder()) r->setMesh(nullptr);
}

float MeshCreateCode::ribbonHalfWidth() const {
    return glm::distance(objectPointAL->transform().position(), objectPointA->transform().position());
}

void MeshCreateCode::setVecsCount(int count) {
    // Three segments give 54 zeroed entries; zero or a negative count gives none. vecs_count stays
    // as it is, so without a reset the next block would not start at 0.
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) * static_cast<std::size_t>(set) : 0;
    vecs.assign(n, glm::vec3(0.0f));
    tris.assign(n, 0);
    tris_max = static_cast<int>(n);
}

LookPointCode& MeshCreateCode::turnerOf(engine::Ref<LookPointCode>& cache,
                                        const engine::Ref<engine::Object>& anchor) {
    // The turner is looked up again when the anchor reference has moved to another object, so a
    // stale one is never turned.
    if (!cache || &cache->object() != anchor.get()) cache = engine::need(anchor->getComponent<LookPointCode>());
    return *cache;
}

void MeshCreateCode::addVecs(int /*count*/, const glm::vec3& vec0, const glm::vec3& vec1) {
    const int n = vecs_count;
    // A block past the room made by setVecsCount would write out of bounds: refuse it.
    if (n < 0 || static_cast<std::size_t>(n) + kRibbonBlockVertices > vecs.size()) return;

    objectPointA->transform().setPosition(vec0);
    objectPointB->transform().setPosition(vec1);
    // Both anchors are placed before either turns, so each faces the other's new position.
    turnerOf(turnA_, objectPointA).updatePointAngle();
    turnerOf(turnB_, objectPointB).updatePointAngle();

    RibbonCorners k;
    // The anchors face each other, so B's right marker lies on the same side as A's left one. That
    // is why the kept BR becomes a and the kept BL becomes b.
    k.a = keep ? keep_vecBR : objectPointAL->transform().position();
    k.b = keep ? keep_vecBL : objectPointAR->transform().position();
    k.c = objectPointBR->transform().position();
    k.d = objectPointBL->transform().position();
    writeRibbonBlock(k, vecs.data() + n);

    keep = true;
    keep_vecBL = k.d;
    keep_vecBR = k.c;
    vecs_count = vecs_count + set;
}

void MeshCreateCode::createAndShowMesh() {
    // Triangles share no vertices, so the indices simply count 0, 1, 2 and so on.
    for (int i = 0; i < tris_max; ++i) tris[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
    if (!store_) store_ = std::make_shared<engine::Mesh>();
    store_->setPositions(vecs.data(), vecs.size());
    store_->setIndices(tris.data(), tris.size());
    mesh = store_;
    if (engine::MeshRenderer* r = holder()) r->setMesh(mesh);
}

bool MeshCreateCode::showsSegments(int count) const {
    // Three segments need 54 in vecs_count, tris_max and vecs alike; spare room from setVecsCount
    // makes this false.
    return mesh && count >= 0 && vecs_count == count * set && tris_max == vecs_count &&
           vecs.size() == static_cast<std::size_t>(vecs_count);
}

void MeshCreateCode::appendSegment(const glm::vec3& vec0, const glm::vec3& vec1) {
    const int n = vecs_count;
    // Taken before the resize below, which changes vecs.size(). Spare or missing room means the
    // mesh cannot be extended in place, so the whole ribbon is uploaded.
    const bool shown = mesh && vecs.size() == static_cast<std::size_t>(n);
    // One more block of room; the reserve made at the first frame covers a full stroke.
    const std::size_t size = static_cast<std::size_t>(n + set);
    vecs.resize(size, glm::vec3(0.0f));
    tris.resize(size, 0);
    tris_max = static_cast<int>(size);
    for (std::size_t i = static_cast<std::size_t>(n); i < size; ++i) tris[i] = static_cast<std::uint32_t>(i);
    addVecs(n / set, vec0, vec1);
    if (!shown) {
        createAndShowMesh();
        return;
    }
    const std::size_t first = static_cast<std::size_t>(n);
    // With two segments already shown, first is 36 and only entries 36 to 53 are sent.
    mesh->write(first, vecs.data() + first, kRibbonBlockVertices, first, tris.data() + first, kRibbonBlockVertices);
}

engine::MeshRenderer* MeshCreateCode::holder() {
    // The lookup repeats until a renderer is found; callers check for null and then skip showing
    // the mesh.
    if (!holder_) holder_ = object().getComponent<engine::MeshRenderer>();
    return holder_.get();
}

float MeshCreateCode::GetAngle(const glm::vec2& p1, const glm::vec2& p2) {
    return std::atan2(p2.y - p1.y, p2.x - p1.x) * engine::kRad2Deg;
}

}  // namespace game
