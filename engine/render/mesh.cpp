/*
 * Stores triangle data, tracks which part of it changed, and builds the unit primitives. Each edit
 * takes a new revision number from one shared counter. Replacing a whole array also empties the
 * edit history, while `write` adds an entry to it, and `changedSince` reads that history to find
 * the smallest tail that needs uploading. The builders collect positions, normals and indices in
 * local vectors and pass them through the setters; the sphere, the capsule and the cylinder's side
 * all come from `revolve`.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <glm/glm.hpp>

namespace engine {

namespace {
// Revisions are unique across meshes, so a renderer that swaps one mesh for another with the
// same revision count still notices the change.
std::atomic<std::uint64_t> nextRevision{1};
constexpr float kPi = 3.14159265358979f;
}  // namespace

// Relaxed order is enough because only the number must be unique; it does not publish the mesh
// data to other threads. The counter starts at 1, so 0 is left to meshes never edited.
void Mesh::touch() { revision_ = nextRevision.fetch_add(1, std::memory_order_relaxed); }

// With the history empty, `changedSince` finds no earlier revision and answers `whole`.
void Mesh::touchWhole() {
    editCount_ = 0;
    touch();
}

void Mesh::setPositions(std::vector<glm::vec3> positions) {
    positions_ = std::move(positions);
    // Normals survive when the count stays the same, even if the shape moved, so a caller that
    // deforms the mesh must set new ones.
    if (normals_.size() != positions_.size()) normals_.clear();
    touchWhole();
}

void Mesh::setPositions(const glm::vec3* positions, std::size_t count) {
    positions_.assign(positions, positions + count);
    if (normals_.size() != positions_.size()) normals_.clear();
    touchWhole();
}

void Mesh::setNormals(std::vector<glm::vec3> normals) {
    normals_ = std::move(normals);
    touchWhole();
}

void Mesh::setIndices(std::vector<std::uint32_t> indices) {
    indices_ = std::move(indices);
    touchWhole();
}

void Mesh::setIndices(const std::uint32_t* indices, std::size_t count) {
    indices_.assign(indices, indices + count);
    touchWhole();
}

void Mesh::clear() {
    positions_.clear();
    normals_.clear();
    indices_.clear();
    touchWhole();
}

void Mesh::write(std::size_t first, const glm::vec3* positions, std::size_t count, std::size_t firstIndex,
                 const std::uint32_t* indices, std::size_t countIndices) {
    // Starting past the end would leave a gap of unset positions, so the start is pulled back:
    // with 10 positions, FIRST 12 writes at 10.
    first = std::min(first, positions_.size());
    firstIndex = std::min(firstIndex, indices_.size());
    // Grows only, never shrinks: writing 3 positions at 4 into a mesh of 10 replaces 4 to 6 and
    // keeps 7 to 9.
    if (positions_.size() < first + count) positions_.resize(first + count);
    std::copy(positions, positions + count, positions_.begin() + std::ptrdiff_t(first));
    if (indices_.size() < firstIndex + countIndices) indices_.resize(firstIndex + countIndices);
    std::copy(indices, indices + countIndices, indices_.begin() + std::ptrdiff_t(firstIndex));
    // Losing the normals affects every vertex, so this edit cannot be logged as a partial one.
    if (!normals_.empty() && normals_.size() != positions_.size()) {
        normals_.clear();
        touchWhole();
        return;
    }
    // When the history is full the oldest entry is shifted out. A reader still at that entry's
    // revision then gets `whole`.
    if (editCount_ == kEditHistory) {
        std::copy(edits_ + 1, edits_ + kEditHistory, edits_);
        --editCount_;
    }
    // Must come before `touch`: the entry records the revision the edit started from, with the
    // clamped starts.
    edits_[editCount_++] = PartialEdit{revision_, first, firstIndex};
    touch();
}

// Walks from the newest edit back to the one that started at R, keeping the lowest starts seen. If
// an edit from revision 7 began at position 10 and the next, from 9, at 40, then R = 9 gives 40
// and R = 7 gives 10.
Mesh::Changes Mesh::changedSince(std::uint64_t r) const {
    Changes c;
    if (r == revision_) {
        c.whole = false;
        // Starts at the very end describe an empty range: nothing to upload.
        c.firstPosition = positions_.size();
        c.firstIndex = indices_.size();
        return c;
    }
    // Revisions are unique across meshes, so a match means R is this mesh's own earlier state.
    std::size_t firstPosition = positions_.size(), firstIndex = indices_.size();
    for (int i = editCount_ - 1; i >= 0; --i) {
        firstPosition = std::min(firstPosition, edits_[i].firstPosition);
        firstIndex = std::min(firstIndex, edits_[i].firstIndex);
        if (edits_[i].from == r) {
            c.whole = false;
            c.firstPosition = firstPosition;
            c.firstIndex = firstIndex;
            return c;
        }
    }
    // R is not in the history, so the default `whole = true` stands.
    return c;
}

// An empty mesh passes.
bool Mesh::valid() const {
    if (indices_.size() % 3 != 0) return false;
    for (std::uint32_t i : indices_)
        if (i >= positions_.size()) return false;
    return true;
}

// Each face gets its own four corners, 24 in all, because a corner shared by three faces could
// hold only one normal.
std::shared_ptr<Mesh> Mesh::makeBox() {
    std::vector<glm::vec3> p, n;
    std::vector<std::uint32_t> idx;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (int s = -1; s <= 1; s += 2) {
            glm::vec3 normal = axes[a] * float(s);
            glm::vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            auto base = static_cast<std::uint32_t>(p.size());
            for (int k = 0; k < 4; ++k) {
                // k = 0 to 3 gives (-,-), (+,-), (+,+), (-,+), a walk round the face, so the two
                // triangles below share the diagonal 0-2.
                float du = (k == 1 || k == 2) ? 0.5f : -0.5f;
                float dv = (k >= 2) ? 0.5f : -0.5f;
                p.push_back(normal * 0.5f + u * du + v * dv);
                n.push_back(normal);
            }
            idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    auto m = std::make_shared<Mesh>();
    m->setPositions(std::move(p));
    m->setNormals(std::move(n));
    m->setIndices(std::move(idx));
    return m;
}

// A surface of revolution around y from a profile of (radius, y) rings; poles are rings of radius 0.
static std::shared_ptr<Mesh> revolve(const std::vector<glm::vec2>& ring, const std::vector<glm::vec2>& ringNormal,
                                     int slices) {
    std::vector<glm::vec3> p, n;
    std::vector<std::uint32_t> idx;
    for (std::size_t r = 0; r < ring.size(); ++r)
        for (int s = 0; s <= slices; ++s) {
            // s runs up to `slices` inclusive, so each ring ends with a second vertex at its
            // starting angle and the quads need no wrap-around.
            float t = 2.0f * kPi * float(s) / float(slices);
            float c = std::cos(t), sn = std::sin(t);
            p.emplace_back(ring[r].x * c, ring[r].y, ring[r].x * sn);
            n.push_back(glm::normalize(glm::vec3(ringNormal[r].x * c, ringNormal[r].y, ringNormal[r].x * sn)));
        }
    const auto row = static_cast<std::uint32_t>(slices + 1);
    for (std::uint32_t r = 0; r + 1 < ring.size(); ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(slices); ++s) {
            // a and b lie on ring r, c and d above them on the next. With 24 slices a row is 25
            // long, so r = 1, s = 2 gives 27, 28, 52, 53.
            std::uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    auto m = std::make_shared<Mesh>();
    m->setPositions(std::move(p));
    m->setNormals(std::move(n));
    m->setIndices(std::move(idx));
    return m;
}

std::shared_ptr<Mesh> Mesh::makeSphere(int slices, int stacks) {
    std::vector<glm::vec2> ring, normal;
    for (int i = 0; i <= stacks; ++i) {
        // Runs from -90 to +90 degrees, pole to pole; with 16 stacks, i = 8 is the equator, ring
        // (0.5, 0).
        float phi = kPi * float(i) / float(stacks) - kPi / 2;
        glm::vec2 dir(std::cos(phi), std::sin(phi));
        ring.push_back(dir * 0.5f);
        normal.push_back(dir);
    }
    return revolve(ring, normal, slices);
}

std::shared_ptr<Mesh> Mesh::makeCapsule(int slices, int stacks) {
    std::vector<glm::vec2> ring, normal;
    // At least two steps per cap, however few stacks are asked for.
    const int half = std::max(2, stacks / 2);
    for (int i = 0; i <= half; ++i) {  // lower cap
        float phi = -kPi / 2 + (kPi / 2) * float(i) / float(half);
        glm::vec2 dir(std::cos(phi), std::sin(phi));
        ring.push_back(dir * 0.5f + glm::vec2(0, -0.5f));
        normal.push_back(dir);
    }
    // This cap starts with its own equator ring at y = 0.5, while the lower one ended at y = -0.5.
    // `revolve` joins the two, and that band is the straight wall.
    for (int i = 0; i <= half; ++i) {  // upper cap
        float phi = (kPi / 2) * float(i) / float(half);
        glm::vec2 dir(std::cos(phi), std::sin(phi));
        ring.push_back(dir * 0.5f + glm::vec2(0, 0.5f));
        normal.push_back(dir);
    }
    return revolve(ring, normal, slices);
}

std::shared_ptr<Mesh> Mesh::makeCylinder(int slices) {
    // Side and caps keep separate vertices so the rim stays sharp.
    std::vector<glm::vec2> side = {{0.5f, -1.0f}, {0.5f, 1.0f}};
    std::vector<glm::vec2> sideN = {{1, 0}, {1, 0}};
    auto m = revolve(side, sideN, slices);
    std::vector<glm::vec3> p = m->positions(), n = m->normals();
    std::vector<std::uint32_t> idx = m->indices();
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? 1.0f : -1.0f;
        // Taken before the centre is added, so it is the centre's own index and the rim starts at
        // centre + 1.
        auto centre = static_cast<std::uint32_t>(p.size());
        p.emplace_back(0, y, 0);
        n.emplace_back(0, y, 0);
        for (int s = 0; s <= slices; ++s) {
            float t = 2.0f * kPi * float(s) / float(slices);
            p.emplace_back(0.5f * std::cos(t), y, 0.5f * std::sin(t));
            n.emplace_back(0, y, 0);
        }
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(slices); ++s) {
            std::uint32_t a = centre + 1 + s, b = a + 1;
            // The order centre, a, b faces -y, which suits the bottom cap; the top swaps a and b
            // to face +y.
            if (cap) idx.insert(idx.end(), {centre, b, a});
            else idx.insert(idx.end(), {centre, a, b});
        }
    }
    auto out = std::make_shared<Mesh>();
    out->setPositions(std::move(p));
    out->setNormals(std::move(n));
    out->setIndices(std::move(idx));
    return out;
}

std::shared_ptr<Mesh> Mesh::makeQuad() {
    auto m = std::make_shared<Mesh>();
    m->setPositions({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}});
    m->setNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    // This order makes both triangles face -z, like the normals.
    m->setIndices({0, 2, 1, 0, 3, 2});
    return m;
}

std::shared_ptr<Mesh> Mesh::makePrimitive(std::string_view name) {
    if (name == "box" || name == "cube") return makeBox();
    if (name == "sphere") return makeSphere();
    if (name == "capsule") return makeCapsule();
    if (name == "cylinder") return makeCylinder();
    if (name == "quad") return makeQuad();
    return nullptr;
}

}  // namespace engine
