#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/sprite_atlas.h"

namespace engine {

/// One glyph as baked: its atlas region and its placement, in pixels at the font's bake size.
struct Glyph {
    AtlasRegion region;
    float xOffset = 0.0f;  ///< left edge from the pen position
    float yOffset = 0.0f;  ///< top edge above the baseline
    float advance = 0.0f;
    bool visible = false;
};

/// A TrueType font baked once into signed-distance glyphs of an atlas, so that one bake draws
/// crisply at any size. Covers printable ASCII and a few symbols; other characters show as '?'.
class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Reads the TTF file at PATH and bakes its glyphs into ATLAS; false with the reason.
    bool load(const std::string& path, SpriteAtlas& atlas, std::string& error);
    /// First existing file among the usual places for a DejaVu face (BOLD picks the bold one);
    /// CONTENT_DIR/fonts is tried first. Empty when none exists; SEARCHED lists where it looked.
    static std::string findDefault(bool bold, const std::string& contentDir, std::string& searched);

    /// True once `load` succeeded.
    bool loaded() const { return loaded_; }
    /// The glyph for a code point (falls back to '?').
    const Glyph& glyph(char32_t codepoint) const;
    /// Kerning between two code points, in pixels at the bake size.
    float kerning(char32_t a, char32_t b) const;
    /// Bake size in pixels (ascent minus descent).
    float bakeSize() const { return bakeSize_; }
    /// Distance from the baseline to the top of the line, per pixel of size.
    float ascent() const { return ascent_; }
    /// Distance from the baseline to the bottom of the line (negative), per pixel of size.
    float descent() const { return descent_; }
    /// Width in pixels of the widest line of TEXT at SIZE pixels.
    float measure(std::string_view text, float size) const;
    /// Number of lines in TEXT.
    static int lineCount(std::string_view text);
    /// Next code point of UTF-8 text from POS (advancing it); malformed bytes read as '?'.
    static char32_t nextCodepoint(std::string_view text, std::size_t& pos);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<Glyph> ascii_;
    std::vector<std::pair<char32_t, Glyph>> extra_;
    bool loaded_ = false;
    float bakeSize_ = 48.0f;
    float ascent_ = 0.8f;
    float descent_ = -0.2f;
};

}  // namespace engine
