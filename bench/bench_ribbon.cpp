// One full ribbon rebuild at the stroke's cap: 256 points, 255 segments, as the stroke capture
// runs it in every held frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "game/drawing/mesh_create_code.h"
#include "game/game_components.h"

namespace {

void BM_RibbonRebuild256(benchmark::State& state) {
    engine::ComponentRegistry registry;
    game::registerAllComponents(registry);
    engine::ContentLibrary library(STROKEFALL_SOURCE_DIR "/content", registry);
    engine::World world;
    world.log().setEchoToStderr(false);
    std::vector<std::unique_ptr<engine::Object>> roots;
    std::string error;
    if (!library.buildFromText(world, "bench.json", R"({"objects": [{"template": "stroke"}]})", roots, error))
        throw std::runtime_error(error);
    world.adoptAll(std::move(roots));
    world.frame(1.0 / 60.0);
    auto* builder = world.find("MeshCreateCode")->getComponent<game::MeshCreateCode>();

    std::vector<glm::vec3> pts(256);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const float t = 0.06f * static_cast<float>(i);
        pts[i] = {t - 7.0f, 2.0f * std::sin(t), 1.0f};
    }
    const int segments = static_cast<int>(pts.size()) - 1;
    for (auto _ : state) {
        builder->reset();
        builder->setVecsCount(segments);
        for (int i = 0; i < segments; ++i)
            builder->addVecs(i, pts[static_cast<std::size_t>(i)], pts[static_cast<std::size_t>(i) + 1]);
        builder->createAndShowMesh();
        benchmark::DoNotOptimize(builder->vecs.data());
    }
    state.SetItemsProcessed(state.iterations() * segments);
    state.SetLabel("items = segments");
}
BENCHMARK(BM_RibbonRebuild256);

}  // namespace
