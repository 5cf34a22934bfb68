#include "game/drawing/ribbon_block.h"

namespace game {

namespace {
glm::vec3 deep(const glm::vec3& p) { return glm::vec3(p.x, p.y, p.z - 1.0f); }
}  // namespace

void writeRibbonBlock(const RibbonCorners& k, glm::vec3* out) {
    const glm::vec3 a2 = deep(k.a);
    const glm::vec3 b2 = deep(k.b);
    const glm::vec3 c2 = deep(k.c);
    const glm::vec3 d2 = deep(k.d);
    // Top face, first half; wall under a-c (two halves); top face, second half; wall under b-d.
    out[0] = k.a;  out[1] = k.b;  out[2] = k.c;
    out[3] = k.a;  out[4] = k.c;  out[5] = a2;
    out[6] = k.c;  out[7] = c2;   out[8] = a2;
    out[9] = k.b;  out[10] = k.d; out[11] = k.c;
    out[12] = k.d; out[13] = k.b; out[14] = d2;
    out[15] = k.b; out[16] = b2;  out[17] = d2;
}

}  // namespace game
