// The animation side of a frame and of a load, on the shipped character: one frame of the
// animation system while the character walks, idles or cheers (the states a stage shows most),
// and one character built from its template, joining the world and leaving it again (its
// animator binding its channels, its clips already read).
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "game/game_components.h"

namespace {

const char* const kStates[] = {"WALK", "IDLE", "SUCCESS"};
const char* const kChara = R"({"objects": [{"template": "chara", "name": "c"}]})";

struct Rig {
    engine::ComponentRegistry registry;
    std::unique_ptr<engine::ContentLibrary> content;
    engine::World world;

    Rig() {
        game::registerAllComponents(registry);
        content = std::make_unique<engine::ContentLibrary>(STROKEFALL_SOURCE_DIR "/content", registry);
        world.application().contentDir = STROKEFALL_SOURCE_DIR "/content";
        world.log().setEchoToStderr(false);
    }
    engine::Object* build() {
        std::vector<std::unique_ptr<engine::Object>> roots;
        std::string error;
        if (!content->buildFromText(world, "bench.json", kChara, roots, error)) throw std::runtime_error(error);
        world.adoptAll(std::move(roots));
        return world.find("c");
    }
};

void BM_AnimationFrame(benchmark::State& state) {
    Rig rig;
    engine::Animator* anim = rig.build()->findChild("model")->getComponent<engine::Animator>();
    if (!anim || !anim->play(kStates[state.range(0)])) throw std::runtime_error("no character animator");
    auto& system = rig.world.system<engine::AnimationSystem>();
    // Past the first frames, with the state playing on as it does on a stage (time scale 1.25).
    for (int i = 0; i < 100; ++i) system.lateUpdate(1.25f / 60.0f);
    for (auto _ : state) system.lateUpdate(1.25f / 60.0f);
    state.SetLabel(kStates[state.range(0)]);
}
BENCHMARK(BM_AnimationFrame)->DenseRange(0, 2);

void BM_CharacterJoinsAndLeaves(benchmark::State& state) {
    Rig rig;
    rig.build()->destroy();  // reads the controller and its clips once, as a launch does
    rig.world.flushDestroyed();
    for (auto _ : state) {
        rig.build()->destroy();
        rig.world.flushDestroyed();
    }
}
BENCHMARK(BM_CharacterJoinsAndLeaves);

}  // namespace
