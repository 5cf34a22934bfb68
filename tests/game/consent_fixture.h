#pragma once
// The consent scene as it ships, in a headless world with an in-memory store, the network client
// and developer settings that point at a server in this process. The gate leads on to the small
// scene "stroke_test" instead of a stage.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/net/threaded_http_client.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/consent/kivo_consent.h"
#include "game/consent/kivo_consent_dialog.h"
#include "sdk/services.h"
#include "tests/support/test_world.h"

namespace consent_testing {

using Clock = std::chrono::steady_clock;
inline const char* kApiKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
inline const char* kNextScene = "stroke_test";

struct Gate {
    testing_support::TestWorld tw;
    engine::MemoryStore store;
    game::KivoConsent* gate = nullptr;

    explicit Gate(const std::string& endpoint, int width = 750, int height = 1334) {
        tw.world.setStore(&store);
        tw.world.screen() = {width, height};
        auto& app = tw.world.application();
        app.http = std::make_shared<engine::net::ThreadedHttpClient>();
        app.settings["consent.developers.0.endpoint"] = endpoint;
        app.settings["consent.developers.0.name"] = "Tiny Games";
        app.settings["consent.developers.0.privacy_policy_url"] = "https://tiny.example/privacy";
        app.settings["consent.developers.0.terms_of_use_url"] = "https://tiny.example/terms";
        app.settings["attribution.api_key"] = kApiKey;
    }
    /// Loads the consent scene; its first frame comes with the next `frames`.
    void open() {
        ASSERT_TRUE(tw.world.loadSceneNow("KivoConsent")) << tw.world.sceneLoadError();
        engine::Object* o = tw.world.find("KivoConsent");
        ASSERT_NE(o, nullptr);
        gate = o->getComponent<game::KivoConsent>();
        ASSERT_NE(gate, nullptr);
        gate->LaunchSceneName = kNextScene;
    }
    bool left() const { return tw.world.sceneName() == kNextScene; }
    game::KivoConsentDialog* dialog() const {
        engine::Object* o = tw.world.find("ConsentDialog");
        return o ? o->getComponent<game::KivoConsentDialog>() : nullptr;
    }
    /// Runs frames (about 1 ms of real time apart) until PRED holds or SECONDS of real time pass.
    template <class Pred>
    bool runUntil(Pred pred, double seconds = 8.0) {
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (!pred()) {
            if (Clock::now() > until) return false;
            tw.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    /// Presses and releases the pointer over the overlay object at PATH.
    void tap(const std::string& path) {
        engine::Object* gateObject = tw.world.find("KivoConsent");
        ASSERT_NE(gateObject, nullptr) << "the gate has gone";
        engine::Object* o = gateObject->findChild(path);
        ASSERT_NE(o, nullptr) << path;
        engine::Rect r;
        ASSERT_TRUE(tw.world.system<engine::UiSystem>().rectOf(*o, r)) << path;
        auto& p = tw.world.pointer();
        p.position = r.center();
        p.wentDown = p.wentUp = true;
        p.held = false;
        tw.frames(1);
        p.wentDown = p.wentUp = false;
    }
    int stored(const char* key) const { return store.hasKey(key) ? store.getInt(key) : -1; }
    int logCount(const std::string& line) {
        int n = 0;
        for (const auto& l : tw.world.log().captured()) n += l == line;
        return n;
    }
};

/// The outside services' consent switches, as one comparable value.
struct Switches {
    bool doNotSell, hasUserConsent, attributionOut, submission, engineEnabled, deviceStats, limitTracking,
        initOnStartup;
    bool operator==(const Switches&) const = default;
};

inline Switches switchesOf(engine::World& w) {
    auto& ads = w.system<sdk::AdMediation>();
    auto& a = w.system<sdk::Analytics>();
    return {ads.doNotSell(), ads.hasUserConsent(), w.system<sdk::Attribution>().instance(kApiKey).optedOut(),
            w.system<sdk::GameAnalytics>().eventSubmissionEnabled(), a.enabled(), a.deviceStatisticsEnabled(),
            a.limitTracking(), a.initializeOnStartup()};
}
inline const Switches kOptedIn{false, true, false, true, true, true, false, true};
inline const Switches kOptedOut{true, false, true, false, false, false, true, false};

}  // namespace consent_testing
