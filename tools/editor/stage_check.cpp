/*
 * Checks an edited scene in two stages: content faults on the caller's thread, then, if there are
 * none, the solver's assessment on a worker. The worker and the caller share report_, guarded by
 * lock_, and the atomic cancel_. One worker exists at a time, so a new start first waits for the
 * old one to end.
 */
#include "tools/editor/stage_check.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "game/stages/stage_scene_check.h"
#include "tools/trial.h"

namespace editor {

std::vector<std::string> contentFaults(const std::string& name, int stage, const std::string& text,
                                       const std::string& contentDir, const engine::ComponentRegistry& registry) {
    const std::string file = "scenes/" + name + ".json";
    engine::ContentLibrary library(contentDir, registry);
    engine::World world;
    world.log().setEchoToStderr(false);
    std::vector<std::unique_ptr<engine::Object>> roots;
    std::string error;
    // A scene that cannot be built gives this one fault, as there are no finished objects to
    // check.
    if (!library.buildFromText(world, file, text, roots, error)) return {error};
    return game::checkStageScene(stage, file, roots);
}

StageCheck::StageCheck(std::string contentDir, const engine::ComponentRegistry& registry, double seconds, int threads,
                       int randomStrokes)
    : contentDir_(std::move(contentDir)), registry_(registry), seconds_(seconds), threads_(threads),
      randomStrokes_(randomStrokes) {
    // hardware_concurrency may return 0 when the count is unknown. As an int, 0 - 1 is -1, which
    // max lifts to 1; 8 cores give 7.
    if (threads_ <= 0) threads_ = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
}

StageCheck::~StageCheck() {
    // The worker uses this object's members, and destroying a thread that is still joinable ends
    // the program.
    cancel();
    wait();
}

void StageCheck::cancel() { cancel_ = true; }

void StageCheck::wait() {
    if (worker_.joinable()) worker_.join();
}

void StageCheck::start(const std::string& name, int stage, const std::string& text, long revision) {
    // The flag is cleared only after the old worker has ended, or that worker could miss the
    // request to stop.
    cancel();
    wait();
    cancel_ = false;
    CheckReport fresh;
    fresh.revision = revision;
    fresh.faults = contentFaults(name, stage, text, contentDir_, registry_);
    fresh.assessing = fresh.faults.empty();
    {
        std::lock_guard<std::mutex> g(lock_);
        report_ = fresh;
    }
    if (!fresh.assessing) return;
    // Name and text are captured by copy because start returns while the worker still needs them.
    worker_ = std::thread([this, name, stage, text] {
        tools::TrialPool pool(contentDir_, threads_);
        pool.serveScene(name, text);
        tools::AssessOptions options;
        options.contentDir = contentDir_;
        options.scene = name;
        options.seconds = seconds_;
        options.randomStrokes = randomStrokes_;
        options.threads = threads_;
        options.cancel = &cancel_;
        tools::StageAssessment a = tools::assessStage(stage, options, pool, [this](const tools::SolveProgress& p) {
            std::lock_guard<std::mutex> g(lock_);
            report_.progress = p;
        });
        std::lock_guard<std::mutex> g(lock_);
        report_.assessment = a;
        report_.assessing = false;
        report_.assessed = true;
    });
}

CheckReport StageCheck::report() const {
    std::lock_guard<std::mutex> g(lock_);
    return report_;
}

}  // namespace editor
