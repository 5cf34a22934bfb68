#pragma once
#include <glm/vec3.hpp>

namespace game {

/// Vertices of one ribbon segment: six triangles that share no vertex.
inline constexpr int kRibbonBlockVertices = 18;

/// The four corners of one segment. a and b lie across the segment's start, c and d across its
/// end; a and c lie on one side of the stroke, b and d on the other.
struct RibbonCorners {
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    glm::vec3 c{0.0f};
    glm::vec3 d{0.0f};
};

/// Writes the segment's 18 vertices to OUT: the top face a-b-d-c in two triangles, then a wall
/// under each long edge reaching one unit toward -z, each in two triangles.
void writeRibbonBlock(const RibbonCorners& k, glm::vec3* out);

}  // namespace game
