// Scene load: building a scene's objects from its file and swapping it in, as a stage change does.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "game/game_components.h"

namespace {

void sceneLoad(benchmark::State& state, const char* scene) {
    engine::ComponentRegistry registry;
    game::registerAllComponents(registry);
    engine::ContentLibrary content(STROKEFALL_SOURCE_DIR "/content", registry);
    if (!content.has(scene)) {
        state.SkipWithError("scene not in content");
        return;
    }
    engine::World world;
    world.log().setEchoToStderr(false);
    world.setSceneSource(&content);
    for (auto _ : state) {
        bool ok = world.loadSceneNow(scene);
        benchmark::DoNotOptimize(ok);
    }
}

BENCHMARK_CAPTURE(sceneLoad, intro, "intro")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sceneLoad, stage1, "stage1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sceneLoad, stage2, "stage2")->Unit(benchmark::kMicrosecond);

}  // namespace
