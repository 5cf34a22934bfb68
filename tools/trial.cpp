/*
 * Plays pointer tracks without a window and collects their verdicts, on one thread or several.
 * Each play builds its own world and store, while a runner's content and settings are reused from
 * play to play. The pool gives every thread one runner, and the threads draw track numbers from a
 * shared counter.
 */
#include "tools/trial.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "game/flow/game_code.h"
#include "game/game_components.h"

namespace tools {

TrialRunner::TrialRunner(std::string contentDir) : contentDir_(std::move(contentDir)) {
    game::registerAllComponents(registry_);
    content_ = std::make_unique<engine::ContentLibrary>(contentDir_, registry_);
    // A settings file that cannot be read leaves the defaults; the game itself reports it.
    engine::readSettingsFile(contentDir_ + "/settings.json", settings_, settingsError_);
}

TrackOutcome TrialRunner::play(const engine::PointerTrack& track, const TrackWatch& watch) {
    ++plays_;
    engine::World world;
    engine::MemoryStore store;
    setUpPlayWorld(world, contentDir_, settings_, store, *content_);
    TrackOutcome out = playTrack(world, store, track, nullptr, watch);
    // The store is declared after the world and so is destroyed first; detaching it keeps the
    // world from holding a dangling pointer.
    world.setStore(nullptr);
    return out;
}

TrackOutcome TrialRunner::judge(const engine::PointerTrack& track) {
    engine::Ref<game::GameCode> controller;
    bool bound = false;
    return play(track, [&](engine::World& world, long) {
        // The lookup happens once, on the first watched frame; if it finds no controller, the
        // track plays on as in `play`.
        if (!bound) {
            bound = true;
            if (engine::Object* o = world.find("GameCode")) controller = o->getComponent<game::GameCode>();
        }
        return !(controller && controller->dead);
    });
}

TrialPool::TrialPool(const std::string& contentDir, int threads) {
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
    const int n = threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    for (int i = 0; i < n; ++i) runners_.push_back(std::make_unique<TrialRunner>(contentDir));
}

std::vector<Verdict> TrialPool::judgeAll(const std::vector<engine::PointerTrack>& tracks) {
    std::vector<Verdict> out(tracks.size());
    std::atomic<std::size_t> next{0};
    auto work = [&](TrialRunner& runner) {
        // Each index is claimed once, so threads write separate elements of the presized result
        // and a slow track doesn't hold up the others.
        for (std::size_t i = next++; i < tracks.size(); i = next++) out[i] = runner.judge(tracks[i]).verdict;
    };
    std::vector<std::thread> threads;
    for (auto& r : runners_) threads.emplace_back(work, std::ref(*r));
    for (auto& t : threads) t.join();
    return out;
}

long TrialPool::plays() const {
    long n = 0;
    for (const auto& r : runners_) n += r->plays();
    return n;
}

}  // namespace tools
