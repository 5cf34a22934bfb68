#include "app/replay.h"

#include <iostream>

#include "tools/track_run.h"

namespace app {

int runReplay(engine::World& world, engine::KeyValueStore& store, const engine::PointerTrack& track,
              engine::Backend* window) {
    const tools::TrackOutcome out = tools::playTrack(world, store, track, window);
    if (!out.error.empty()) {
        std::cerr << "strokefall: " << out.error << "\n";
        return 1;
    }
    std::cout << "verdict: " << tools::verdictText(out.verdict) << std::endl;
    return 0;
}

}  // namespace app
