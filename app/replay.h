#pragma once
#include "engine/input/pointer_track.h"

namespace engine {
class KeyValueStore;
class World;
}  // namespace engine

namespace app {

/// Plays TRACK headless through the normal start-up and prints one verdict line for its stage:
/// "verdict: won", "verdict: lost" or "verdict: undecided". Returns the process exit status.
int runReplay(engine::World& world, engine::KeyValueStore& store, const engine::PointerTrack& track);

}  // namespace app
