#include "engine/render/font.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace engine {

struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1.0f;
};

namespace {
constexpr int kPadding = 6;
constexpr unsigned char kOnEdge = 128;
constexpr float kDistScale = 128.0f / kPadding;
const char32_t kExtra[] = {0x00A9, 0x2026, 0x00D7, 0x2190, 0x2192, 0x2605, 0x00B7};

bool fileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}
}  // namespace

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::string Font::findDefault(bool bold, const std::string& contentDir, std::string& searched) {
    const std::string file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("STROKEFALL_FONT_DIR")) dirs.emplace_back(env);
    if (!contentDir.empty()) dirs.push_back(contentDir + "/fonts");
    dirs.insert(dirs.end(), {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
                             "/usr/share/fonts/dejavu", "/usr/local/share/fonts"});
    searched.clear();
    for (const auto& d : dirs) {
        std::string path = d + "/" + file;
        if (fileExists(path)) return path;
        searched += (searched.empty() ? "" : ", ") + d;
    }
    searched = file + " in " + searched;
    return {};
}

bool Font::load(const std::string& path, SpriteAtlas& atlas, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read font file " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    impl_->data.assign(bytes.begin(), bytes.end());
    if (impl_->data.empty() ||
        !stbtt_InitFont(&impl_->info, impl_->data.data(), stbtt_GetFontOffsetForIndex(impl_->data.data(), 0))) {
        error = "not a TrueType font: " + path;
        return false;
    }
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, bakeSize_);
    impl_->scale = scale;
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &asc, &desc, &gap);
    ascent_ = float(asc) * scale / bakeSize_;
    descent_ = float(desc) * scale / bakeSize_;

    auto bake = [&](char32_t cp, Glyph& g) -> bool {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, int(cp), &adv, &lsb);
        g.advance = float(adv) * scale;
        int w = 0, h = 0, xo = 0, yo = 0;
        unsigned char* sdf =
            stbtt_GetCodepointSDF(&impl_->info, scale, int(cp), kPadding, kOnEdge, kDistScale, &w, &h, &xo, &yo);
        if (!sdf) return true;  // blank glyph such as the space
        bool ok = atlas.add(w, h, sdf, g.region);
        stbtt_FreeSDF(sdf, nullptr);
        if (!ok) return false;
        g.xOffset = float(xo);
        g.yOffset = float(-yo);
        g.visible = true;
        return true;
    };
    ascii_.assign(128, Glyph{});
    for (char32_t c = 32; c < 127; ++c)
        if (!bake(c, ascii_[c])) {
            error = "font atlas full while baking " + path;
            return false;
        }
    extra_.clear();
    for (char32_t c : kExtra) {
        if (!stbtt_FindGlyphIndex(&impl_->info, int(c))) continue;
        Glyph g;
        if (!bake(c, g)) break;
        extra_.emplace_back(c, g);
    }
    loaded_ = true;
    return true;
}

const Glyph& Font::glyph(char32_t cp) const {
    if (cp < 128 && cp >= 32) return ascii_[cp];
    for (auto& e : extra_)
        if (e.first == cp) return e.second;
    return ascii_['?'];
}

float Font::kerning(char32_t a, char32_t b) const {
    if (!loaded_) return 0.0f;
    return float(stbtt_GetCodepointKernAdvance(&impl_->info, int(a), int(b))) * impl_->scale;
}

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
    int n = 1;
    for (char c : text) n += c == '\n';
    return n;
}

char32_t Font::nextCodepoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return extra == 0 ? b : U'?';
    }
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return U'?';
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return cp;
}

}  // namespace engine
