#include "engine/render/painter.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"

namespace engine {

// shape.w selects the fragment rule: 0 a rounded rectangle with a one-pixel edge (uv is the
// pixel offset from the centre, shape.xyz half-size and radius), 1 a distance-field sprite (uv
// in the atlas), 2 or more a rounded rectangle blurred over shape.w pixels.

void Painter::clear() {
    for (auto& l : layers_) l.clear();
    clip_ = kNoClip;
}

void Painter::quad(const glm::vec2 corners[4], const glm::vec2 uvs[4], const glm::vec4& color,
                   const glm::vec4& shape, float depth) {
    static constexpr int order[6] = {0, 1, 2, 0, 2, 3};
    auto& out = layers_[layer_];
    for (int i : order) out.push_back(PaintVertex{glm::vec3(corners[i], depth), uvs[i], color, shape, clip_});
}

void Painter::rect(glm::vec2 center, glm::vec2 half, const glm::vec4& color, float radius, float softness,
                   float angle, float depth) {
    if (color.a <= 0.0f || half.x <= 0.0f || half.y <= 0.0f) return;
    radius = std::min(radius, std::min(half.x, half.y));
    const float mode = softness > 1.0f ? std::max(2.0f, softness) : 0.0f;
    // Grow the quad so the edge's fade fits inside it.
    const float grow = mode > 0.0f ? softness : 1.0f;
    const glm::vec2 h = half + grow;
    const glm::vec2 local[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    const float c = std::cos(angle), s = std::sin(angle);
    glm::vec2 corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = center + glm::vec2(c * local[i].x - s * local[i].y, s * local[i].x + c * local[i].y);
    quad(corners, local, color, glm::vec4(half, radius, mode), depth);
}

void Painter::gradient(glm::vec2 min, glm::vec2 max, const glm::vec4& bottom, const glm::vec4& top, float depth) {
    const glm::vec2 half = (max - min) * 0.5f, c = (min + max) * 0.5f;
    const glm::vec2 local[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    const glm::vec4 colors[4] = {bottom, bottom, top, top};
    const glm::vec4 shape(half + 1.0f, 0.0f, 0.0f);
    static constexpr int order[6] = {0, 1, 2, 0, 2, 3};
    auto& out = layers_[layer_];
    for (int i : order) out.push_back(PaintVertex{glm::vec3(c + local[i], depth), local[i], colors[i], shape, clip_});
}

void Painter::sprite(const AtlasRegion& r, glm::vec2 min, glm::vec2 max, const glm::vec4& color, float depth,
                     float grow) {
    if (color.a <= 0.0f) return;
    const glm::vec2 corners[4] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
    // Atlas rows run top-down.
    const glm::vec2 uvs[4] = {{r.uvMin.x, r.uvMax.y}, {r.uvMax.x, r.uvMax.y}, {r.uvMax.x, r.uvMin.y},
                              {r.uvMin.x, r.uvMin.y}};
    quad(corners, uvs, color, glm::vec4(grow, 0, 0, 1), depth);
}

glm::vec2 Painter::text(const Font& font, std::string_view text, glm::vec2 at, float size, const glm::vec4& color,
                        glm::vec2 align, float depth) {
    return layoutText(font, text, at, size, color, align, depth, 0.0f);
}

glm::vec2 Painter::outlinedText(const Font& font, std::string_view text, glm::vec2 at, float size,
                                const glm::vec4& color, const glm::vec4& outlineColor, float outline,
                                glm::vec2 align, float depth) {
    // Distance-field glyphs hold 6 texels of distance either side of the edge at the bake size,
    // i.e. 0.125 of the size; 0.5 of the field's range is the whole of it.
    const float grow = std::clamp(outline, 0.0f, 0.12f) / 0.125f * 0.5f;
    if (grow > 0.0f && outlineColor.a > 0.0f) layoutText(font, text, at, size, outlineColor, align, depth, grow);
    return layoutText(font, text, at, size, color, align, depth, 0.0f);
}

glm::vec2 Painter::layoutText(const Font& font, std::string_view text, glm::vec2 at, float size,
                              const glm::vec4& color, glm::vec2 align, float depth, float grow) {
    if (!font.loaded() || text.empty() || size <= 0.0f) return glm::vec2(0.0f);
    const float k = size / font.bakeSize();
    const float lineH = size * kLineSpacing;
    const int lines = Font::lineCount(text);
    const glm::vec2 block(font.measure(text, size), lineH * float(lines));
    const float top = at.y + block.y * (1.0f - align.y);
    // The block's first baseline leaves the spacing's extra room evenly above and below.
    float baseline = top - (lineH - size) * 0.5f - font.ascent() * size;
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t end = text.find('\n', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(i, end - i);
        float pen = at.x - font.measure(line, size) * align.x;
        char32_t prev = 0;
        for (std::size_t j = 0; j < line.size();) {
            char32_t cp = Font::nextCodepoint(line, j);
            if (prev) pen += font.kerning(prev, cp) * k;
            const Glyph& g = font.glyph(cp);
            if (g.visible && g.baked) {
                glm::vec2 mn(pen + g.xOffset * k, baseline + (g.yOffset - float(g.height)) * k);
                glm::vec2 mx = mn + glm::vec2(float(g.width), float(g.height)) * k;
                sprite(g.region, mn, mx, color, depth, grow);
            }
            pen += g.advance * k;
            prev = cp;
        }
        baseline -= lineH;
        i = end + 1;
    }
    return block;
}

}  // namespace engine
