#pragma once
// Where the editor reads and writes: stage scenes in the content folder (never outside it, what
// ever the name asked for), written whole or not at all; the stage's tracks beside the tests.
#include <string>
#include <vector>

#include "engine/scene/registry.h"
#include "tools/editor/stage_document.h"

namespace editor {

class StageFiles {
public:
    StageFiles(std::string contentDir, const engine::ComponentRegistry& registry);

    /// Whether NAME may name a scene: 1 to 64 letters, digits, '_' or '-' (so no path).
    static bool validName(const std::string& name);
    /// The rule class a new stage NAME starts with: "StageNCode" for a stage of the loop, else
    /// the bonus stage's rule.
    static std::string ruleClassFor(const std::string& name);
    /// The stage number of NAME ("stage12" gives 12), 0 outside the loop.
    static int stageNumber(const std::string& name);

    const std::string& contentDir() const { return dir_; }
    std::string scenePath(const std::string& name) const;
    bool exists(const std::string& name) const;
    /// The names of the objects the base BASE makes (a stage file extends them).
    std::vector<std::string> baseObjects(const std::string& base) const;
    /// A component field's place among its class's declared fields, for the file's key order.
    FieldRank fieldRank() const;

    /// The stage NAME as its file holds it, or a new stage on the shared base when there is no
    /// file (NEW_STAGE tells which). False with the reason for a bad name or a file that does not
    /// read as a stage.
    bool open(const std::string& name, StageDocument& out, bool& newStage, std::string& error) const;
    /// Writes TEXT as the scene NAME, whole or not at all. False with the reason.
    bool save(const std::string& name, const std::string& text, std::string& error) const;

    /// The folder of the recorded tracks the test suite replays (the content folder's sibling
    /// "tests/stages"), or empty when there is none.
    std::string tracksDir() const;

private:
    std::string dir_;
    const engine::ComponentRegistry& registry_;
};

/// Writes TEXT to PATH through a temporary file beside it, flushed and renamed over PATH, so that
/// a crash leaves the old file or the new one, never half of either.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace editor
