#pragma once
// A run of the stage loop on tiny scenes: an application scene with the controller and a bare
// overlay, and 27 stage scenes of the same few objects, served from memory so that every scene
// load can be counted.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/scene_source.h"
#include "engine/core/world.h"
#include "engine/store/memory_store.h"
#include "game/drawing/handle_ray_code.h"
#include "game/flow/game_code.h"
#include "game/flow/main_code.h"
#include "sdk/analytics.h"
#include "tests/support/test_world.h"

namespace game_code_testing {

/// Scenes by name from JSON text, counting how often each is built.
class MemoryScenes : public engine::SceneSource {
public:
    explicit MemoryScenes(engine::ContentLibrary& library) : library_(library) {}
    bool has(const std::string& name) const override { return texts.count(name) != 0; }
    bool build(engine::World& world, const std::string& name, std::vector<std::unique_ptr<engine::Object>>& roots,
               std::string& error) override {
        ++builds[name];
        return library_.buildFromText(world, name + ".json", texts.at(name), roots, error);
    }

    std::map<std::string, std::string> texts;
    std::map<std::string, int> builds;

private:
    engine::ContentLibrary& library_;
};

/// The application scene: the controller and the overlay pieces it drives, all kept across loads.
inline const char* kAppScene = R"({"objects": [
  {"name": "MainCode", "components": [
    {"class": "MainCode", "objectStage": {"ref": "Canvas/Stage"}, "objectLogo": {"ref": "Canvas/Logo"}},
    {"class": "DontDestroyCode"}]},
  {"name": "Canvas", "components": [{"class": "DontDestroyCode"}], "children": [
    {"name": "ViewArea", "children": [
      {"name": "ButtonSettings", "active": false, "components": [{"class": "Image"}, {"class": "Button"}]},
      {"name": "ButtonRetry", "active": false, "components": [{"class": "Image"}, {"class": "Button"}]},
      {"name": "ButtonNext", "active": false},
      {"name": "ButtonFinger", "active": false},
      {"name": "ButtonHide", "active": false},
      {"name": "ButtonFull", "active": false}]},
    {"name": "Stage", "active": false, "children": [{"name": "text", "components": [{"class": "TextMesh"}]}]},
    {"name": "Logo", "active": false, "children": [
      {"name": "anim_goodjob", "components": [{"class": "ClipPlayer", "clips": [
        {"name": "anim_goodjob_in", "length": 5}, {"name": "anim_goodjob_out", "length": 5}]}]},
      {"name": "anim_failed", "components": [{"class": "ClipPlayer", "clips": [
        {"name": "anim_failed_in", "length": 5}, {"name": "anim_failed_out", "length": 5}]}]}]}]}
]})";

/// A stage scene: stroke capture, controller with two backgrounds and the help marker, and
/// whatever EXTRA objects (a JSON list tail, starting with a comma) the test needs.
inline std::string stageScene(const std::string& extra = "") {
    return R"({"objects": [
      {"name": "HandleRayCode", "components": [{"class": "HandleRayCode"}]},
      {"name": "GameCode", "components": [{"class": "GameCode",
        "objectBGs": [{"ref": "BG0"}, {"ref": "BG1"}], "objectHelp": {"ref": "Help"}}]},
      {"name": "BG0"},
      {"name": "BG1"},
      {"name": "Help"})" +
           extra + "]}";
}

class StageLoop : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    inline static const std::string kLogo = "Canvas/Logo";
    inline static const std::string kLabel = "Canvas/Stage";

    StageLoop() : scenes(tw.library()) {
        tw.world.setStore(&store);
        tw.world.setSceneSource(&scenes);
        scenes.texts["app"] = kAppScene;
        scenes.texts["intro"] = R"({"objects": [{"name": "IntroMarker"}]})";
        for (int n = 1; n <= 27; ++n) scenes.texts[game::GameCode::sceneName(n)] = stageScene();
    }

    /// A player whose saved game is at SAVED, with the given statuses, starts the application.
    void startApp(int saved, const std::map<int, int>& statuses = {}) {
        store.setInt("check", 1);
        store.setString("data_dl_version", "0.9.0");
        store.setInt("data_current_stage", saved);
        for (auto [stage, status] : statuses) store.setInt(game::MainCode::statusKey(stage), status);
        ASSERT_TRUE(tw.world.loadSceneNow("app"));
        tw.frames(1);
        ASSERT_NE(main(), nullptr);
    }
    /// Starts the application, lets the launch enter the saved stage's scene and runs that
    /// stage's first frame. Scene loads are counted from here on.
    void enterStage(int saved, const std::map<int, int>& statuses = {}) {
        startApp(saved, statuses);
        ASSERT_TRUE(tw.world.loadSceneNow(game::GameCode::sceneName(saved)));
        // The first controller of a launch reloads the saved stage once unless it is stage 1,
        // where every launch begins.
        tw.frames(2);
        ASSERT_EQ(builds(saved), saved == 1 ? 1 : 2);
        scenes.builds.clear();
        ASSERT_NE(game(), nullptr);
        tw.world.log().clearCaptured();
    }

    /// Frames until SECONDS of scaled stage time have passed (at the stage's time scale).
    void stageSeconds(float seconds) {
        tw.frames(static_cast<int>(seconds / (kFrame * game::GameCode::kTimeScale) + 0.5f));
    }

    game::MainCode* main() {
        engine::Object* o = tw.find("MainCode");
        return o ? o->getComponent<game::MainCode>() : nullptr;
    }
    game::GameCode* game() {
        engine::Object* o = tw.find("GameCode");
        return o ? o->getComponent<game::GameCode>() : nullptr;
    }
    game::HandleRayCode* handleRay() {
        engine::Object* o = tw.find("HandleRayCode");
        return o ? o->getComponent<game::HandleRayCode>() : nullptr;
    }
    /// An object by path from a root, shown or hidden ("Canvas/ViewArea/ButtonFull").
    engine::Object* at(const std::string& path) {
        const auto slash = path.find('/');
        const std::string rootName = path.substr(0, slash);
        for (auto& r : tw.world.roots())
            if (r->name() == rootName)
                return slash == std::string::npos ? r.get() : r->findChild(path.substr(slash + 1));
        return nullptr;
    }
    bool shown(const std::string& path) {
        engine::Object* o = at(path);
        return o && o->activeInHierarchy();
    }
    bool successShown() { return shown(kLogo) && playing(kLogo + "/anim_goodjob", "anim_goodjob_in"); }
    bool failureShown() { return shown(kLogo) && playing(kLogo + "/anim_failed", "anim_failed_in"); }
    bool playing(const std::string& path, const std::string& clip) {
        engine::Object* o = at(path);
        return o && game() && game()->checkIsPlayAnimation(o, clip);
    }

    int status(int stage) { return main()->data_stage_status[static_cast<std::size_t>(stage)]; }
    int builds(int stage) { return scenes.builds[game::GameCode::sceneName(stage)]; }
    int saves() { return countLog("=== SAVE DATA ==="); }
    int countLog(const std::string& line) {
        int n = 0;
        for (auto& l : tw.world.log().captured()) n += l == line;
        return n;
    }
    /// Events named NAME, as "level_index:dl_version" strings.
    std::vector<std::string> events(const std::string& name) {
        std::vector<std::string> out;
        for (auto& e : tw.world.system<sdk::Analytics>().events()) {
            if (e.name != name) continue;
            const auto* index = e.params.find("level_index");
            const auto* version = e.params.find("dl_version");
            out.push_back((index ? std::to_string(std::get<int>(*index)) : "?") + ":" +
                          (version ? std::get<std::string>(*version) : "?"));
        }
        return out;
    }

    testing_support::TestWorld tw;
    engine::MemoryStore store;
    MemoryScenes scenes;
};

}  // namespace game_code_testing
