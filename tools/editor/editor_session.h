#pragma once
// One editing session of one stage: the model and the files it comes from and goes to, the
// still preview, the plays and their recording, the check, and the recovery file that keeps
// unsaved edits through a crash or a close. The window's view calls these; tests call them
// headless.
#include <chrono>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/scene/content_library.h"
#include "tools/editor/editor_model.h"
#include "tools/editor/play_session.h"
#include "tools/editor/stage_check.h"
#include "tools/editor/stage_files.h"
#include "tools/editor/stage_preview.h"
#include "tools/editor/template_facts.h"

namespace engine {
class Backend;
}

namespace editor {

struct EditorOptions {
    std::string scene;
    std::string contentDir;
    /// Where the recovery files live (DATA_DIR/editor/SCENE.json); empty keeps none.
    std::string dataDir;
    /// Where recorded tracks go; empty: the tests' folder beside the content, else DATA_DIR/tracks.
    std::string tracksDir;
    double checkSeconds = 20.0;
    int checkThreads = 0;
};

class EditorSession {
public:
    EditorSession(EditorOptions options, const engine::ComponentRegistry& registry);
    ~EditorSession();

    /// Reads the stage (or starts a new one) and brings back edits a recovery file kept. False
    /// with the reason (a bad name, a file that is not a stage).
    bool open(std::string& error);

    const std::string& scene() const { return options_.scene; }
    /// The stage's number in the loop, 0 outside it.
    int stage() const { return StageFiles::stageNumber(options_.scene); }
    bool newStage() const { return newStage_; }
    EditorModel& model() { return *model_; }
    StageFiles& files() { return files_; }
    StagePreview& preview() { return *preview_; }
    /// The stage as a file, as it stands.
    std::string text() const { return model_->document().format(files_.fieldRank()); }

    /// Brings the preview up to the model; when the edit does not build, the preview keeps the
    /// last one that did and `buildError` says why.
    void refresh();
    /// Rebuilds the preview at the next refresh even without an edit (a drag was let go where
    /// it began).
    void forceRefresh() { builtRevision_ = -1; }
    const std::string& buildError() const { return buildError_; }

    /// Writes the stage to its scene file; false with the reason in `status`.
    bool save();
    /// A line on what the session last did (save, play, record), for the status bar.
    const std::string& status() const { return status_; }

    // --- play ------------------------------------------------------------------------------
    /// Starts a play of the stage as edited on a SCREEN of pixels, shown by WINDOW (or headless);
    /// with RECORD the play is kept as a track when it ends decided. False with the reason.
    bool startPlay(glm::ivec2 screen, engine::Backend* window, bool record);
    PlaySession* play() { return play_.get(); }
    bool recording() const { return record_; }
    /// Plays TRACK (the solver's stroke) in the play view: the stage runs as a replay would.
    bool watch(const engine::PointerTrack& track, glm::ivec2 screen, engine::Backend* window);
    bool watching() const { return play_ && play_->scripted(); }
    /// Runs one frame of the play. Leaving the stage once it is won or lost ends the play; a
    /// retry before that starts a fresh one.
    void stepPlay();
    /// Ends the play and returns to editing; a recorded play that was won or lost is checked to
    /// replay to its verdict and written as the stage's winning or losing track.
    void endPlay();
    /// Where the last recorded track was written (empty: none).
    const std::string& lastTrack() const { return lastTrack_; }
    tools::Verdict lastVerdict() const { return lastVerdict_; }

    // --- check -----------------------------------------------------------------------------
    void check();
    StageCheck& checker() { return *check_; }

    /// Writes the recovery file when the edits changed since it was last written and at least
    /// a second has passed (or at once with NOW).
    void keepRecovery(bool now = false);
    std::string recoveryPath() const;

private:
    std::string tracksFolder() const;
    bool writeTrack(const engine::PointerTrack& track, tools::Verdict verdict);
    std::unique_ptr<engine::PointerTrack> watched_;

    EditorOptions options_;
    const engine::ComponentRegistry& registry_;
    StageFiles files_;
    engine::ContentLibrary library_;
    TemplateFacts facts_;
    std::unique_ptr<EditorModel> model_;
    std::unique_ptr<StagePreview> preview_;
    std::unique_ptr<StageCheck> check_;
    std::unique_ptr<PlaySession> play_;
    glm::ivec2 playScreen_{0};
    engine::Backend* playWindow_ = nullptr;
    bool record_ = false;
    bool newStage_ = false;
    long builtRevision_ = -1;
    long recoveryRevision_ = 0;
    std::chrono::steady_clock::time_point recoveryWritten_{};
    std::string buildError_;
    std::string status_;
    std::string lastTrack_;
    tools::Verdict lastVerdict_ = tools::Verdict::Undecided;
};

}  // namespace editor
