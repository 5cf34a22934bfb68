#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/painter.h"

namespace engine {

class Camera;
class Mesh;
class MeshRenderer;
class RenderSystem;
class SpriteAtlas;

/// The OpenGL ES 3.0 side of drawing: shaders, buffers, the atlas texture. Made on the first
/// rendered frame with a current context; every method expects that context.
class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Compiles the shaders and makes the buffers; false with the reason.
    bool init(std::string& error);
    /// Sets the viewport for a frame of W x H pixels.
    void beginFrame(int width, int height);
    /// Draws into the W x H pixels at (X, Y) of the window; SCISSOR keeps clears inside them too.
    void beginFrame(int x, int y, int width, int height, bool scissor);
    /// Deletes every GL object made so far (the context must be current); the renderer is then
    /// as if new, and `init` must run again before it draws.
    void release();
    /// Clears colour (when COLOR) and depth.
    void clear(const glm::vec4& color, bool colorToo);
    /// Draws the shown renderers in CAMERA's view: opaque ones first, then see-through ones from
    /// the back. Uses SYSTEM's primitive cache to share buffers of shared meshes.
    void drawMeshes(const Camera& camera, const std::vector<MeshRenderer*>& renderers, RenderSystem& system);
    /// Draws one painter layer (world layers depth-tested against the meshes).
    void drawPaint(const Painter& painter, PaintLayer layer, SpriteAtlas& atlas);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
