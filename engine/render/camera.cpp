/*
 * Turns a camera's lens settings and its object's transform into matrices and into conversions
 * between world and screen points. Nothing is cached: each call reads the current transform and
 * the world's screen size, so results follow a moved object or a resized screen at once. The
 * projection and the screen ray work out the same view extents separately, so a change to one must
 * be matched in the other. Attaching and detaching add the camera to the render system and take it
 * out again.
 */
#include "engine/render/camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

void Camera::describe(FieldSet<Camera>& f) {
    f.field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("backgroundGradient", &Camera::backgroundGradient)
        .field("depth", &Camera::depth)
        .field("clearFlags", &Camera::clearFlags, Clear::Nothing)
        .field("cullingMask", &Camera::cullingMask);
}

float Camera::aspect() const {
    const Screen& s = world().screen();
    // A screen of zero height gives 1 instead of a division by zero.
    return s.height > 0 ? float(s.width) / float(s.height) : 1.0f;
}

glm::mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    glm::mat4 rot = glm::mat4_cast(glm::conjugate(t.rotation()));
    // glm::translate multiplies on the right, so a point is first moved by minus the position and
    // then turned by the inverse rotation. The conjugate is that inverse only while the rotation
    // is a unit quaternion.
    return glm::translate(rot, -t.position());
}

glm::mat4 Camera::projectionMatrix() const {
    const float n = nearClipPlane, f = farClipPlane;
    glm::mat4 p(0.0f);
    if (orthographic) {
        const float hs = orthographicSize, hw = hs * aspect();
        p[0][0] = 1.0f / hw;
        p[1][1] = 1.0f / hs;
        // Near maps to -1 and far to 1: with n = 1 and f = 3 the scale is 1 and the offset -2, so
        // z = 1 gives -1 and z = 3 gives 1.
        p[2][2] = 2.0f / (f - n);
        p[3][2] = -(f + n) / (f - n);
        p[3][3] = 1.0f;
    } else {
        const float g = 1.0f / std::tan(glm::radians(fieldOfView) * 0.5f);
        p[0][0] = g / aspect();
        p[1][1] = g;
        p[2][2] = (f + n) / (f - n);
        p[3][2] = -2.0f * f * n / (f - n);
        // w takes the camera-space z, positive in front since the view looks along +z; dividing by
        // it shrinks what is far away.
        p[2][3] = 1.0f;
    }
    return p;
}

Ray Camera::screenPointToRay(const glm::vec2& pixels) const {
    const Screen& s = world().screen();
    // Pixels 0 to width map to -1 to 1, so x = 600 on a screen 800 wide gives 0.5.
    const glm::vec2 ndc(s.width > 0 ? 2.0f * pixels.x / float(s.width) - 1.0f : 0.0f,
                        s.height > 0 ? 2.0f * pixels.y / float(s.height) - 1.0f : 0.0f);
    const Transform& t = transform();
    const glm::vec3 pos = t.position(), fwd = t.forward(), up = t.up(), right = t.right();
    Ray r;
    if (orthographic) {
        const float hs = orthographicSize, hw = hs * aspect();
        r.origin = pos + right * (ndc.x * hw) + up * (ndc.y * hs) + fwd * nearClipPlane;
        r.direction = fwd;
    } else {
        const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
        glm::vec3 d = fwd + right * (ndc.x * tanHalf * aspect()) + up * (ndc.y * tanHalf);
        r.direction = glm::normalize(d);
        // Uses d before normalising: its forward part is 1, so scaling by the near distance lands
        // on the near plane even away from the centre.
        r.origin = pos + d * nearClipPlane;
    }
    return r;
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world) const {
    const glm::vec4 cam = viewMatrix() * glm::vec4(world, 1.0f);
    glm::vec4 clip = projectionMatrix() * cam;
    // In perspective a point level with the camera has w near 0 and stays undivided. Behind the
    // camera w is negative, which mirrors x and y, so check the sign of the returned z.
    if (std::abs(clip.w) > 1e-6f) clip /= clip.w;
    const Screen& s = this->world().screen();
    return {(clip.x * 0.5f + 0.5f) * float(s.width), (clip.y * 0.5f + 0.5f) * float(s.height), cam.z};
}

glm::vec3 Camera::worldToPaintPoint(const glm::vec3& world) const {
    glm::vec4 clip = viewProjection() * glm::vec4(world, 1.0f);
    if (std::abs(clip.w) > 1e-6f) clip /= clip.w;
    const Screen& s = this->world().screen();
    return {(clip.x * 0.5f + 0.5f) * float(s.width), (clip.y * 0.5f + 0.5f) * float(s.height), clip.z};
}

float Camera::pixelsPerUnit() const {
    const Screen& s = world().screen();
    // A screen 1080 high with a half height of 5 gives 108 pixels per unit.
    return orthographicSize > 0 ? float(s.height) / (2.0f * orthographicSize) : 0.0f;
}

bool Camera::shown() const { return enabled() && alive() && object().activeInHierarchy() && !object().destroying(); }

void Camera::onAttach() { world().system<RenderSystem>().add(this); }
void Camera::onDetach() { world().system<RenderSystem>().remove(this); }

}  // namespace engine
