/*
 * Plays a recorded track through tools::playTrack and turns the outcome into printed lines and an
 * exit status. When a digest is wanted, a callback feeds the world's root objects into one running
 * hash, printed after the verdict. A lost or undecided stage still returns 0; only a playback
 * error returns 1.
 */
#include "app/replay.h"

#include <cstdint>
#include <cstdio>
#include <iostream>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "tools/track_run.h"

namespace app {

namespace {

// FNV-1a over raw bytes: the same floats bit for bit give the same hash.
struct Digest {
    std::uint64_t h = 14695981039346656037ull;
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    // Takes the parent first, then the children in list order, inactive ones included. The hash
    // depends on the order of its bytes, so reordering siblings or these calls can change the
    // digest even when no pose differs.
    void add(const engine::Object& o) {
        const bool active = o.activeSelf();
        add(&active, sizeof active);
        const engine::Transform& t = o.transform();
        add(&t.localPosition(), sizeof(glm::vec3));
        add(&t.localRotation(), sizeof(glm::quat));
        add(&t.localScale(), sizeof(glm::vec3));
        for (const auto& child : o.children()) add(*child);
    }
};

}  // namespace

int runReplay(engine::World& world, engine::KeyValueStore& store, const engine::PointerTrack& track,
              engine::Backend* window, bool digest) {
    Digest state;
    tools::TrackWatch watch;
    if (digest) {
        watch = [&state](engine::World& w, long) {
            for (const auto& root : w.roots()) state.add(*root);
            return true;
        };
    }
    const tools::TrackOutcome out = tools::playTrack(world, store, track, window, watch);
    if (!out.error.empty()) {
        std::cerr << "strokefall: " << out.error << "\n";
        return 1;
    }
    std::cout << "verdict: " << tools::verdictText(out.verdict) << std::endl;
    if (digest) std::printf("state digest: %016llx\n", static_cast<unsigned long long>(state.h));
    return 0;
}

}  // namespace app
