// Fonts, the painter's quads, icons and the stage label's placement, all without a window.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/object.h"
#include "engine/render/font.h"
#include "engine/render/icon_set.h"
#include "engine/render/painter.h"
#include "engine/render/render_system.h"
#include "engine/render/text_mesh.h"
#include "tests/support/test_world.h"

using engine::Font;
using engine::Painter;
using engine::PaintLayer;

namespace {

// Checks fonts, painter and icons by the data they leave behind: glyph records, quad vertices and
// atlas pixels. Tests that need a working font take it from the render system of a TestWorld,
// while the missing-font and icon tests use a bare SpriteAtlas. Painted text is counted as six
// vertices for each visible glyph, on the layer that was set. The stage label test takes the
// longest path, from scene text through a TextMesh and the main camera to the painter's WorldOnTop
// quads.
TEST(RenderFont, Utf8DecodingTable) {
    struct Case {
        std::string text;
        std::u32string expect;
    };
    const Case cases[] = {
        {"Stage 7", U"Stage 7"},
        {"\xC2\xA9 2024", U"\u00A9 2024"},
        {"a\xE2\x80\xA6", U"a\u2026"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC3", U"?"},         // cut short
        {"\xE2\x28\xA1", U"?(?"},  // bad continuation
    };
    for (const auto& c : cases) {
        std::u32string got;
        // nextCodepoint moves i past the bytes it used, so the loop header has no step of its own.
        // In "\xE2\x28\xA1" the broken lead byte yields one '?', 0x28 is then read afresh as '(',
        // and the stray 0xA1 yields the second '?'.
        for (std::size_t i = 0; i < c.text.size();) got += Font::nextCodepoint(c.text, i);
        EXPECT_EQ(got, c.expect) << c.text;
    }
}

TEST(RenderFont, DefaultFontLoadsAndMeasures) {
    testing_support::TestWorld tw;
    auto& rs = tw.world.system<engine::RenderSystem>();
    const Font* f = rs.font(true);
    ASSERT_NE(f, nullptr) << "DejaVu fonts are installed by the dependency script";
    const float w1 = f->measure("Stage 7", 40.0f);
    EXPECT_GT(w1, 40.0f);
    EXPECT_NEAR(f->measure("Stage 7", 80.0f), 2 * w1, 1e-3);
    // The width of a block is that of its widest line, so the shorter first line adds nothing.
    EXPECT_FLOAT_EQ(f->measure("ab\nabcd", 40.0f), f->measure("abcd", 40.0f));
    EXPECT_EQ(Font::lineCount("a\nb\nc"), 3);
}

// Characters beyond the Latin face: Japanese comes from the fallback face, placed at once and
// drawn once baked; what no font has, controls and garbage show as one box, never a crash.
TEST(RenderFont, JapaneseComesFromTheFallbackAndTheRestFromTheBox) {
    testing_support::TestWorld tw;
    auto& rs = tw.world.system<engine::RenderSystem>();
    Font* f = const_cast<Font*>(rs.font(false));
    ASSERT_NE(f, nullptr);
    std::string searched;
    if (Font::findFallback(tw.world.application().contentDir, searched).empty())
        GTEST_SKIP() << "no Japanese font installed (install-deps.sh installs one)";
    EXPECT_FALSE(f->has(U'\u540c'));
    // This reference is read again after more glyphs are looked up and baked, so glyph records
    // must keep their address as the font grows.
    const engine::Glyph& same = f->glyph(U'\u540c');  // "same", of "agree"
    EXPECT_TRUE(same.visible);
    EXPECT_GT(same.advance, 30.0f);
    EXPECT_GT(same.width, 20);
    EXPECT_FALSE(same.baked);
    EXPECT_EQ(&f->glyph(U'\u540c'), &same);
    const engine::Glyph& kana = f->glyph(U'\u3042');
    EXPECT_GT(f->measure("\xe5\x90\x8c\xe6\x84\x8f", 40.0f), 60.0f);
    // Lookup gives the metrics at once but leaves the image waiting; a result of 0 means that
    // nothing still waits.
    EXPECT_EQ(f->bakePending(1000.0), 0u);
    EXPECT_TRUE(same.baked);
    EXPECT_TRUE(kana.baked);
    EXPECT_GT(same.region.uvMax.x, same.region.uvMin.x);

    const engine::Glyph& box = f->glyph(0x25A1);
    EXPECT_TRUE(box.visible);
    // Private use, control, surrogate and beyond-Unicode values must share the one box record,
    // which is why addresses are compared and not just looks.
    for (char32_t odd : {char32_t(0xE000), char32_t(0xF0000), char32_t(0x01), char32_t(0x9C), char32_t(0xD800),
                         char32_t(0x1FFFFF)})
        EXPECT_EQ(&f->glyph(odd), &box) << std::hex << unsigned(odd);
    EXPECT_EQ(f->glyph(U'\r').advance, 0.0f);
    EXPECT_EQ(f->glyph(U'\t').advance, f->glyph(U' ').advance);
    // A page of random bytes measures and lays out without harm.
    std::string bytes;
    // 7919 is odd, so each run of 256 steps yields every byte value once, 16 times over in all.
    // The bytes are the same on every run, so a failure can be repeated.
    for (int i = 0; i < 4096; ++i) bytes += char((i * 7919 + 13) & 0xFF);
    EXPECT_GE(f->measure(bytes, 20.0f), 0.0f);
}

TEST(RenderFont, MissingFontIsAClearErrorNotACrash) {
    engine::SpriteAtlas atlas;
    Font f;
    std::string error;
    EXPECT_FALSE(f.load("/nonexistent/Nothing.ttf", atlas, error));
    EXPECT_NE(error.find("/nonexistent/Nothing.ttf"), std::string::npos);
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(f.measure("abc", 10), 0.0f);
}

TEST(RenderPainter, RectsAndTextBecomeQuadsOnTheirLayer) {
    testing_support::TestWorld tw;
    auto& rs = tw.world.system<engine::RenderSystem>();
    const Font* f = rs.font(false);
    ASSERT_NE(f, nullptr);
    Painter p;
    p.setLayer(PaintLayer::Screen);
    // One rectangle is two triangles, six vertices; the extra 8.0f argument adds no geometry.
    p.rect({100, 100}, {50, 20}, glm::vec4(1), 8.0f);
    EXPECT_EQ(p.vertices(PaintLayer::Screen).size(), 6u);
    p.rect({100, 100}, {50, 20}, glm::vec4(1, 1, 1, 0));  // invisible: nothing
    EXPECT_EQ(p.vertices(PaintLayer::Screen).size(), 6u);
    p.setLayer(PaintLayer::WorldOnTop);
    glm::vec2 block = p.text(*f, "Hi there", {300, 400}, 50.0f, glm::vec4(1), {0.5f, 0.5f});
    EXPECT_EQ(p.vertices(PaintLayer::WorldOnTop).size(), 7u * 6u);  // the space draws nothing
    EXPECT_NEAR(block.y, 50.0f * Painter::kLineSpacing, 1e-3);
    // Centred: the quads straddle the anchor.
    float lo = 1e9f, hi = -1e9f;
    for (auto& v : p.vertices(PaintLayer::WorldOnTop)) {
        lo = std::min(lo, v.position.x);
        hi = std::max(hi, v.position.x);
    }
    EXPECT_NEAR((lo + hi) * 0.5f, 300.0f, 6.0f);
    p.clear();
    EXPECT_TRUE(p.vertices(PaintLayer::WorldOnTop).empty());
}

TEST(RenderPainter, OutlineIsTheSameGlyphsGrownAndDrawnFirst) {
    testing_support::TestWorld tw;
    const Font* f = tw.world.system<engine::RenderSystem>().font(true);
    ASSERT_NE(f, nullptr);
    Painter p;
    p.outlinedText(*f, "Go", {100, 100}, 40, glm::vec4(1), glm::vec4(0, 0, 0, 1), 0.06f);
    const auto& v = p.vertices(PaintLayer::Screen);
    // Two letters, each drawn as outline and as fill, make four quads. Vertices 0 to 11 are the
    // outline and 12 to 23 the fill, so v[12] is the first fill vertex.
    ASSERT_EQ(v.size(), 4u * 6u);
    EXPECT_GT(v.front().shape.x, 0.0f);
    EXPECT_EQ(v.front().color, glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(v.back().shape.x, 0.0f);
    EXPECT_EQ(v.front().position, v[12].position);  // same quads, outline under the letters
    p.clear();
    // With an outline width of zero the outline pass is left out, not drawn at zero growth.
    p.outlinedText(*f, "Go", {100, 100}, 40, glm::vec4(1), glm::vec4(0, 0, 0, 1), 0.0f);
    EXPECT_EQ(p.vertices(PaintLayer::Screen).size(), 2u * 6u);
}

TEST(RenderIcons, EveryNamedIconIsBuilt) {
    engine::SpriteAtlas atlas;
    engine::IconSet icons;
    ASSERT_TRUE(icons.build(atlas));
    for (const char* name : {"settings", "retry", "next", "finger", "eye", "close"}) {
        const engine::AtlasRegion* r = icons.find(name);
        ASSERT_NE(r, nullptr) << name;
        // Every icon leaves its corners empty, so neighbours in the atlas never touch.
        const int x0 = int(r->uvMin.x * atlas.width()), y0 = int(r->uvMin.y * atlas.height());
        // Samples the texel one step in from the region's minimum corner on both axes; a value
        // under 128 counts as empty.
        EXPECT_LT(atlas.pixels()[std::size_t(y0 + 1) * atlas.width() + x0 + 1], 128) << name;
    }
    EXPECT_EQ(icons.find("teapot"), nullptr);
    EXPECT_FALSE(engine::IconSet::known("teapot"));
}

TEST(RenderTextMesh, StageLabelIsPaintedWhereTheCameraSeesIt) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [
      {"name": "Main Camera", "position": [0, 0, -10], "components": [{"class": "Camera"}]},
      {"name": "Stage", "position": [0, 4.25, 0], "children": [
        {"name": "text", "components": [{"class": "TextMesh", "text": "Stage 1", "size": 0.8}]}]}]})");
    auto& rs = tw.world.system<engine::RenderSystem>();
    auto* label = tw.find("text")->getComponent<engine::TextMesh>();
    label->setText("Stage 12");
    rs.paint(rs.mainCamera(), false);
    const auto& v = rs.painter().vertices(PaintLayer::WorldOnTop);
    // "Stage 12" has seven visible glyphs where the loaded "Stage 1" has six, so the count also
    // proves that setText took effect.
    ASSERT_EQ(v.size(), 7u * 6u);
    float lo = 1e9f, hi = -1e9f, top = -1e9f, bottom = 1e9f;
    for (auto& q : v) {
        lo = std::min(lo, q.position.x);
        hi = std::max(hi, q.position.x);
        top = std::max(top, q.position.y);
        bottom = std::min(bottom, q.position.y);
    }
    // y = 4.25 of a half-height of 5 is 1184 of 1280 pixels; 0.8 units is 102 pixels.
    EXPECT_NEAR((lo + hi) * 0.5f, 360.0f, 8.0f);
    // Painted y grows upward from the bottom edge: (4.25 + 5) / 10 * 1280 = 1184.
    EXPECT_NEAR((top + bottom) * 0.5f, 1184.0f, 20.0f);
    EXPECT_LT(top - bottom, 102.4f * 1.2f);
    // The label sits on a child of "Stage", so switching off the parent must hide it, and the new
    // paint must drop the quads of the last one.
    tw.find("Stage")->setActive(false);
    rs.paint(rs.mainCamera(), false);
    EXPECT_TRUE(rs.painter().vertices(PaintLayer::WorldOnTop).empty());
}

}  // namespace
