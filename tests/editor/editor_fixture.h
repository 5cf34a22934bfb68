#pragma once
// The editor's model on the shipped content, headless: a library, the template facts and a
// model opened on a stage file or on a new stage.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/content_library.h"
#include "tests/support/test_world.h"
#include "tools/editor/editor_model.h"
#include "tools/editor/stage_files.h"
#include "tools/editor/template_facts.h"

namespace editor_testing {

inline const engine::ComponentRegistry& registry() { return testing_support::TestWorld::registry(); }

struct EditorFixture {
    explicit EditorFixture(std::string contentDir = STROKEFALL_SOURCE_DIR "/content")
        : library(contentDir, registry()), facts(library), files(contentDir, registry()) {}

    /// A model on TEXT (a stage file); fails the test when it does not read.
    void open(const std::string& text) {
        editor::StageDocument doc;
        std::string error;
        ASSERT_TRUE(editor::StageDocument::parse(text, files.baseObjects("stage"), doc, error)) << error;
        model = std::make_unique<editor::EditorModel>(std::move(doc), facts);
    }
    /// A model on a new stage of the shared base with rule class RULE.
    void fresh(const std::string& rule = "Stage2Code") {
        model = std::make_unique<editor::EditorModel>(editor::StageDocument::fresh("stage", rule, files.baseObjects("stage")), facts);
    }
    std::string text() const { return model->document().format(files.fieldRank()); }

    engine::ContentLibrary library;
    editor::TemplateFacts facts;
    editor::StageFiles files;
    std::unique_ptr<editor::EditorModel> model;
};

}  // namespace editor_testing
