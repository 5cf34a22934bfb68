// Soak of the ad controller's reload policy: an hour of game time in which every load fails at
// once (a device without network). Reports how often each format retried, the spacing of the
// retries, the pending delayed calls at the end and how the heap in use moved between the first
// simulated minute and the end of the hour.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/services/max_code.h"
#include "sdk/ad_mediation.h"

namespace {

constexpr int kFramesPerMinute = 60 * 60;

std::size_t heapInUse() { return mallinfo2().uordblks; }

void BM_FailingLoadsForAnHour(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "strokefall-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        engine::World world;
        world.log().setEchoToStderr(false);
        world.application().dataDir = dir;  // the service keeps its record on disk, as in play
        world.application().settings["ads.sdk_key"] = std::string(86, 'k');
        auto& ads = world.system<sdk::AdMediation>();
        ads.setSettings({.initSeconds = 0.5f, .loadSeconds = 0.0f, .fillRate = 0.0f});
        std::vector<double> failures;
        failures.reserve(2000);
        ads.interstitialEvents.onLoadFailed.subscribe(
            [&](const std::string&, int) { failures.push_back(world.time().time); });
        world.createObject("MaxCode").addComponent<game::MaxCode>();

        world.runFrames(kFramesPerMinute);
        const std::size_t heapAfterMinute = heapInUse();
        const std::size_t pendingAfterMinute = world.scheduler().pendingCount();
        world.runFrames(59 * kFramesPerMinute);
        const std::size_t heapAtEnd = heapInUse();

        double longest = 0.0, shortest = 1e9;
        for (std::size_t i = 1; i < failures.size(); ++i) {
            longest = std::max(longest, failures[i] - failures[i - 1]);
            shortest = std::min(shortest, failures[i] - failures[i - 1]);
        }
        state.counters["interstitial_loads"] = ads.callCount("loadInterstitial");
        state.counters["rewarded_loads"] = ads.callCount("loadRewardedAd");
        state.counters["retry_gap_min_s"] = shortest;
        state.counters["retry_gap_max_s"] = longest;
        state.counters["pending_calls_1min"] = static_cast<double>(pendingAfterMinute);
        state.counters["pending_calls_60min"] = static_cast<double>(world.scheduler().pendingCount());
        state.counters["heap_growth_bytes"] =
            static_cast<double>(heapAtEnd) - static_cast<double>(heapAfterMinute);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_FailingLoadsForAnHour)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
