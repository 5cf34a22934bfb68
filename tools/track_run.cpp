#include "tools/track_run.h"

#include "engine/core/object.h"
#include "engine/core/system.h"
#include "engine/core/world.h"
#include "engine/input/track_player.h"
#include "engine/render/camera.h"
#include "engine/store/key_value_store.h"
#include "game/drawing/handle_ray_code.h"
#include "game/flow/fix_aspect_for_2d_camera.h"
#include "game/flow/game_code.h"
#include "game/services/start_route.h"

namespace tools {
namespace {

/// Whether SCENE is the one a play of TARGET waits for (any stage scene when TARGET is empty).
bool isStageScene(const std::string& scene, const std::string& target) {
    if (!target.empty()) return scene == target;
    return scene.rfind("stage", 0) == 0 && scene.size() > 5;
}

/// Reads the verdict when the stage's scene is left, before its objects go.
class VerdictWatcher : public engine::System {
public:
    using engine::System::System;
    void beforeSceneChange() override {
        if (player && player->started() && !decided && isStageScene(world().sceneName(), scene)) {
            verdict = stageVerdict(world());
            decided = true;
        }
    }
    std::string scene;
    const engine::TrackPlayer* player = nullptr;
    bool decided = false;
    Verdict verdict = Verdict::Undecided;
};

/// The fit of the camera the stroke's rays go through, or null.
const game::FixAspectFor2DCamera* strokeCameraFit(const engine::World& world) {
    engine::Object* o = world.find("HandleRayCode");
    const auto* ray = o ? o->getComponent<game::HandleRayCode>() : nullptr;
    const engine::Camera* camera = ray ? ray->handleCamera.get() : nullptr;
    return camera ? camera->object().getComponent<game::FixAspectFor2DCamera>() : nullptr;
}

/// Runs frames through an inner backend (a window, or none) with the pointer from the track and a
/// fixed frame time, so what is shown is what a headless play decides. Headless the screen is the
/// track's own; a window of another size keeps its size (the whole window is drawn) and the
/// track's presses are carried to the same places of the stage.
class TrackedBackend : public engine::Backend {
public:
    TrackedBackend(engine::Backend* inner, engine::TrackPlayer& player) : inner_(inner), player_(player) {}
    double beginFrame(engine::World& world) override {
        if (!inner_) {
            player_.apply(world);
            return 1.0 / 60.0;
        }
        inner_->beginFrame(world);
        const engine::Screen window = world.screen();
        player_.apply(world);
        world.screen() = window;
        if (const game::FixAspectFor2DCamera* fit = strokeCameraFit(world)) {
            const engine::PointerTrack& t = player_.track();
            world.pointer().position = fit->carryPoint(world.pointer().position, t.screenWidth, t.screenHeight);
        }
        return 1.0 / 60.0;
    }
    void endFrame(engine::World& world) override {
        if (inner_) inner_->endFrame(world);
    }
    bool headless() const override { return !inner_ || inner_->headless(); }

private:
    engine::Backend* inner_;
    engine::TrackPlayer& player_;
};

}  // namespace

const char* verdictText(Verdict v) {
    switch (v) {
        case Verdict::Won: return "won";
        case Verdict::Lost: return "lost";
        default: return "undecided";
    }
}

Verdict stageVerdict(const engine::World& world) {
    engine::Object* o = world.find("GameCode");
    auto* gc = o ? o->getComponent<game::GameCode>() : nullptr;
    if (!gc) return Verdict::Undecided;
    if (gc->dead) return Verdict::Lost;
    if (gc->finish) return Verdict::Won;
    return Verdict::Undecided;
}

void setUpPlayWorld(engine::World& world, const std::string& contentDir,
                    const std::map<std::string, std::string>& settings, engine::KeyValueStore& store,
                    engine::SceneSource& source) {
    world.log().setEchoToStderr(false);
    engine::Application& app = world.application();
    app.version = STROKEFALL_VERSION;
    app.operatingSystem = "Linux";
    app.contentDir = contentDir;
    app.settings = settings;
    world.setStore(&store);
    world.setSceneSource(&source);
}

std::string trackScene(const engine::PointerTrack& track) {
    if (!track.scene.empty()) return track.scene;
    return track.stage > 0 ? game::GameCode::sceneName(track.stage) : std::string();
}

bool startStageRun(engine::World& world, engine::KeyValueStore& store, int stage, const std::string& scene) {
    const bool ownScene = !scene.empty() && scene != game::GameCode::sceneName(stage);
    if (stage > 0 || ownScene) {
        // Start as a player whose saved game resumes at that stage; a scene outside the loop is
        // entered straight from the entry scene, with the saved stage where a launch starts.
        if (store.getInt("check", 0) == 0) {
            store.setInt("check", 1);
            store.setString("data_dl_version", world.application().version);
        }
        store.setInt("data_current_stage", stage > 0 ? stage : 1);
        store.commit();
    }
    if (ownScene) world.application().settings["launch_scene"] = scene;
    if (!world.loadSceneNow("intro")) return false;
    game::enterLaunchStageDirectly(world);
    return true;
}

TrackOutcome playTrack(engine::World& world, engine::KeyValueStore& store, const engine::PointerTrack& track,
                       engine::Backend* window, const TrackWatch& watch) {
    TrackOutcome out;
    if (track.stage > game::GameCode::kStageCount) {
        out.error = "track: \"stage\" must be an integer from 1 to " + std::to_string(game::GameCode::kStageCount);
        return out;
    }
    const std::string scene = trackScene(track);
    engine::TrackPlayer player(track, [scene](const engine::World& w) { return isStageScene(w.sceneName(), scene); });
    TrackedBackend backend(window, player);
    world.setBackend(&backend);
    world.screen().width = track.screenWidth;
    world.screen().height = track.screenHeight;
    auto& watcher = world.system<VerdictWatcher>();
    watcher.scene = scene;
    watcher.player = &player;
    watcher.decided = false;

    if (!startStageRun(world, store, track.stage, scene)) {
        out.error = "the entry scene could not be loaded (see the log)";
        world.setBackend(nullptr);
        return out;
    }
    // A stage that never comes up within a minute of play leaves the verdict undecided.
    const long waitLimit = 3600;
    for (long frame = 0; !world.quitRequested(); ++frame) {
        world.runFrame();
        if (watcher.decided) {
            out.verdict = watcher.verdict;
            break;
        }
        if (player.finished()) {
            out.verdict = stageVerdict(world);
            break;
        }
        if (watch && player.started() && !watch(world, player.frame())) {
            out.verdict = stageVerdict(world);
            break;
        }
        if (!player.started() && frame >= waitLimit) break;
    }
    out.frames = player.started() ? player.frame() + 1 : 0;
    world.shutdown();
    world.setBackend(nullptr);
    return out;
}

}  // namespace tools
