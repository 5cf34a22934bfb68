// The ribbon's cost per held frame: the stroke capture's ribbon step (`meshCreate`) in a frame
// where the stroke has N points, at 16, 64 and 255, once when the frame added the Nth point and
// once when the finger stood still (no new point). Only that step is timed; the stroke is brought
// back to N - 1 points between frames. Also one whole rebuild at the stroke's cap, as a reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "game/drawing/handle_ray_code.h"
#include "game/drawing/mesh_create_code.h"
#include "game/drawing/ribbon_block.h"
#include "game/game_components.h"

namespace {

struct Stroke {
    engine::ComponentRegistry registry;
    std::unique_ptr<engine::ContentLibrary> library;
    engine::World world;
    game::MeshCreateCode* builder = nullptr;
    game::HandleRayCode* ray = nullptr;

    Stroke() {
        game::registerAllComponents(registry);
        library = std::make_unique<engine::ContentLibrary>(STROKEFALL_SOURCE_DIR "/content", registry);
        world.log().setEchoToStderr(false);
        world.setSceneSource(library.get());
        if (!world.loadSceneNow("stroke_test")) throw std::runtime_error("the stroke test scene did not load");
        world.frame(1.0 / 60.0);
        builder = world.find("MeshCreateCode")->getComponent<game::MeshCreateCode>();
        ray = world.find("HandleRayCode")->getComponent<game::HandleRayCode>();
        for (std::size_t i = 0; i < ray->point_array.size(); ++i) {
            const float t = 0.06f * static_cast<float>(i);
            ray->point_array[i] = {t - 7.0f, 2.0f * std::sin(t), 1.0f};
        }
    }
    /// The ribbon of the stroke's first N points, shown.
    void showPoints(int n) {
        ray->resetPoint();
        ray->point = n - 1;
        ray->meshCreate();
    }
};

void heldFrame(benchmark::State& state, bool newPoint) {
    Stroke s;
    const int points = static_cast<int>(state.range(0));
    for (auto _ : state) {
        s.showPoints(newPoint ? points - 1 : points);
        s.ray->point = points - 1;
        const auto t0 = std::chrono::steady_clock::now();
        s.ray->meshCreate();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    if (s.builder->vecs_count != (points - 1) * game::kRibbonBlockVertices) state.SkipWithError("ribbon not built");
}

BENCHMARK_CAPTURE(heldFrame, newPoint, true)->Arg(16)->Arg(64)->Arg(255)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(heldFrame, stillFinger, false)->Arg(16)->Arg(64)->Arg(255)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_RibbonRebuild256(benchmark::State& state) {
    Stroke s;
    const auto& pts = s.ray->point_array;
    const int segments = static_cast<int>(pts.size()) - 1;
    for (auto _ : state) {
        s.builder->reset();
        s.builder->setVecsCount(segments);
        for (int i = 0; i < segments; ++i)
            s.builder->addVecs(i, pts[static_cast<std::size_t>(i)], pts[static_cast<std::size_t>(i) + 1]);
        s.builder->createAndShowMesh();
        benchmark::DoNotOptimize(s.builder->vecs.data());
    }
    state.SetItemsProcessed(state.iterations() * segments);
    state.SetLabel("items = segments");
}
BENCHMARK(BM_RibbonRebuild256);

}  // namespace
