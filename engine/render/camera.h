#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// A ray in world space; DIRECTION has unit length.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

/// Looks along its object's forward axis (+z unturned) with y up and x to the right on screen.
/// Orthographic by default; the aspect follows the world's screen. Cameras draw in order of
/// `depth`; the first clears to its background colour.
class Camera : public Component {
public:
    enum class Clear { Color = 0, DepthOnly = 1, Nothing = 2 };

    bool orthographic = true;
    /// Half the view's height in world units (orthographic).
    float orthographicSize = 5.0f;
    /// Vertical field of view in degrees (perspective).
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    /// Colour at the bottom of the view, blending up to the background colour (alpha 0: flat).
    glm::vec4 backgroundGradient{0.0f};
    int depth = 0;
    Clear clearFlags = Clear::Color;
    /// Bit mask of object layers drawn; -1 draws every layer.
    int cullingMask = -1;

    static void describe(FieldSet<Camera>& f);

    /// Width over height of the world's screen.
    float aspect() const;
    /// Half the view's width in world units at the orthographic size.
    float orthographicHalfWidth() const { return orthographicSize * aspect(); }
    /// World-to-camera matrix (camera space looks along +z).
    glm::mat4 viewMatrix() const;
    /// Camera-to-clip matrix for the current aspect.
    glm::mat4 projectionMatrix() const;
    /// World-to-clip matrix.
    glm::mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }
    /// The ray from the near plane through a screen point in pixels (origin bottom left).
    Ray screenPointToRay(const glm::vec2& pixels) const;
    /// Screen position in pixels (origin bottom left) of a world point; z is its distance in
    /// front of the camera along the view axis.
    glm::vec3 worldToScreenPoint(const glm::vec3& world) const;
    /// Screen pixels (origin bottom left) of a world point, with z its clip-space depth (-1 at
    /// the near plane, 1 at the far one), as painted quads take it.
    glm::vec3 worldToPaintPoint(const glm::vec3& world) const;
    /// Pixels per world unit at the orthographic size (vertical).
    float pixelsPerUnit() const;
    /// Drawn this frame: enabled and its object shown.
    bool shown() const;

    void onAttach() override;
    void onDetach() override;
};

}  // namespace engine
