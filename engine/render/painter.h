#pragma once
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/sprite_atlas.h"

namespace engine {

class Font;

/// One corner of a painted quad. POSITION is in screen pixels (origin bottom left) with z the
/// clip-space depth; SHAPE says how the fragment is coloured (see Painter).
struct PaintVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec4 shape;
    glm::vec4 clip;  ///< pixels outside (x0, y0)..(x1, y1) are not drawn
};

/// Where painted quads go: among the scene's meshes (depth-tested), over the scene, or on the
/// screen overlay.
enum class PaintLayer { World = 0, WorldOnTop = 1, Screen = 2 };

/// Collects flat quads (rounded rectangles, soft shadows, distance-field sprites and text) into
/// reusable vertex lists that the renderer draws in one call per layer. Holds no GPU state, so it
/// works headless; the lists keep their capacity between frames.
class Painter {
public:
    static constexpr int kLayers = 3;

    /// Empties every layer (capacity kept).
    void clear();
    /// Quads painted from now on go to LAYER.
    void setLayer(PaintLayer layer) { layer_ = static_cast<int>(layer); }
    /// Draws only inside MIN..MAX (pixels) from now on.
    void setClip(glm::vec2 min, glm::vec2 max) { clip_ = glm::vec4(min, max); }
    /// Draws everywhere again.
    void clearClip() { clip_ = kNoClip; }
    /// A rectangle of half-size HALF about CENTER with corner RADIUS, turned by ANGLE radians;
    /// SOFTNESS > 1 blurs the edge over that many pixels (for shadows).
    void rect(glm::vec2 center, glm::vec2 half, const glm::vec4& color, float radius = 0.0f,
              float softness = 0.0f, float angle = 0.0f, float depth = 0.0f);
    /// A rectangle from MIN to MAX shading from BOTTOM colour to TOP colour.
    void gradient(glm::vec2 min, glm::vec2 max, const glm::vec4& bottom, const glm::vec4& top, float depth = 0.0f);
    /// A distance-field sprite stretched over MIN..MAX, tinted COLOR.
    void sprite(const AtlasRegion& region, glm::vec2 min, glm::vec2 max, const glm::vec4& color,
                float depth = 0.0f, float grow = 0.0f);
    /// Lays TEXT out at SIZE pixels per line. ALIGN says which point of the text block sits at
    /// AT: (0, 0) its bottom left, (0.5, 0.5) its centre, (1, 1) its top right. Returns the
    /// block's size in pixels.
    glm::vec2 text(const Font& font, std::string_view text, glm::vec2 at, float size, const glm::vec4& color,
                   glm::vec2 align = glm::vec2(0.5f), float depth = 0.0f);
    /// The same text with an outline OUTLINE times SIZE thick (up to 0.12) in OUTLINE_COLOR
    /// behind it.
    glm::vec2 outlinedText(const Font& font, std::string_view text, glm::vec2 at, float size,
                           const glm::vec4& color, const glm::vec4& outlineColor, float outline,
                           glm::vec2 align = glm::vec2(0.5f), float depth = 0.0f);
    /// The vertices of LAYER, six per quad.
    const std::vector<PaintVertex>& vertices(PaintLayer layer) const {
        return layers_[static_cast<int>(layer)];
    }
    /// Line spacing as a multiple of the text size.
    static constexpr float kLineSpacing = 1.2f;

private:
    glm::vec2 layoutText(const Font& font, std::string_view text, glm::vec2 at, float size, const glm::vec4& color,
                         glm::vec2 align, float depth, float grow);
    void quad(const glm::vec2 corners[4], const glm::vec2 uvs[4], const glm::vec4& color, const glm::vec4& shape,
              float depth);
    static constexpr glm::vec4 kNoClip{-1e9f, -1e9f, 1e9f, 1e9f};
    std::vector<PaintVertex> layers_[kLayers];
    glm::vec4 clip_ = kNoClip;
    int layer_ = static_cast<int>(PaintLayer::Screen);
};

}  // namespace engine
