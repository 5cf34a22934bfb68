#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/sprite_atlas.h"

namespace engine {

/// One glyph: its placement in pixels at the font's bake size and, once baked, its atlas region.
struct Glyph {
    AtlasRegion region;
    float xOffset = 0.0f;  ///< left edge from the pen position
    float yOffset = 0.0f;  ///< top edge above the baseline
    float advance = 0.0f;
    int width = 0;          ///< size of the drawn box, in pixels at the bake size
    int height = 0;
    bool visible = false;  ///< it has ink (a space has none)
    bool baked = false;    ///< its distance field is in the atlas and can be drawn
};

class Font;

/// A font file that is read only when a character first needs it: the fallback that supplies
/// what the main faces lack (Japanese, for one). Absent or unreadable, it is tried once.
class FallbackFont {
public:
    /// PATH may be empty (no fallback on this system).
    FallbackFont(std::string path, SpriteAtlas& atlas);
    ~FallbackFont();
    /// The loaded font, or null when there is none; ERROR tells why, after the first call.
    const Font* get();
    const std::string& error() const { return error_; }

private:
    std::string path_;
    SpriteAtlas& atlas_;
    std::unique_ptr<Font> font_;
    bool tried_ = false;
    std::string error_;
};

/// A TrueType font baked into signed-distance glyphs of an atlas, so that one bake draws crisply
/// at any size. Printable ASCII is baked when the font loads; any other character gets its
/// placement at once and its picture from `bakePending`, a few per frame, so a page of new text
/// never stalls a frame. A character the face lacks comes from the fallback font, and one that
/// no font has shows as an empty box.
class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Reads the TTF file at PATH (the first face of a collection) into ATLAS, baking printable
    /// ASCII unless BAKE_ASCII is false; false with the reason.
    bool load(const std::string& path, SpriteAtlas& atlas, std::string& error, bool bakeAscii = true);
    /// First existing file among the usual places for a DejaVu face (BOLD picks the bold one);
    /// CONTENT_DIR/fonts is tried first. Empty when none exists; SEARCHED lists where it looked.
    static std::string findDefault(bool bold, const std::string& contentDir, std::string& searched);
    /// First existing font with Japanese among the usual places (CONTENT_DIR/fonts first), or
    /// empty; SEARCHED lists where it looked.
    static std::string findFallback(const std::string& contentDir, std::string& searched);
    /// Characters this face lacks are looked up in FALLBACK (baked at the same size).
    void setFallback(std::shared_ptr<FallbackFont> fallback) { fallback_ = std::move(fallback); }

    /// True once `load` succeeded.
    bool loaded() const { return loaded_; }
    /// Whether this face itself has a glyph for the code point.
    bool has(char32_t codepoint) const;
    /// The glyph for a code point: this face's, the fallback's, or the missing-character box.
    /// The reference stays valid for the font's life.
    const Glyph& glyph(char32_t codepoint) const;
    /// Bakes waiting glyphs (of this face and its fallback) until about BUDGET_MS milliseconds
    /// have gone; returns how many wait still.
    std::size_t bakePending(double budgetMs);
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
    /// Whether a line may break before CODEPOINT although no space precedes it (CJK text).
    static bool breaksBefore(char32_t codepoint);

private:
    struct Impl;
    Glyph& entry(char32_t codepoint) const;
    bool bake(char32_t codepoint, Glyph& g);
    const Glyph& missing() const;

    std::unique_ptr<Impl> impl_;
    SpriteAtlas* atlas_ = nullptr;
    std::vector<Glyph> ascii_;
    mutable std::unordered_map<char32_t, Glyph> more_;
    mutable std::vector<char32_t> pending_;
    std::shared_ptr<FallbackFont> fallback_;
    bool loaded_ = false;
    bool atlasFull_ = false;
    float bakeSize_ = 48.0f;
    float ascent_ = 0.8f;
    float descent_ = -0.2f;
};

}  // namespace engine
