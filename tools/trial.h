#pragma once
// One thread's means of playing tracks: a component registry and a content library of its own,
// and a fresh world with an in-memory store for every play, so plays share nothing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/pointer_track.h"
#include "engine/scene/content_library.h"
#include "engine/scene/registry.h"
#include "tools/track_run.h"

namespace tools {

class TrialRunner {
public:
    explicit TrialRunner(std::string contentDir);
    TrialRunner(const TrialRunner&) = delete;
    TrialRunner& operator=(const TrialRunner&) = delete;

    /// Plays TRACK in a fresh world (log kept quiet, nothing written to disk), as `--replay` does.
    TrackOutcome play(const engine::PointerTrack& track, const TrackWatch& watch = {});
    /// TRACK played as `play` does, but stopped on the frame the stage is lost (a lost stage stays
    /// lost): the verdict, and the frames that ran.
    TrackOutcome judge(const engine::PointerTrack& track);
    /// How many plays this runner has made.
    long plays() const { return plays_; }
    /// Plays TEXT as the scene NAME in place of its file (an edit not yet saved); empty TEXT
    /// goes back to the file.
    void serveScene(const std::string& name, const std::string& text) { content_->setSceneText(name, text); }

private:
    std::string contentDir_;
    engine::ComponentRegistry registry_;
    std::unique_ptr<engine::ContentLibrary> content_;
    std::map<std::string, std::string> settings_;
    std::string settingsError_;
    long plays_ = 0;
};

/// A runner for each worker thread, and a way to judge many tracks at once on all of them.
class TrialPool {
public:
    /// THREADS 0 takes every core.
    TrialPool(const std::string& contentDir, int threads);
    int size() const { return static_cast<int>(runners_.size()); }
    TrialRunner& runner(int i) { return *runners_[static_cast<std::size_t>(i)]; }
    /// The verdicts of TRACKS, in their order, judged side by side.
    std::vector<Verdict> judgeAll(const std::vector<engine::PointerTrack>& tracks);
    /// Plays made by all the runners.
    long plays() const;
    /// Every runner plays TEXT as the scene NAME (see `TrialRunner::serveScene`).
    void serveScene(const std::string& name, const std::string& text) {
        for (auto& r : runners_) r->serveScene(name, text);
    }

private:
    std::vector<std::unique_ptr<TrialRunner>> runners_;
};

}  // namespace tools
