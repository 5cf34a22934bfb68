// One fixed physics step of a stage-sized scene: 60 boxes (each with a trigger child, as blocks
// have), a goal, two limp ragdolls and a kinematic mover. "Stage" holds the boxes still as a
// stage's blocks are; "Loose" makes them all dynamic (the worst case), once at rest and while
// everything is still falling.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/active_ragdoll.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/content_library.h"
#include "game/game_components.h"
#include "tests/engine/ragdoll_fixture.h"

namespace {

// Builds the scene as JSON text for Stage to parse. The floor is the one entry without a leading
// comma, so it has to stay first. Stage looks up "mover", "pmA" and "pmB" by name and uses the
// results unchecked, so a rename here must be matched there.
std::string stageScene(float dropHeight, bool looseBoxes) {
    std::string o = R"({"name":"floor","position":[0,-0.5,0],"components":[{"class":"BoxCollider","size":[30,1,4]}]})";
    o += R"(,{"name":"wall","position":[0,0,3],"components":[{"class":"BoxCollider","size":[30,30,1]}]})";
    for (int i = 0; i < 60; ++i) {
        // Three rows of twenty columns, 0.02 apart: the bottom row's centres at 0.3 put the boxes
        // exactly on the floor's top at y = 0. The drop lifts boxes by i % 3, so with 1.5 box 41
        // (column 1, row 2) starts at 0.3 + 1.24 + 3.0 = 4.54, while box 0 stays on the floor.
        const float x = -6.0f + 0.62f * float(i % 20);
        const float y = 0.3f + 0.62f * float(i / 20) + dropHeight * float(i % 3);
        o += R"(,{"name":"block","position":[)" + std::to_string(x) + "," + std::to_string(y) +
             R"(,0],"components":[{"class":"Rigidbody","isKinematic":)" + (looseBoxes ? "false" : "true") +
             R"(},{"class":"BoxCollider","size":[0.6,0.6,0.6]}],
               "children":[{"name":"trigger","components":[{"class":"BoxCollider","isTrigger":true,"size":[0.6,0.6,0.6]}]}]})";
    }
    o += R"(,{"name":"goal","position":[5,0.25,0],"components":[{"class":"Rigidbody","isKinematic":true},{"class":"BoxCollider","size":[1.5,0.5,1]}]})";
    o += R"(,{"name":"mover","position":[-3,2.6,0],"components":[{"class":"Rigidbody","isKinematic":true},{"class":"BoxCollider","size":[2,0.3,1]}]})";
    o += "," + physics_test::ragdollJson("pmA", -1.0f, 3.0f + dropHeight);
    o += "," + physics_test::ragdollJson("pmB", 2.0f, 3.0f + dropHeight);
    return R"({"objects":[)" + o + "]}";
}

// Members are destroyed in reverse order: the world goes first, then the content library, then the
// registry it was built with.
struct Stage {
    engine::ComponentRegistry registry;
    std::unique_ptr<engine::ContentLibrary> content;
    engine::World world;
    engine::Rigidbody* mover = nullptr;
    float t = 0.0f;

    Stage(float dropHeight, bool looseBoxes) {
        game::registerAllComponents(registry);
        content = std::make_unique<engine::ContentLibrary>(STROKEFALL_SOURCE_DIR "/content", registry);
        world.log().setEchoToStderr(false);
        std::vector<std::unique_ptr<engine::Object>> roots;
        std::string error;
        if (!content->buildFromText(world, "bench.json", stageScene(dropHeight, looseBoxes), roots, error)) throw std::runtime_error(error);
        // The lookups below go through the world, so the roots must be adopted first.
        world.adoptAll(std::move(roots));
        for (const char* n : {"pmA", "pmB"}) {
            auto* pm = world.find(n)->getComponent<engine::ActiveRagdoll>();
            pm->setState(engine::ActiveRagdoll::State::Dead);
            pm->setMode(engine::ActiveRagdoll::Mode::Active);
        }
        mover = world.find("mover")->getComponent<engine::Rigidbody>();
    }
    // The mover swings between x = -5 and -1, starting from its scene position of -3, so the first
    // step makes no jump. Its target is set before the step that is to carry it there.
    void step() {
        t += 0.02f;
        mover->movePosition(glm::vec3(-3.0f + 2.0f * std::sin(t), 2.6f, 0.0f));
        world.system<engine::PhysicsWorld>().fixedStep(0.02f);
    }
};

void stepAtRest(benchmark::State& state, bool loose) {
    Stage s(0.0f, loose);
    // 250 steps of 0.02 s give the scene 5 simulated seconds to settle, outside the timed loop.
    for (int i = 0; i < 250; ++i) s.step();
    for (auto _ : state) s.step();
    std::vector<engine::Rigidbody*> all;
    for (auto& r : s.world.roots()) r->getComponentsInChildren(all);
    int sleeping = 0;
    for (auto* b : all) sleeping += b->isSleeping() ? 1 : 0;
    state.counters["bodies"] = s.world.system<engine::PhysicsWorld>().bodyCount();
    state.counters["sleeping"] = sleeping;
}

void stepFalling(benchmark::State& state, bool loose) {
    // The first 1.5 s after loose blocks and ragdolls were dropped: the busiest stretch of a stage.
    std::unique_ptr<Stage> s;
    int n = 0;
    for (auto _ : state) {
        // A new stage is built on the first iteration and after every 75 steps (75 * 0.02 s = 1.5
        // s). Building it and destroying the old one both happen while timing is paused.
        if (!s || n == 75) {
            state.PauseTiming();
            // With still boxes the drop height is 0, so only the ragdolls have anywhere to fall.
            s = std::make_unique<Stage>(loose ? 1.5f : 0.0f, loose);
            n = 0;
            state.ResumeTiming();
        }
        s->step();
        ++n;
    }
}

BENCHMARK_CAPTURE(stepAtRest, StageBlocks, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(stepFalling, StageBlocks, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(stepAtRest, LooseBoxes, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(stepFalling, LooseBoxes, true)->Unit(benchmark::kMicrosecond);

}  // namespace
