// Text beyond ASCII: how long a Japanese consent message takes to lay out the first time (every
// glyph placed, none baked yet; the fallback face is read then too), and what baking one glyph's
// distance field costs, which sets how many fit into a frame's glyph budget (RenderSystem).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/world.h"
#include "engine/render/font.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_atlas.h"
#include "engine/ui/rect.h"
#include "engine/ui/rich_text.h"

namespace {

// About 200 characters of a consent message in Japanese.
const char* kMessage =
    "\xe3\x81\x8a\xe5\xae\xa2\xe6\xa7\x98\xe3\x81\xae\xe5\x90\x8c\xe6\x84\x8f\xe3\x81\xae\xe3\x82\x82\xe3\x81\xa8"
    "\xe3\x80\x81\xe5\xbd\x93\xe7\xa4\xbe\xe3\x81\xa8\xe3\x83\x91\xe3\x83\xbc\xe3\x83\x88\xe3\x83\x8a\xe3\x83\xbc"
    "\xe4\xbc\x81\xe6\xa5\xad\xe3\x81\xaf\xe3\x80\x81\xe5\xba\x83\xe5\x91\x8a\xe8\xad\x98\xe5\x88\xa5\xe5\xad\x90"
    "\xe3\x82\x84\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0\xe5\x86\x85\xe3\x81\xae\xe8\xa1\x8c\xe5\x8b\x95\xe3\x81\xaa"
    "\xe3\x81\xa9\xe3\x81\xae\xe7\xab\xaf\xe6\x9c\xab\xe3\x81\xab\xe9\x96\xa2\xe3\x81\x99\xe3\x82\x8b\xe6\x83\x85"
    "\xe5\xa0\xb1\xe3\x82\x92\xe5\x8f\x8e\xe9\x9b\x86\xe3\x83\xbb\xe5\x88\xa9\xe7\x94\xa8\xe3\x81\x97\xe3\x80\x81";

void firstLayoutOfJapanese(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        world->log().setEchoToStderr(false);
        world->application().contentDir = STROKEFALL_SOURCE_DIR "/content";
        auto& rs = world->system<engine::RenderSystem>();
        rs.font(false);
        rs.font(true);
        engine::RichText text;
        std::string message;
        for (int i = 0; i < 4; ++i) message += kMessage;
        text.setText(message);
        state.ResumeTiming();
        text.layout(rs, engine::Rect{{0, 0}, {600, 2000}}, 32.0f);
        benchmark::DoNotOptimize(text.glyphs().data());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstLayoutOfJapanese)->Unit(benchmark::kMillisecond);

void bakeOneJapaneseGlyph(benchmark::State& state) {
    std::string searched;
    const std::string path = engine::Font::findFallback("", searched);
    if (path.empty()) {
        state.SkipWithError("no Japanese font installed");
        return;
    }
    engine::SpriteAtlas atlas(4096, 4096);
    engine::Font font;
    std::string error;
    if (!font.load(path, atlas, error, false)) {
        state.SkipWithError(error.c_str());
        return;
    }
    char32_t cp = 0x4E00;  // walk the ideographs so that each one is new
    for (auto _ : state) {
        font.glyph(cp++);
        font.bakePending(1000.0);
    }
}
BENCHMARK(bakeOneJapaneseGlyph)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
