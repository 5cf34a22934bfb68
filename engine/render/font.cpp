/*
 * Loads TrueType faces, turns their characters into distance-field glyphs in a shared sprite
 * atlas, and measures and decodes UTF-8 text. A load can bake printable ASCII at once; other
 * characters get their metrics on first lookup and wait in a queue that is baked later within a
 * time budget, so layout does not wait for pixels. A character this face lacks is drawn from the
 * fallback face, or else as a box or question mark. Lookups remember glyph addresses, some of them
 * inside the fallback, so those glyphs must stay in place as long as this font uses them.
 */
#include "engine/render/font.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace engine {

struct Font::Impl {
    // The font info keeps pointers into these bytes, so they must live unchanged as long as it is
    // used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1.0f;
    // Every character outside printable ASCII, once asked for: the glyph that draws it (this
    // face's, the fallback's or the box).
    std::unordered_map<char32_t, const Glyph*> resolved;
};

namespace {
constexpr int kPadding = 6;
constexpr unsigned char kOnEdge = 128;
// Distance steps per pixel, about 21.3: the field falls from 128 on the outline to 0 at 6 pixels
// outside, just where the padding ends. Changing the padding alone keeps this match.
constexpr float kDistScale = 128.0f / kPadding;
constexpr char32_t kMissingBox = 0x25A1;  // WHITE SQUARE: what a character no font has looks like
// One shared object, so its address can be remembered like that of any other glyph.
const Glyph kBlank{};

bool fileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

/// The first DIR/FILE that exists among the font folders, CONTENT_DIR/fonts first.
std::string findFile(const std::vector<std::pair<std::string, std::string>>& systemPlaces, const std::string& file,
                     const std::string& contentDir, std::string& searched) {
    std::vector<std::pair<std::string, std::string>> places;
    // The folder from the environment comes before all others. It and the content folder are
    // searched for FILE, while the system places bring their own file names.
    if (const char* env = std::getenv("STROKEFALL_FONT_DIR")) places.emplace_back(env, file);
    if (!contentDir.empty()) places.emplace_back(contentDir + "/fonts", file);
    places.insert(places.end(), systemPlaces.begin(), systemPlaces.end());
    searched.clear();
    for (const auto& [dir, name] : places) {
        const std::string path = dir + "/" + name;
        if (fileExists(path)) return path;
        // Collects only the paths that missed, so a caller can report where it looked when nothing
        // is found.
        searched += (searched.empty() ? "" : ", ") + path;
    }
    return {};
}

/// Characters that take no room and draw nothing (a carriage return, zero-width marks).
bool isBlank(char32_t cp) {
    return cp == '\r' || cp == '\n' || (cp >= 0x200B && cp <= 0x200F) || cp == 0xFEFF || cp == 0x2060;
}
}  // namespace

// --- fallback ---------------------------------------------------------------------------------

FallbackFont::FallbackFont(std::string path, SpriteAtlas& atlas) : path_(std::move(path)), atlas_(atlas) {}
FallbackFont::~FallbackFont() = default;

const Font* FallbackFont::get() {
    if (!tried_) {
        // Set before loading, so a missing or broken file is tried once and later calls return
        // null without touching the disk again.
        tried_ = true;
        if (path_.empty()) {
            error_ = "no fallback font on this system";
        } else {
            auto f = std::make_unique<Font>();
            // Loaded without baking ASCII: its glyphs are made only when some text needs them.
            if (f->load(path_, atlas_, error_, false)) font_ = std::move(f);
        }
    }
    return font_.get();
}

// --- font -------------------------------------------------------------------------------------

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::string Font::findDefault(bool bold, const std::string& contentDir, std::string& searched) {
    const std::string file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::vector<std::pair<std::string, std::string>> places;
    for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF", "/usr/share/fonts/dejavu",
                          "/usr/local/share/fonts"})
        places.emplace_back(d, file);
    std::string path = findFile(places, file, contentDir, searched);
    if (path.empty()) searched = file + " in " + searched;
    return path;
}

std::string Font::findFallback(const std::string& contentDir, std::string& searched) {
    // A proportional Japanese face first; the Android fallback face covers the same characters.
    const std::vector<std::pair<std::string, std::string>> places = {
        {"/usr/share/fonts/truetype/vlgothic", "VL-PGothic-Regular.ttf"},
        {"/usr/share/fonts/truetype/vlgothic", "VL-Gothic-Regular.ttf"},
        {"/usr/share/fonts/truetype/droid", "DroidSansFallbackFull.ttf"},
    };
    return findFile(places, "VL-PGothic-Regular.ttf", contentDir, searched);
}

// Reads the whole file, then resets the glyph tables and metrics. With BAKE_ASCII a full atlas
// fails the load and leaves the font marked as not loaded.
bool Font::load(const std::string& path, SpriteAtlas& atlas, std::string& error, bool bakeAscii) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read font file " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    impl_->data.assign(bytes.begin(), bytes.end());
    // An empty file yields -1 here, so the library is not handed a buffer without data.
    const int offset = impl_->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(impl_->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->info, impl_->data.data(), offset)) {
        error = "not a TrueType font: " + path;
        return false;
    }
    atlas_ = &atlas;
    // The remembered addresses point into the glyph map cleared next, so both must be emptied
    // together.
    impl_->resolved.clear();
    more_.clear();
    pending_.clear();
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, bakeSize_);
    impl_->scale = scale;
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &asc, &desc, &gap);
    // Stored per unit of text size. The scale makes ascent minus descent equal the bake size, so
    // the two differ by 1, for example 0.8 and -0.2.
    ascent_ = float(asc) * scale / bakeSize_;
    descent_ = float(desc) * scale / bakeSize_;
    loaded_ = true;
    ascii_.clear();
    if (bakeAscii) {
        ascii_.assign(128, Glyph{});
        for (char32_t c = 32; c < 127; ++c) {
            ascii_[c] = entry(c);
            if (!bake(c, ascii_[c])) {
                error = "font atlas full while baking " + path;
                loaded_ = false;
                return false;
            }
        }
        // The ASCII glyphs now live as baked copies in their own table; dropping the originals and
        // their queue entries keeps them from being baked twice.
        more_.clear();
        pending_.clear();
    }
    return true;
}

bool Font::has(char32_t cp) const {
    // Glyph index 0 is the font's "missing" glyph, so it counts as not having the character.
    return loaded_ && cp <= 0x10FFFF && stbtt_FindGlyphIndex(&impl_->info, int(cp)) != 0;
}

// Returns the glyph record for CP, creating it on first use with metrics but no pixels. Lookups
// keep the addresses of these records, so they must not move as the map grows.
Glyph& Font::entry(char32_t cp) const {
    auto [it, fresh] = more_.try_emplace(cp);
    Glyph& g = it->second;
    if (!fresh) return g;
    const float scale = impl_->scale;
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, int(cp), &adv, &lsb);
    g.advance = float(adv) * scale;
    // The distance field's box is the glyph's pixel box grown by the padding on every side.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&impl_->info, int(cp), scale, scale, &x0, &y0, &x1, &y1);
    if (x0 != x1 && y0 != y1) {
        g.visible = true;
        g.width = x1 - x0 + 2 * kPadding;
        g.height = y1 - y0 + 2 * kPadding;
        g.xOffset = float(x0 - kPadding);
        // Box coordinates run downwards from the baseline, so the sign is flipped to make up
        // positive: a top at y0 = -30 becomes 36 with the padding.
        g.yOffset = float(-(y0 - kPadding));
        // Only glyphs with an outline are queued; a space has an advance but nothing to bake.
        pending_.push_back(cp);
    }
    return g;
}

// Renders one glyph's distance field into the atlas. False means only that the atlas had no room;
// a glyph with nothing to draw counts as done.
bool Font::bake(char32_t cp, Glyph& g) {
    if (!g.visible || g.baked) return true;
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* sdf =
        stbtt_GetCodepointSDF(&impl_->info, impl_->scale, int(cp), kPadding, kOnEdge, kDistScale, &w, &h, &xo, &yo);
    if (!sdf) {
        // Without a field the glyph turns invisible but keeps its advance, so the text around it
        // does not shift.
        g.visible = false;
        return true;
    }
    const bool ok = atlas_->add(w, h, sdf, g.region);
    // Freed before the result is checked, so a full atlas does not leak the field.
    stbtt_FreeSDF(sdf, nullptr);
    if (!ok) return false;
    g.width = w;
    g.height = h;
    g.xOffset = float(xo);
    g.yOffset = float(-yo);
    g.baked = true;
    return true;
}

// Tries the box in this face, then in the fallback, then the baked question mark. A face loaded
// without ASCII ends with the blank glyph.
const Glyph& Font::missing() const {
    if (has(kMissingBox)) return entry(kMissingBox);
    if (fallback_)
        if (const Font* f = fallback_->get(); f && f->has(kMissingBox)) return f->glyph(kMissingBox);
    return ascii_.empty() ? kBlank : ascii_['?'];
}

const Glyph& Font::glyph(char32_t cp) const {
    if (cp >= 32 && cp < 127 && !ascii_.empty()) return ascii_[cp];
    if (!loaded_) return kBlank;
    if (cp == '\t') return glyph(' ');
    auto it = impl_->resolved.find(cp);
    if (it != impl_->resolved.end()) return *it->second;
    const Glyph* g = nullptr;
    // Blanks are tested before control characters, since a carriage return is both and must not
    // show as a box.
    if (isBlank(cp)) g = &kBlank;
    else if (cp < 32 || (cp >= 0x7F && cp < 0xA0)) g = &missing();
    else if (has(cp)) g = &entry(cp);
    else if (const Font* f = fallback_ ? fallback_->get() : nullptr; f && f->has(cp)) g = &f->glyph(cp);
    else g = &missing();
    // Misses are remembered too, so an unsupported character goes through the search only once per
    // load.
    impl_->resolved.emplace(cp, g);
    return *g;
}

// Bakes queued glyphs until BUDGET_MS runs out, passes any time left to the fallback, and returns
// how many glyphs it counts as still waiting.
std::size_t Font::bakePending(double budgetMs) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double, std::milli>(budgetMs));
    std::size_t done = 0;
    bool first = true;  // at least one a call, so the text always fills in
    while (done < pending_.size() && !atlasFull_ && (first || Clock::now() < until)) {
        first = false;
        const char32_t cp = pending_[done];
        // The same record that lookups handed out, so text already holding it sees the baked
        // region without another lookup.
        Glyph& g = more_[cp];
        if (!bake(cp, g)) {
            atlasFull_ = true;  // what is left stays unbaked and is not drawn
            break;
        }
        ++done;
    }
    // Removes just the baked front of the queue; the glyph that did not fit stays.
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(done));
    // With a full atlas nothing more can be baked here, so this face reports 0 instead of work
    // that would never finish.
    std::size_t left = atlasFull_ ? 0 : pending_.size();
    if (fallback_ && fallback_->get() && Clock::now() < until) {
        // The fallback is shared by the faces that use it and owned by none; it bakes itself.
        Font* f = const_cast<Font*>(fallback_->get());
        const double rest = std::chrono::duration<double, std::milli>(until - Clock::now()).count();
        left += f->bakePending(rest);
    }
    return left;
}

float Font::kerning(char32_t a, char32_t b) const {
    if (!loaded_) return 0.0f;
    return float(stbtt_GetCodepointKernAdvance(&impl_->info, int(a), int(b))) * impl_->scale;
}

// Width of the widest line at SIZE. Advances are stored at the bake size, so at half that size an
// advance of 20 adds 10.
float Font::measure(std::string_view text, float size) const {
    if (!loaded_) return 0.0f;
    const float k = size / bakeSize_;
    float widest = 0.0f, pen = 0.0f;
    char32_t prev = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = nextCodepoint(text, i);
        if (cp == '\n') {
            widest = std::max(widest, pen);
            pen = 0.0f;
            // Forgetting the previous character stops kerning from reaching across the line break.
            prev = 0;
            continue;
        }
        if (prev) pen += kerning(prev, cp) * k;
        pen += glyph(cp).advance * k;
        prev = cp;
    }
    return std::max(widest, pen);
}

int Font::lineCount(std::string_view text) {
    // Empty text is one line, and a trailing newline opens another: "a\nb\n" gives 3.
    int n = 1;
    for (char c : text) n += c == '\n';
    return n;
}

// Tells whether a line may break before CP without a space. Characters outside the East Asian
// ranges below give false.
bool Font::breaksBefore(char32_t cp) {
    // Closing marks of Japanese text stay on the line of what they close.
    switch (cp) {
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0x300D: case 0x300F: case 0xFF09:
    case 0x3011: case 0x30FC: case 0x30FB: case 0xFF01: case 0xFF1F: case 0x309B: case 0x309C:
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049: case 0x3063: case 0x3083:
    case 0x3085: case 0x3087: case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7: case 0x30A9:
    case 0x30C3: case 0x30E3: case 0x30E5: case 0x30E7:
        return false;
    default:
        break;
    }
    return (cp >= 0x2E80 && cp <= 0x9FFF) ||  // CJK radicals, punctuation, kana, ideographs
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

char32_t Font::nextCodepoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the number of bytes that follow: 0xE3 shifted right by 4 is
    // 14, so 2. A stray continuation byte gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return extra == 0 ? b : U'?';
    }
    // Keeps the lead byte's payload bits. For E3 81 82 that is 3, then 0xC1, then 0x3042 as each
    // following byte adds six bits.
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            // Skips only the lead byte, so the byte that broke the sequence is read again as a
            // possible start of its own.
            ++i;
            return U'?';
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return cp;
}

}  // namespace engine
