#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

/// Degrees to radians factor and its inverse, as 32-bit floats.
inline constexpr float kDeg2Rad = 0.01745329f;
inline constexpr float kRad2Deg = 57.29578f;

/// Rotation from Euler angles in degrees, applied about z, then x, then y (y is up).
inline glm::quat quatFromEulerDegrees(const glm::vec3& deg) {
    glm::quat qy = glm::angleAxis(deg.y * kDeg2Rad, glm::vec3(0, 1, 0));
    glm::quat qx = glm::angleAxis(deg.x * kDeg2Rad, glm::vec3(1, 0, 0));
    glm::quat qz = glm::angleAxis(deg.z * kDeg2Rad, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

}  // namespace engine
