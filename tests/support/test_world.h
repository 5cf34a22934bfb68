#pragma once
// A headless world with every registered component and an in-memory content library, for tests:
// build a tiny scene from JSON text and step frames at a fixed 1/60 s.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "game/game_components.h"

namespace testing_support {

class TestWorld {
public:
    explicit TestWorld(std::string contentDir = STROKEFALL_SOURCE_DIR "/content")
        : library_(contentDir, registry()) {
        world.application().contentDir = contentDir;
        world.log().setEchoToStderr(false);
        world.log().setCapture(true);
        world.setSceneSource(&library_);
    }

    /// Builds the scene text and puts it in the world; fails the test on a content fault.
    void load(const std::string& sceneJson) {
        std::vector<std::unique_ptr<engine::Object>> roots;
        std::string error;
        ASSERT_TRUE(library_.buildFromText(world, "test.json", sceneJson, roots, error)) << error;
        world.adoptAll(std::move(roots));
    }
    /// Registers a template from text, for prefab fields that name it.
    void addTemplate(const std::string& name, const std::string& json) {
        std::string error;
        ASSERT_TRUE(library_.addTemplateFromText(name, json, error)) << error;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60.0);
    }
    engine::Object* find(const std::string& name) { return world.find(name); }
    engine::ContentLibrary& library() { return library_; }

    static const engine::ComponentRegistry& registry() {
        static engine::ComponentRegistry r = [] {
            engine::ComponentRegistry reg;
            game::registerAllComponents(reg);
            return reg;
        }();
        return r;
    }

    engine::World world;

private:
    engine::ContentLibrary library_;
};

}  // namespace testing_support
