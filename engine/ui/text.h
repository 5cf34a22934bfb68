#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// Overlay text inside its rectangle: FONT_SIZE canvas units per line, aligned left, centre or
/// right and bottom, middle or top, optionally outlined. Lines break at '\n'; with SHRINK_TO_FIT a text too wide for
/// its rectangle is drawn smaller instead of spilling out. Not a tap target unless asked.
class Text : public Component {
public:
    enum class Align { Left = 0, Center = 1, Right = 2 };
    enum class VAlign { Bottom = 0, Middle = 1, Top = 2 };

    std::string text;
    float fontSize = 40.0f;
    glm::vec4 color{1.0f};
    Align alignment = Align::Center;
    VAlign verticalAlignment = VAlign::Middle;
    bool bold = false;
    bool shrinkToFit = true;
    bool raycastTarget = false;
    /// An outline OUTLINE_WIDTH times the font size thick (0 none, up to 0.12).
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outlineWidth = 0.0f;

    static void describe(FieldSet<Text>& f);

    /// Replaces the text (drawn from the next frame).
    void setText(std::string t) { text = std::move(t); }
};

}  // namespace engine
