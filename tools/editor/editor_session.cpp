/*
 * Carries one stage from its file through editing, preview, play, recording and saving, with the
 * model as the one copy of the edits that the rest is fed from as text. The model's revision
 * number ties the parts together: the preview, the recovery file and the check each remember the
 * revision they last saw. open must succeed before the other calls, since it creates the model,
 * the preview and the check. A play runs by stepPlay until it ends itself or endPlay is called,
 * and a recorded one then passes through writeTrack.
 */
#include "tools/editor/editor_session.h"

#include <cstdio>
#include <filesystem>

#include "engine/audio/audio_system.h"
#include "engine/render/render_system.h"
#include "tools/trial.h"

namespace editor {

namespace fs = std::filesystem;

// options_ is declared before files_ and library_, so it is built first and they can read
// contentDir from it; the parameter has been moved from by then. facts_ needs library_ built for
// the same reason.
EditorSession::EditorSession(EditorOptions options, const engine::ComponentRegistry& registry)
    : options_(std::move(options)), registry_(registry), files_(options_.contentDir, registry),
      library_(options_.contentDir, registry), facts_(library_) {}

EditorSession::~EditorSession() {
    play_.reset();
    // model_ is still null when open failed, and keepRecovery reads it. Passing true skips the one
    // second wait, as there is no later call to catch up.
    if (model_) keepRecovery(true);
}

bool EditorSession::open(std::string& error) {
    StageDocument doc;
    if (!files_.open(options_.scene, doc, newStage_, error)) return false;
    model_ = std::make_unique<EditorModel>(doc, facts_);
    // Taken before the restore below, so that a revision made by the restore counts as one the
    // recovery file has yet to follow.
    recoveryRevision_ = model_->revision();
    // Edits kept from a session that ended without saving come back as one step to undo.
    std::string kept;
    if (!recoveryPath().empty() && engine::ContentLibrary::readFile(recoveryPath(), kept) && kept != text()) {
        StageDocument restored;
        std::string why;
        if (StageDocument::parse(kept, files_.baseObjects("stage"), restored, why)) {
            model_->replace("Restore unsaved edits", std::move(restored));
            status_ = "Brought back the edits not saved last time (undo takes them back)";
        }
    }
    preview_ = std::make_unique<StagePreview>(options_.scene, options_.contentDir, registry_);
    check_ = std::make_unique<StageCheck>(options_.contentDir, registry_, options_.checkSeconds, options_.checkThreads);
    refresh();
    return true;
}

void EditorSession::refresh() {
    if (model_->revision() == builtRevision_) return;
    // Marked before the build, so an edit that does not build is tried once and its error stands
    // until the next revision or a forceRefresh.
    builtRevision_ = model_->revision();
    std::string why;
    buildError_ = preview_->rebuild(model_->document(), text(), why) ? std::string() : why;
}

bool EditorSession::save() {
    std::string error;
    if (!buildError_.empty()) {
        status_ = "Not saved: the stage does not build (" + buildError_ + ")";
        return false;
    }
    if (!files_.save(options_.scene, text(), error)) {
        status_ = "Not saved: " + error;
        return false;
    }
    model_->markSaved();
    newStage_ = false;
    std::error_code ec;
    if (!recoveryPath().empty()) fs::remove(recoveryPath(), ec);
    // The recovery file is gone and this revision is on disk, so keepRecovery has nothing to do
    // until the next edit.
    recoveryRevision_ = model_->revision();
    status_ = "Saved scenes/" + options_.scene + ".json";
    return true;
}

std::string EditorSession::recoveryPath() const {
    if (options_.dataDir.empty()) return {};
    return options_.dataDir + "/editor/" + options_.scene + ".json";
}

void EditorSession::keepRecovery(bool now) {
    if (recoveryPath().empty() || model_->revision() == recoveryRevision_) return;
    const auto t = std::chrono::steady_clock::now();
    // Waiting leaves recoveryRevision_ alone, so a later call still sees the edit: after a write
    // at 0.0 s, an edit at 0.4 s is written by the first call from 1.0 s on.
    if (!now && t - recoveryWritten_ < std::chrono::seconds(1)) return;
    recoveryWritten_ = t;
    recoveryRevision_ = model_->revision();
    std::error_code ec;
    // Undoing back to the saved state leaves nothing to recover, and an old copy would bring back
    // dropped edits at the next open.
    if (!model_->dirty()) {
        fs::remove(recoveryPath(), ec);
        return;
    }
    fs::create_directories(fs::path(recoveryPath()).parent_path(), ec);
    std::string error;
    if (!writeFileAtomically(recoveryPath(), text(), error)) status_ = "Could not keep a recovery copy: " + error;
}

// --- play ----------------------------------------------------------------------------------

bool EditorSession::startPlay(glm::ivec2 screen, engine::Backend* window, bool record) {
    // Brings buildError_ up to the current revision, so the test below judges the same text the
    // play is given.
    refresh();
    if (!buildError_.empty()) {
        status_ = "Cannot play: " + buildError_;
        return false;
    }
    play_ = std::make_unique<PlaySession>(options_.scene, stage(), text(), options_.contentDir, registry_, screen, window);
    std::string error;
    if (!play_->start(error)) {
        play_.reset();
        status_ = "Cannot play: " + error;
        return false;
    }
    if (window && !window->headless()) play_->world().system<engine::AudioSystem>().openDevice();
    playScreen_ = screen;
    playWindow_ = window;
    record_ = record;
    status_ = record ? "Recording: draw the stroke; the play is kept when the stage is won or lost"
                     : "Playing the stage as edited";
    return true;
}

bool EditorSession::watch(const engine::PointerTrack& track, glm::ivec2 screen, engine::Backend* window) {
    // The solver's stroke is drawn on its own screen. A phone narrower than the game's reference
    // shape shows the stage's full width whatever its height, so a point keeps its place
    // relative to the screen's middle, scaled by the widths.
    engine::PointerTrack t = track;
    // With a track of 1080 by 1920 and a screen of 540 by 960, s is 0.5 and the point (1080, 960)
    // goes to (270, 480) + (540, 0) * 0.5 = (540, 480), still the middle of the right edge.
    const float s = float(screen.x) / float(track.screenWidth);
    const glm::vec2 from = glm::vec2(track.screenWidth, track.screenHeight) * 0.5f, to = glm::vec2(screen) * 0.5f;
    for (auto& e : t.events) e.position = to + (e.position - from) * s;
    t.screenWidth = screen.x;
    t.screenHeight = screen.y;
    if (!startPlay(screen, window, false)) return false;
    watched_ = std::make_unique<engine::PointerTrack>(t);
    play_->setScript(*watched_);
    status_ = "Showing the solver's stroke";
    return true;
}

void EditorSession::stepPlay() {
    if (!play_) return;
    play_->step();
    if (!play_->over()) return;
    // Once won or lost, leaving the stage ends the play; a retry before that plays again, from a
    // fresh start as a replay would.
    if (!play_->retried() || play_->verdict() != tools::Verdict::Undecided) {
        endPlay();
        return;
    }
    // The inset and the scripted flag belong to the play, so they are read before it is destroyed.
    // If the new start fails, play_ stays null and status_ holds the reason.
    const glm::ivec2 inset = play_->inset();
    const bool record = record_;
    const bool scripted = play_->scripted();
    if (auto* r = play_->world().findSystem<engine::RenderSystem>()) r->releaseGraphics();
    play_.reset();
    if (startPlay(playScreen_, playWindow_, record)) {
        play_->setInset(inset);
        if (scripted && watched_) play_->setScript(*watched_);
    }
}

void EditorSession::endPlay() {
    if (!play_) return;
    lastVerdict_ = play_->verdict();
    const engine::PointerTrack track = play_->track();
    const bool touched = !track.events.empty();
    // The window stays: what the play's world made on its graphics side goes with it.
    if (auto* r = play_->world().findSystem<engine::RenderSystem>()) r->releaseGraphics();
    play_.reset();
    lastTrack_.clear();
    if (!record_) {
        status_ = std::string("Play ended: ") + tools::verdictText(lastVerdict_);
        return;
    }
    // Cleared ahead of the early returns, so the session stops recording whether or not a track
    // gets written.
    record_ = false;
    if (lastVerdict_ == tools::Verdict::Undecided) {
        status_ = "Not recorded: the stage was neither won nor lost";
        return;
    }
    if (!touched) {
        status_ = "Not recorded: nothing was drawn";
        return;
    }
    writeTrack(track, lastVerdict_);
}

std::string EditorSession::tracksFolder() const {
    if (!options_.tracksDir.empty()) return options_.tracksDir;
    if (std::string t = files_.tracksDir(); !t.empty()) return t;
    return options_.dataDir.empty() ? std::string() : options_.dataDir + "/tracks";
}

bool EditorSession::writeTrack(const engine::PointerTrack& track, tools::Verdict verdict) {
    // Kept only if a replay comes to the same verdict, as the test suite will replay it.
    tools::TrialRunner runner(options_.contentDir);
    // The runner is handed the edited text, since the scene file on disk may hold an older stage.
    runner.serveScene(options_.scene, text());
    const tools::TrackOutcome replay = runner.play(track);
    if (replay.verdict != verdict) {
        status_ = std::string("Not recorded: the play was ") + tools::verdictText(verdict) + " but its replay was " +
                  tools::verdictText(replay.verdict);
        return false;
    }
    const std::string folder = tracksFolder();
    if (folder.empty()) {
        status_ = "Not recorded: no folder for tracks";
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The name depends only on scene and verdict, so a new winning play takes the place of the
    // last winning track in that folder.
    const std::string path =
        folder + "/" + options_.scene + (verdict == tools::Verdict::Won ? "-win.json" : "-lose.json");
    std::string error;
    if (!writeFileAtomically(path, track.format(), error)) {
        status_ = "Not recorded: " + error;
        return false;
    }
    lastTrack_ = path;
    // Where it went: the stage tracks of a checkout, or a folder the designer has to be told.
    const std::string name = fs::path(path).filename().string();
    const std::string where = folder == files_.tracksDir() ? "tests/stages/" + name : path;
    status_ = "Recorded " + where + ": it replays to " + tools::verdictText(verdict);
    return true;
}

void EditorSession::check() {
    refresh();
    // The revision goes along so that the inspector can tell a report on an older state from a
    // current one.
    check_->start(options_.scene, stage(), text(), model_->revision());
}

}  // namespace editor
