#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// Text placed in the scene (the stage label): drawn over the scene at its object's position,
/// SIZE world units per line, scaled with the object, with an optional shadow and outline.
class TextMesh : public Component {
public:
    enum class Align { Left = 0, Center = 1, Right = 2 };

    std::string text;
    float size = 1.0f;
    glm::vec4 color{1.0f};
    Align alignment = Align::Center;
    bool bold = true;
    /// A soft shadow under the letters for legibility on any background (alpha 0: none).
    glm::vec4 shadowColor{0.0f};
    /// An outline OUTLINE_WIDTH times the size thick (0 none, up to 0.12).
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outlineWidth = 0.0f;

    static void describe(FieldSet<TextMesh>& f);

    /// Replaces the text (drawn from the next frame).
    void setText(std::string t) { text = std::move(t); }
    /// Drawn this frame: some text, enabled and its object shown.
    bool shown() const;

    void onAttach() override;
    void onDetach() override;
};

}  // namespace engine
