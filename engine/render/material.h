#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/scene/registry.h"

namespace engine {

/// How a surface looks: a colour, an opacity, whether the light shades it, and whether box
/// primitives get a thin darker rim along their edges. Content writes it as
/// {"color": [r, g, b] or [r, g, b, a], "opacity": 0..1, "lit": true, "outline": true}.
struct Material {
    glm::vec4 color{1.0f};
    float opacity = 1.0f;
    bool lit = true;
    bool outline = true;

    /// Colour with the opacity folded into alpha, as drawn.
    glm::vec4 drawColor() const { return {color.r, color.g, color.b, color.a * opacity}; }
    bool transparent() const { return color.a * opacity < 0.999f; }
};

template <>
struct FieldCodec<Material> {
    static bool read(const nlohmann::json& j, Material& out, BindContext& ctx, std::string& err);
    static const char* typeName();
};

}  // namespace engine
