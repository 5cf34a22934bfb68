#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/math.h"

// Orientation maths shared by the facing helpers, the physics and the actors. Angles in degrees
// unless the name says otherwise; y is up, +z is an unturned object's forward axis.
namespace engine {

/// The rotation whose +z points along FORWARD and whose +y leans toward UP. A zero FORWARD gives
/// the identity; a FORWARD parallel to UP gives the shortest turn of +z onto it.
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0.0f, 1.0f, 0.0f));

/// Spherical interpolation from A toward B by T clamped to [0, 1], along the shorter arc.
/// T <= 0 returns A and T >= 1 returns B exactly.
glm::quat slerpClamped(const glm::quat& a, const glm::quat& b, float t);

/// The turn by DEGREES about AXIS (any length but zero; zero gives the identity).
glm::quat angleAxisDegrees(float degrees, const glm::vec3& axis);

/// The shortest turn that carries the direction FROM onto the direction TO.
glm::quat fromToRotation(const glm::vec3& from, const glm::vec3& to);

/// Euler angles in degrees, each in [0, 360), such that quatFromEulerDegrees gives Q back
/// (turn about z, then x, then y).
glm::vec3 eulerDegrees(const glm::quat& q);

}  // namespace engine
