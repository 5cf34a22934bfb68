#pragma once

namespace engine {

class Camera;
class Painter;

/// Something other than a mesh renderer that draws each frame (particles, the overlay). Hooks
/// register with the world's RenderSystem.
class RenderHook {
public:
    virtual ~RenderHook() = default;
    /// Paints world-space things for CAMERA (after its meshes), in screen pixels with depth.
    virtual void paintWorld(Painter& /*painter*/, const Camera& /*camera*/) {}
    /// Paints the screen overlay, after every camera.
    virtual void paintOverlay(Painter& /*painter*/) {}
    /// Paints around an inset screen (see `Screen`), in window pixels, after everything else;
    /// only called while the screen is inset.
    virtual void paintWindow(Painter& /*painter*/) {}
};

}  // namespace engine
