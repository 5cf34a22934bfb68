#pragma once
// The application scene's overlay in small: MainCode with its references, the canvas with the
// six buttons and the settings panel, the stage label, the success and failure pictures with
// the real overlay clips, and a stage camera with the aspect fitter.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/clip_player.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/text_mesh.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "game/flow/fix_aspect_for_2d_camera.h"
#include "game/flow/main_code.h"
#include "tests/support/test_world.h"

namespace overlay_testing {

inline const char* kOverlayScene = R"({"objects": [
  {"name": "MainCode", "components": [
    {"class": "MainCode", "objectStage": {"ref": "Stage"}, "objectLogo": {"ref": "Logo"},
     "objectStart": {"ref": "Start"}, "fixAspectFor2DCamera": {"ref": "Camera"}}]},
  {"name": "Canvas", "children": [
    {"name": "ViewArea", "children": [
      {"name": "ButtonSettings", "components": [{"class": "Image"}, {"class": "Button", "onClick": "MainCode.pushedSettingButton"}]},
      {"name": "ButtonRetry", "components": [{"class": "Image"}, {"class": "Button", "onClick": "MainCode.pushedRetryButton"}]},
      {"name": "ButtonNext", "components": [{"class": "Image"}, {"class": "Button", "onClick": "MainCode.pushedNextButton"}]},
      {"name": "ButtonFinger", "components": [{"class": "Image"}, {"class": "Button", "onClick": "MainCode.pushedFingerButton"}]},
      {"name": "ButtonHide", "components": [{"class": "Image"}, {"class": "Button", "onClick": "MainCode.pushedHideButton"}]},
      {"name": "ButtonFull", "active": false, "components": [{"class": "Image"}, {"class": "Button", "onClick": "MainCode.pushedFullButton"}]},
      {"name": "Settings", "active": false, "children": [
        {"name": "ButtonClose", "components": [{"class": "Image"}, {"class": "Button", "onClick": "MainCode.pushedCloseButton"}]},
        {"name": "ButtonPP", "components": [{"class": "Image"}, {"class": "Button", "onClick": "MainCode.pushedPP0Button"}]},
        {"name": "Stack", "children": [{"name": "Panel", "children": [
          {"name": "Header", "children": [
            {"name": "ButtonSound", "components": [{"class": "Image", "icon": "sound"}, {"class": "Button", "onClick": "MainCode.pushedSoundButton"}]}]},
          {"name": "PrivacyRow", "children": [
            {"name": "Address", "active": false, "components": [{"class": "Text"}]}]}]}]}]}]}]},
  {"name": "Stage", "position": [0.5, 0, 2], "children": [{"name": "text", "components": [{"class": "TextMesh"}]}]},
  {"name": "Start"},
  {"name": "Logo", "active": false, "children": [
    {"name": "anim_goodjob", "scale": 0, "components": [{"class": "ClipPlayer",
      "clips": ["anim_goodjob_in", "anim_goodjob_out"]}]},
    {"name": "anim_failed", "scale": 0, "components": [{"class": "ClipPlayer",
      "clips": ["anim_failed_in", "anim_failed_out"]}]}]},
  {"name": "Camera", "position": [0, 0, -10], "components": [
    {"class": "Camera", "orthographicSize": 5}, {"class": "FixAspectFor2DCamera"}]}
]})";

/// A world with the overlay scene loaded on a screen of WIDTH x HEIGHT and its first frame run.
struct Overlay {
    /// STORE, when given, stands for the player's saved store (a relaunch uses the same one).
    explicit Overlay(int width = 1080, int height = 2340, const char* scene = kOverlayScene,
                     engine::KeyValueStore* saved = nullptr) {
        // The sizes are class-wide: every test starts from a fresh launch's values.
        game::FixAspectFor2DCamera::camera_orthographic_size = 5.0f;
        game::FixAspectFor2DCamera::camera_orthographic_size_width = 2.8f;
        tw.world.setStore(saved ? saved : &store);
        tw.world.screen().width = width;
        tw.world.screen().height = height;
        tw.world.application().contentDir = STROKEFALL_SOURCE_DIR "/content";
        tw.load(scene);
        main = tw.find("MainCode")->getComponent<game::MainCode>();
        main->bindOverlayHandlers();
        tw.frames(1);
    }
    engine::Object& at(const std::string& path) { return *tw.find("Canvas")->findChild(path); }
    bool shown(const std::string& path) { return at(path).activeSelf(); }
    bool imageEnabled(const std::string& path) { return at(path).getComponent<engine::Button>()->imageEnabled(); }
    bool tap(const std::string& path) { return at(path).getComponent<engine::Button>()->click(); }
    engine::Object& root(const std::string& name) {
        for (auto& r : tw.world.roots())
            if (r->name() == name) return *r;
        throw std::runtime_error("no root " + name);
    }
    engine::Object& stage() { return root("Stage"); }
    std::string label() { return stage().findChild("text")->getComponent<engine::TextMesh>()->text; }
    engine::Object& logo() { return root("Logo"); }
    engine::ClipPlayer& picture(const char* name) { return *logo().findChild(name)->getComponent<engine::ClipPlayer>(); }
    /// Names of the overlay clips playing now, in a fixed order.
    std::string playing() {
        std::string out;
        for (const char* p : {"anim_goodjob", "anim_failed"})
            for (const char* c : {"_in", "_out"})
                if (picture(p).isPlaying(std::string(p) + c)) out += (out.empty() ? "" : " ") + std::string(p) + c;
        return out;
    }

    engine::MemoryStore store;
    testing_support::TestWorld tw;
    game::MainCode* main = nullptr;
};

}  // namespace overlay_testing
