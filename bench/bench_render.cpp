// A stage-sized frame: forty lit blocks, a 255-segment ribbon rebuilt every frame (or growing by
// one segment a frame, uploading only that), a particle burst, the stage label and a six-button
// overlay. The paint pass is measured on its own (no window needed); the whole drawn frame needs
// a display (run under xvfb-run -a).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/fx/particle_effect.h"
#include "engine/platform/sdl2/sdl_backend.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/scene/content_library.h"
#include "game/game_components.h"

namespace {

std::string stageJson() {
    std::string objs = R"({"name": "Main Camera", "position": [0, 0, -10],
        "components": [{"class": "Camera", "backgroundGradient": [0.9, 0.9, 0.8, 1]}]},
      {"name": "ribbon", "components": [{"class": "MeshRenderer", "materials": [{"color": [1, 1, 1, 0.9]}]}]},
      {"name": "fx", "components": [{"class": "ParticleEffect", "count": 40, "lifetime": 100}]},
      {"name": "Stage", "position": [0, 4.25, 0],
       "components": [{"class": "TextMesh", "text": "Stage 12", "size": 0.7}]})";
    for (int i = 0; i < 40; ++i)
        objs += R"(, {"name": "block", "position": [)" + std::to_string(-3 + (i % 8) * 0.85f) + ", " +
                std::to_string(-4 + (i / 8) * 1.2f) +
                R"(, 0], "components": [{"class": "MeshRenderer", "mesh": "box", "materials": [{"color": [0.6, 0.4, 0.2]}]}]})";
    std::string buttons;
    const char* icons[] = {"settings", "retry", "next", "finger", "eye", "close"};
    for (int i = 0; i < 6; ++i)
        buttons += std::string(i ? "," : "") + R"({"name": "b", "components": [
          {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
           "anchoredPosition": [)" + std::to_string(20 + i * 120) + R"(, -20], "sizeDelta": [100, 100]},
          {"class": "Image", "icon": ")" + icons[i] + R"(", "shadow": 6},
          {"class": "Button", "onClick": "X.y"}]})";
    objs += R"(, {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [)" + buttons + "]}";
    return R"({"objects": [)" + objs + "]}";
}

struct Stage {
    engine::ComponentRegistry registry;
    std::unique_ptr<engine::ContentLibrary> content;
    engine::World world;
    std::shared_ptr<engine::Mesh> ribbon = std::make_shared<engine::Mesh>();
    std::vector<glm::vec3> verts = std::vector<glm::vec3>(255 * 18);
    std::vector<std::uint32_t> tris = std::vector<std::uint32_t>(255 * 18);
    long frame = 0;

    bool build() {
        game::registerAllComponents(registry);
        content = std::make_unique<engine::ContentLibrary>(STROKEFALL_SOURCE_DIR "/content", registry);
        world.log().setEchoToStderr(false);
        std::vector<std::unique_ptr<engine::Object>> roots;
        std::string error;
        if (!content->buildFromText(world, "bench.json", stageJson(), roots, error)) return false;
        world.adoptAll(std::move(roots));
        world.find("ribbon")->getComponent<engine::MeshRenderer>()->setMesh(ribbon);
        world.find("fx")->getComponent<engine::ParticleEffect>()->play();
        for (std::size_t i = 0; i < tris.size(); ++i) tris[i] = static_cast<std::uint32_t>(i);
        return true;
    }
    /// Grows the ribbon by one segment block, as a held frame that adds a point does: only the
    /// new block is written, so only it is uploaded. A full ribbon starts again from nothing.
    void strokeGrow() {
        const std::size_t block = 18, n = ribbon->positions().size();
        if (n + block > verts.size()) {
            ribbon->clear();
            return;
        }
        for (std::size_t i = n; i < n + block; ++i)
            verts[i] = glm::vec3(-3.0f + float(i) * 0.0013f, float(i % 64) * 0.03f, -float(i % 2));
        ribbon->write(n, verts.data() + n, block, n, tris.data() + n, block);
    }
    /// Moves the ribbon a little, as a stroke in progress does every frame.
    void strokeStep() {
        ++frame;
        for (std::size_t i = 0; i < verts.size(); ++i)
            verts[i] = glm::vec3(-3.0f + float(i) * 0.0013f, float((i + std::size_t(frame)) % 64) * 0.03f,
                                 -float(i % 2));
        ribbon->setPositions(verts.data(), verts.size());
        ribbon->setIndices(tris.data(), tris.size());
    }
};

void paintPass(benchmark::State& state) {
    Stage s;
    if (!s.build()) {
        state.SkipWithError("bench scene did not build");
        return;
    }
    auto& rs = s.world.system<engine::RenderSystem>();
    for (auto _ : state) {
        s.strokeStep();
        rs.paint(rs.mainCamera(), false);
        rs.paint(nullptr, true);
        benchmark::DoNotOptimize(rs.painter().vertices(engine::PaintLayer::Screen).data());
    }
}
BENCHMARK(paintPass)->Unit(benchmark::kMicrosecond);

/// Runs STEP then a whole drawn frame per iteration, in a hidden window, on the bench stage
/// (its ribbon's buffers reserved whole first when RESERVE).
template <typename Step>
void drawnFrames(benchmark::State& state, bool reserve, Step step) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run -a)");
        return;
    }
    engine::SdlBackend window;
    engine::SdlWindowOptions wo;
    wo.hidden = true;
    std::string error;
    if (!window.open(wo, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Stage s;
    if (!s.build()) {
        state.SkipWithError("bench scene did not build");
        return;
    }
    if (reserve) s.ribbon->reserve(s.verts.size(), s.tris.size());
    s.world.setBackend(&window);
    s.world.time().vSyncCount = 0;
    s.world.time().targetFrameRate = -1;
    s.world.runFrames(3);
    for (auto _ : state) {
        step(s);
        s.world.runFrame();
    }
}

void drawnFrame(benchmark::State& state) {
    drawnFrames(state, false, [](Stage& s) { s.strokeStep(); });
}
BENCHMARK(drawnFrame)->Unit(benchmark::kMicrosecond);

void drawnFrameRibbonGrowing(benchmark::State& state) {
    drawnFrames(state, true, [](Stage& s) { s.strokeGrow(); });
}
BENCHMARK(drawnFrameRibbonGrowing)->Unit(benchmark::kMicrosecond);

}  // namespace
