/*
 * Turns marked-up text into spans of one style, spans into glyphs, and glyphs into wrapped lines
 * with pixel positions and link underlines. The parsed spans and the last layout are kept in the
 * component, so the text queries parse on demand and repeated draws reuse the placed glyphs. Link
 * hits are tested against the underlines of a layout, and the preferred height comes from its line
 * count. Measuring and drawing write to the same glyph storage, so whichever runs last replaces
 * the other's result.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/font.h"
#include "engine/render/painter.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace engine {

void RichText::describe(FieldSet<RichText>& f) {
    f.field("text", &RichText::text)
        .field("fontSize", &RichText::fontSize)
        .field("color", &RichText::color)
        .field("linkColor", &RichText::linkColor)
        .field("alignment", &RichText::alignment)
        .field("raycastTarget", &RichText::raycastTarget);
}

namespace {

// Leaves OUT untouched on failure, and a missing alpha pair means opaque: FF8000 gives 1, 128/255,
// 0 and alpha 1.
bool parseHexColor(std::string_view hex, glm::vec4& out) {
    if (hex.size() != 6 && hex.size() != 8) return false;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    auto byte = [&](std::size_t i) { return float(std::strtol(std::string(hex.substr(i, 2)).c_str(), nullptr, 16)) / 255.0f; };
    out = glm::vec4(byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : 1.0f);
    return true;
}

/// Opening brackets stay with what follows them.
bool opensPhrase(char32_t cp) {
    return cp == 0x300C || cp == 0x300E || cp == 0xFF08 || cp == 0x3010 || cp == 0x3008 || cp == 0x300A ||
           cp == '(' || cp == '[';
}

}  // namespace

// Reads the markup in one pass. Colours nest as a stack whose bottom entry is the base colour,
// bold nests as a depth count, and links do not nest: a new one replaces the open one. An empty
// text still ends with one empty span, so the cache check at the top can succeed for it.
void RichText::parse() {
    if (parsedText_ == text && parsedColor_ == color && !spans_.empty()) return;
    parsedText_ = text;
    parsedColor_ = color;
    spans_.clear();
    links_.clear();
    int bold = 0, link = -1;
    std::vector<glm::vec4> colors{color};
    // Text that continues in the same style joins the last span, so an unknown tag shown as
    // written does not split its surroundings.
    auto emit = [&](std::string_view s) {
        if (s.empty()) return;
        const bool b = bold > 0;
        if (!spans_.empty() && spans_.back().bold == b && spans_.back().link == link &&
            spans_.back().color == colors.back())
            spans_.back().text += s;
        else
            spans_.push_back(Span{std::string(s), b, colors.back(), link});
    };
    const std::string_view t = text;
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t lt = t.find('<', i);
        if (lt == std::string_view::npos) {
            emit(t.substr(i));
            break;
        }
        emit(t.substr(i, lt - i));
        const std::size_t gt = t.find('>', lt);
        // A bracket that is not closed turns the rest of the text into plain characters.
        if (gt == std::string_view::npos) {
            emit(t.substr(lt));
            break;
        }
        const std::string_view tag = t.substr(lt + 1, gt - lt - 1);
        bool known = true;
        if (tag == "b") ++bold;
        else if (tag == "/b") bold = std::max(0, bold - 1);
        else if (tag == "/link") link = -1;
        else if (tag == "/color") {
            // A stray closing tag must not pop the base colour, because emit reads the top of the
            // stack.
            if (colors.size() > 1) colors.pop_back();
        } else if (tag.substr(0, 5) == "link=") {
            std::string_view id = tag.substr(5);
            // Matching quotes are stripped, so a quoted and a bare id come out the same; the size
            // check keeps a lone quote from counting as both ends.
            if (id.size() >= 2 && (id.front() == '"' || id.front() == '\'') && id.back() == id.front())
                id = id.substr(1, id.size() - 2);
            // Each opening tag gets its own index even when ids repeat, so an index names one
            // occurrence in the text.
            links_.emplace_back(id);
            link = static_cast<int>(links_.size()) - 1;
        } else if (tag.substr(0, 7) == "color=#") {
            glm::vec4 c;
            if (parseHexColor(tag.substr(7), c)) colors.push_back(c);
            else known = false;
        } else {
            known = false;
        }
        if (!known) emit(t.substr(lt, gt - lt + 1));
        i = gt + 1;
    }
    if (spans_.empty()) spans_.push_back(Span{"", false, color, -1});
}

// The const queries cast constness away because parsing changes nothing but the cached spans and
// links.
std::string RichText::plainText() const {
    const_cast<RichText*>(this)->parse();
    std::string out;
    for (auto& s : spans_) out += s.text;
    return out;
}

int RichText::linkCount() const {
    const_cast<RichText*>(this)->parse();
    return static_cast<int>(links_.size());
}

std::string RichText::linkId(int index) const {
    const_cast<RichText*>(this)->parse();
    if (index < 0 || index >= static_cast<int>(links_.size())) return {};
    return links_[static_cast<std::size_t>(index)];
}

void RichText::layout(RenderSystem& fonts, const Rect& rect, float size) {
    parse();
    if (laidText_ == text && laidSize_ == size && laidAlign_ == alignment && laidRect_.min == rect.min &&
        laidRect_.max == rect.max && !glyphs_.empty())
        return;
    laidText_ = text;
    laidSize_ = size;
    laidAlign_ = alignment;
    laidRect_ = rect;
    glyphs_.clear();
    underlines_.clear();
    const Font* regular = fonts.font(false);
    const Font* bold = fonts.font(true);
    // Without a regular font the glyph list stays empty, which defeats the cache check above, so
    // the next call tries again.
    if (!regular || size <= 0.0f) return;
    if (!bold) bold = regular;
    // Brings baked metrics to the asked size: an advance of 24 baked at 48 becomes 16 at size 32.
    // Bold glyphs use the same factor, which relies on both fonts being baked at one size.
    const float k = size / regular->bakeSize();

    // Every character becomes a glyph with its advance; lines are then cut at spaces.
    for (const Span& s : spans_) {
        const Font* f = s.bold ? bold : regular;
        for (std::size_t i = 0; i < s.text.size();) {
            char32_t cp = Font::nextCodepoint(s.text, i);
            Glyph g{};
            g.font = f;
            g.codepoint = cp;
            g.color = s.link >= 0 ? linkColor : s.color;
            g.link = s.link;
            g.max.x = cp == '\n' ? 0.0f : f->glyph(cp).advance * k;  // advance, until placed
            glyphs_.push_back(g);
        }
    }
    const float maxW = std::max(1.0f, rect.size().x);
    const float lineH = size * Painter::kLineSpacing;
    std::vector<Glyph> placed;
    placed.reserve(glyphs_.size());
    std::size_t i = 0;
    int line = 0;
    while (i <= glyphs_.size()) {
        const std::size_t start = i;
        float width = 0.0f;
        // The last place the line may break: after a space (which is dropped), or before a
        // character of Japanese or Chinese text, which needs no spaces.
        std::size_t lastBreak = SIZE_MAX;
        bool breakDropsSpace = false;
        std::size_t end = start, next = start;
        while (true) {
            if (i >= glyphs_.size()) {
                end = next = i;
                ++next;
                break;
            }
            const Glyph& g = glyphs_[i];
            if (g.codepoint == '\n') {
                end = i;
                next = i + 1;
                break;
            }
            if (i > start && Font::breaksBefore(g.codepoint) && !opensPhrase(glyphs_[i - 1].codepoint)) {
                lastBreak = i;
                breakDropsSpace = false;
            }
            if (width + g.max.x > maxW && i > start && g.codepoint != ' ') {
                if (lastBreak != SIZE_MAX) {
                    end = lastBreak;
                    next = lastBreak + (breakDropsSpace ? 1 : 0);
                } else {
                    // With no break place on the line, the word itself is cut here.
                    end = next = i;
                }
                break;
            }
            if (g.codepoint == ' ') {
                lastBreak = i;
                breakDropsSpace = true;
            }
            width += g.max.x;
            ++i;
        }
        // Trailing spaces take no room when aligning.
        std::size_t visibleEnd = end;
        while (visibleEnd > start && glyphs_[visibleEnd - 1].codepoint == ' ') --visibleEnd;
        float lineW = 0.0f;
        for (std::size_t j = start; j < visibleEnd; ++j) lineW += glyphs_[j].max.x;
        float pen = rect.min.x + (alignment == 1 ? (maxW - lineW) * 0.5f : alignment == 2 ? maxW - lineW : 0.0f);
        const float top = rect.max.y - float(line) * lineH;
        // Half of the extra line spacing lies above the text: for size 32, a line height of 40 and
        // an ascent of 0.8, the baseline is 4 + 25.6 = 29.6 below the top.
        const float baseline = top - (lineH - size) * 0.5f - regular->ascent() * size;
        for (std::size_t j = start; j < end; ++j) {
            Glyph g = glyphs_[j];
            const float adv = g.max.x;
            const engine::Glyph& fg = g.font->glyph(g.codepoint);
            if (fg.visible) {
                g.min = {pen + fg.xOffset * k, baseline + (fg.yOffset - float(fg.height)) * k};
                g.max = g.min + glm::vec2(float(fg.width), float(fg.height)) * k;
            } else {
                g.min = g.max = {pen, baseline};
            }
            if (g.link >= 0) {
                const float y = baseline - size * 0.12f;
                // A segment grows while the link and height match and the pen continues where it
                // ended, so a style change inside a link does not split it, while a wrapped link
                // gets one segment per line.
                if (!underlines_.empty() && underlines_.back().link == g.link && underlines_.back().y == y &&
                    std::abs(underlines_.back().x1 - pen) < 0.5f)
                    underlines_.back().x1 = pen + adv;
                else
                    underlines_.push_back(Underline{pen, pen + adv, y, g.link});
            }
            pen += adv;
            placed.push_back(g);
        }
        ++line;
        // After a break further back, the glyphs behind it are measured again as part of the new
        // line.
        i = next;
        if (next > glyphs_.size()) break;
    }
    glyphs_.swap(placed);
    laidLines_ = line;
}

int RichText::findLinkAt(glm::vec2 px, const Camera*) {
    UiSystem& ui = world().system<UiSystem>();
    Rect rect;
    float unit = 1.0f;
    if (!ui.placeOf(object(), rect, unit)) return -1;
    // Lays out at the place on screen first, since a height query may have left glyphs and
    // underlines at other coordinates.
    layout(world().system<RenderSystem>(), rect, fontSize * unit);
    // A link's tap area is its underline's span across the height of its line.
    const float lineH = laidSize_ * Painter::kLineSpacing;
    for (const Underline& u : underlines_) {
        // For a line height of 40 and an underline at y 100, the band runs from 90 to 130.
        const float bottom = u.y - lineH * 0.25f, top = bottom + lineH;
        if (px.x >= u.x0 && px.x <= u.x1 && px.y >= bottom && px.y <= top) return u.link;
    }
    return -1;
}

// Wrapping depends on the width alone, so the rectangle's height of 1 is arbitrary and the lines
// run below it. Alignment is not part of the key because it does not change the line count.
float RichText::preferredHeight(float width) {
    if (prefText_ == text && prefWidth_ == width && prefSize_ == fontSize) return prefHeight_;
    layout(world().system<RenderSystem>(), Rect{{0.0f, 0.0f}, {width, 1.0f}}, fontSize);
    prefText_ = text;
    prefWidth_ = width;
    prefSize_ = fontSize;
    prefHeight_ = float(laidLines_) * fontSize * Painter::kLineSpacing;
    return prefHeight_;
}

}  // namespace engine
