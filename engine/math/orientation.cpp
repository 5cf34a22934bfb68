/*
 * Builds rotations from directions, axes and angles, and reads them back as Euler angles. Input
 * lengths are divided out, and input too short to give a direction yields the identity.
 * lookRotation relies on fromToRotation when its up vector cannot fix the roll.
 */
#include "engine/math/orientation.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kTiny = 1e-6f;
}

glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float len = glm::length(forward);
    // Written as a negated comparison so that a NaN length also takes this exit.
    if (!(len > kTiny)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 f = forward / len;
    glm::vec3 r = glm::cross(up, f);
    const float rl = glm::length(r);
    if (!(rl > kTiny)) return fromToRotation(glm::vec3(0.0f, 0.0f, 1.0f), f);
    r /= rl;
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::quat slerpClamped(const glm::quat& a, const glm::quat& b, float t) {
    if (!(t > 0.0f)) return a;
    if (t >= 1.0f) return b;
    return glm::normalize(glm::slerp(a, b, t));
}

glm::quat angleAxisDegrees(float degrees, const glm::vec3& axis) {
    const float len = glm::length(axis);
    if (!(len > kTiny)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

glm::quat fromToRotation(const glm::vec3& from, const glm::vec3& to) {
    const float lf = glm::length(from), lt = glm::length(to);
    if (!(lf > kTiny) || !(lt > kTiny)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 a = from / lf, b = to / lt;
    const float d = glm::dot(a, b);
    // Near half a turn both 1 + d and the cross product go to zero, so the formula below would
    // normalize almost nothing.
    if (d < -1.0f + 1e-6f) {
        // Opposite directions: any axis across A does; prefer one in the horizontal plane.
        glm::vec3 axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), a);
        if (glm::length(axis) < kTiny) axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), a);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    const glm::vec3 c = glm::cross(a, b);
    // (1 + cos, sin * axis) is a multiple of the half-angle quaternion: at 90 degrees it is (1,
    // axis), which normalizes to cos 45 and sin 45.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::vec3 eulerDegrees(const glm::quat& q) {
    // R = Ry * Rx * Rz; R[row][col] is m[col][row] in glm's column-major matrix.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float r12 = m[2][1];
    float x, y, z;
    // r12 is -sin(x). Close to 1 in size, the terms used for y and z all fade to zero and only
    // their combined turn can be read.
    if (std::fabs(r12) < 0.999999f) {
        x = std::asin(glm::clamp(-r12, -1.0f, 1.0f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold the roll into y.
        x = r12 < 0.0f ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    auto wrap = [](float rad) {
        float d = rad * kRad2Deg;
        d = std::fmod(d, 360.0f);
        if (d < 0.0f) d += 360.0f;
        // Adding 360 to a tiny negative angle can round to exactly 360, which must become 0 to
        // stay in range.
        if (d >= 360.0f) d -= 360.0f;
        return d;
    };
    return glm::vec3(wrap(x), wrap(y), wrap(z));
}

}  // namespace engine
