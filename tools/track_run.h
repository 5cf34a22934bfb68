#pragma once
// Plays a recorded pointer track through the game's normal start-up and reads the stage's
// verdict: the one procedure behind `--replay`, the solver's trials and the assessor's runs, so
// that all of them judge a track alike.
#include <functional>
#include <map>
#include <string>

#include "engine/input/pointer_track.h"

namespace engine {
class Backend;
class KeyValueStore;
class SceneSource;
class World;
}  // namespace engine

namespace tools {

enum class Verdict { Undecided, Won, Lost };
const char* verdictText(Verdict v);

/// The stage controller's verdict in the scene now loaded: lost if dead, else won if finished.
Verdict stageVerdict(const engine::World& world);

/// What one play of a track came to.
struct TrackOutcome {
    Verdict verdict = Verdict::Undecided;
    /// Frames of the track that ran (0 when the stage never came up).
    long frames = 0;
    /// Set when the entry scene could not be loaded; nothing ran.
    std::string error;
};

/// Readies a fresh WORLD to play stages from CONTENT_DIR: the application's facts, SETTINGS,
/// STORE and SOURCE, and a quiet log.
void setUpPlayWorld(engine::World& world, const std::string& contentDir,
                    const std::map<std::string, std::string>& settings, engine::KeyValueStore& store,
                    engine::SceneSource& source);

/// The scene a track plays: its own "scene", else the numbered stage's ("" for neither).
std::string trackScene(const engine::PointerTrack& track);

/// The start every play of a stage shares: STORE is set up as a player whose saved game resumes
/// at STAGE (or, for a SCENE outside the loop, whose game starts afresh and enters that scene),
/// the entry scene loads and the stage's scene is asked for, without the ads and consent on the
/// way. False when the entry scene could not be loaded.
bool startStageRun(engine::World& world, engine::KeyValueStore& store, int stage, const std::string& scene);

/// A look at the world after each frame of the track (FRAME counts from the track's first frame);
/// returning false ends the play there, with the verdict as it stands.
using TrackWatch = std::function<bool(engine::World& world, long frame)>;

/// Plays TRACK in WORLD as a player whose saved game resumes at the track's stage: the store is
/// set up so, the entry scene loads, and the track starts on the first frame of that stage's
/// scene. The verdict is read when the stage's scene is left, or when the track ends. WINDOW,
/// when given, shows the play (frames still last a fixed 1/60 s, so the verdict is the same as
/// headless). The world's backend is replaced for the play.
TrackOutcome playTrack(engine::World& world, engine::KeyValueStore& store, const engine::PointerTrack& track,
                       engine::Backend* window = nullptr, const TrackWatch& watch = {});

}  // namespace tools
