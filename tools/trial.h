#pragma once
// One thread's means of playing tracks: a component registry and a content library of its own,
// and a fresh world with an in-memory store for every play, so plays share nothing.
#include <map>
#include <memory>
#include <string>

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
    /// How many plays this runner has made.
    long plays() const { return plays_; }

private:
    std::string contentDir_;
    engine::ComponentRegistry registry_;
    std::unique_ptr<engine::ContentLibrary> content_;
    std::map<std::string, std::string> settings_;
    std::string settingsError_;
    long plays_ = 0;
};

/// Whether the stage now in WORLD is lost (its controller's flag). A lost stage stays lost, so a
/// play may stop there.
bool stageLost(const engine::World& world);

}  // namespace tools
