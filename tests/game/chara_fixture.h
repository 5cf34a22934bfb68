#pragma once
// Tiny stages for the character, goal and trap tests: the application controller on an
// in-memory store, the stroke capture and stage controller objects, the shared "Looks", a floor,
// and whatever actors a test adds. No scene can be loaded, so the test's scene stays put.
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/active_ragdoll.h"
#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/scene_source.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/memory_store.h"
#include "game/actors/chara_code.h"
#include "game/drawing/handle_ray_code.h"
#include "game/drawing/look_at_smooth_xz_code.h"
#include "game/flow/game_code.h"
#include "tests/support/test_world.h"

namespace chara_testing {

class NoScenes : public engine::SceneSource {
public:
    bool has(const std::string&) const override { return false; }
    bool build(engine::World&, const std::string&, std::vector<std::unique_ptr<engine::Object>>&,
               std::string& error) override {
        error = "no scenes in this test";
        return false;
    }
};

/// The objects every stage has that the actors look up at creation, and a floor with its top at y 0.
inline const char* kStageObjects = R"(
  {"name": "HandleRayCode", "components": [{"class": "HandleRayCode"}]},
  {"name": "GameCode", "components": [{"class": "GameCode", "objectHelp": {"ref": "Help"}}]},
  {"name": "Help"},
  {"name": "Looks", "children": [
    {"name": "LEFT", "position": [-1, 0, 0]},
    {"name": "RIGHT", "position": [1, 0, 0]},
    {"name": "FRONT", "position": [0, 0, -1]}]},
  {"name": "floor", "position": [0, -0.5, 0], "components": [{"class": "BoxCollider", "size": [40, 1, 4]}]})";

/// A scene object copied from the character template.
inline std::string charaJson(const std::string& name, float x, float y = 0.0f,
                             const std::string& tmpl = "chara") {
    return R"({"template": ")" + tmpl + R"(", "name": ")" + name + R"(", "position": [)" +
           std::to_string(x) + ", " + std::to_string(y) + ", 0]}";
}

class StageFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    StageFixture() {
        tw.world.setSceneSource(&noScenes_);
        tw.world.setStore(&store_);
        tw.world.application().contentDir = STROKEFALL_SOURCE_DIR "/content";
        // The application controller has had its first frame before any stage is entered.
        tw.load(R"({"objects": [{"name": "MainCode", "components": [{"class": "MainCode"}]}]})");
        tw.frames(1);
    }

    /// Builds the stage objects followed by OBJECTS (JSON objects separated by commas).
    void load(const std::string& objects) {
        tw.load(std::string("{\"objects\": [") + kStageObjects + (objects.empty() ? "" : ",") + objects + "]}");
    }
    void frames(int n) { tw.frames(n); }
    /// Frames until S seconds of scaled time have passed.
    void seconds(float s) { tw.frames(framesFor(s)); }
    int framesFor(float s) const {
        return static_cast<int>(std::ceil(s / (kFrame * tw.world.time().timeScale) - 1e-3f));
    }

    engine::Object& obj(const std::string& name) {
        for (auto& r : tw.world.roots())
            if (r->name() == name) return *r;
        throw std::runtime_error("no root object " + name);
    }
    engine::Object& child(const std::string& root, const std::string& path) {
        engine::Object* o = obj(root).findChild(path);
        if (!o) throw std::runtime_error("no object " + root + "/" + path);
        return *o;
    }
    game::CharaCode& chara(const std::string& name = "chara") {
        return *engine::need(obj(name).getComponent<game::CharaCode>());
    }
    engine::Rigidbody& body(const std::string& name) {
        return *engine::need(obj(name).getComponent<engine::Rigidbody>());
    }
    engine::Animator& animator(const std::string& name = "chara") {
        return *engine::need(child(name, "model").getComponent<engine::Animator>());
    }
    /// The state the character's animation plays or is fading to.
    std::string animState(const std::string& name = "chara") {
        engine::Animator& a = animator(name);
        return a.isInTransition() ? a.nextStateName() : a.currentStateName();
    }
    engine::ActiveRagdoll& ragdoll(const std::string& name = "chara") {
        return *engine::need(child(name, "model").getComponent<engine::ActiveRagdoll>());
    }
    engine::Rigidbody& hips(const std::string& name = "chara") {
        return *engine::need(child(name, "model/hips").getComponent<engine::Rigidbody>());
    }
    engine::Object& face(int i, const std::string& name = "chara") {
        static const char* faces[] = {"face_normal", "face_success", "face_hit"};
        return child(name, std::string("model/hips/torso/head/") + faces[i]);
    }
    engine::Object& skin(int i, const std::string& name = "chara") {
        return child(name, "model/hips/torso/skins/skin_" + std::to_string(i));
    }
    engine::Object& gun(const std::string& name = "chara") {
        return child(name, "model/hips/torso/arm_upper_R/arm_lower_R/gun");
    }
    /// Every collider of the ragdoll, enabled or not.
    std::vector<engine::Collider*> boneColliders(const std::string& name = "chara") {
        std::vector<engine::Collider*> out;
        ragdoll(name).colliders(out);
        return out;
    }
    bool allBoneCollidersEnabled(bool on, const std::string& name = "chara") {
        auto cs = boneColliders(name);
        if (cs.empty()) return false;
        for (auto* c : cs)
            if (c->enabled() != on) return false;
        return true;
    }

    testing_support::TestWorld tw;

private:
    NoScenes noScenes_;
    engine::MemoryStore store_;
};

}  // namespace chara_testing
