#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect.h"

namespace engine {

class Camera;
class Font;
class RenderSystem;

/// Overlay text with light markup, wrapped to its rectangle's width: `<link="id">label</link>`
/// marks a tappable link (drawn in LINK_COLOR, underlined), `<b>..</b>` bold, `<color=#RRGGBB>`
/// or `#RRGGBBAA` .. `</color>` a colour; '\n' breaks a line. Anything else that looks like a tag
/// is shown as written. A tap target by default, so link taps reach a click handler.
class RichText : public Component {
public:
    std::string text;
    float fontSize = 32.0f;
    glm::vec4 color{1.0f};
    glm::vec4 linkColor{0.25f, 0.55f, 1.0f, 1.0f};
    /// 0 left, 1 centre, 2 right; lines run from the top of the rectangle.
    int alignment = 0;
    bool raycastTarget = true;

    static void describe(FieldSet<RichText>& f);

    /// Replaces the text with its markup (laid out again when next drawn).
    void setText(std::string t) { text = std::move(t); }
    /// The plain text without markup.
    std::string plainText() const;
    /// Number of links in the text.
    int linkCount() const;
    /// The id the link at INDEX names, or empty.
    std::string linkId(int index) const;
    /// Index of the link under PIXELS, or -1 (CAMERA is for scene-space canvases; the screen
    /// overlay needs none).
    int findLinkAt(glm::vec2 pixels, const Camera* camera = nullptr);
    /// Height in canvas units that the wrapped text needs at WIDTH canvas units.
    float preferredHeight(float width);

    /// One laid-out glyph, in pixels.
    struct Glyph {
        glm::vec2 min, max;
        const Font* font;
        char32_t codepoint;
        glm::vec4 color;
        int link;
    };
    struct Line {
        float baseline;
        float left, right;
    };
    /// Lays the text out in RECT at SIZE pixels per line (cached until something changes).
    void layout(RenderSystem& fonts, const Rect& rect, float size);
    /// The last layout.
    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    /// Underline segments of links, in pixels: (x0, x1, y) and the link index.
    struct Underline {
        float x0, x1, y;
        int link;
    };
    const std::vector<Underline>& underlines() const { return underlines_; }

private:
    struct Span {
        std::string text;
        bool bold;
        glm::vec4 color;
        int link;
    };
    void parse();
    std::vector<Span> spans_;
    std::vector<std::string> links_;
    std::string parsedText_;
    glm::vec4 parsedColor_{-1.0f};
    std::vector<Glyph> glyphs_;
    std::vector<Underline> underlines_;
    Rect laidRect_;
    float laidSize_ = -1.0f;
    std::string laidText_;
    int laidAlign_ = -1;
    int laidLines_ = 0;
    // The fitted height is asked every frame by layouts; it is kept apart from the drawn layout.
    std::string prefText_;
    float prefWidth_ = -1.0f, prefSize_ = -1.0f, prefHeight_ = 0.0f;
};

}  // namespace engine
