#pragma once
#include "engine/input/pointer_track.h"

namespace engine {
class Backend;
class KeyValueStore;
class World;
}  // namespace engine

namespace app {

/// Plays TRACK through the normal start-up and prints one verdict line for its stage:
/// "verdict: won", "verdict: lost" or "verdict: undecided". WINDOW, when given, shows the play
/// (frames still last a fixed 1/60 s, so the verdict is the same as headless). Returns the
/// process exit status. With DIGEST it also prints "state digest: " and a hash of every object's
/// pose and activity over every frame, so two builds can be shown to play a track identically.
int runReplay(engine::World& world, engine::KeyValueStore& store, const engine::PointerTrack& track,
              engine::Backend* window = nullptr, bool digest = false);

}  // namespace app
