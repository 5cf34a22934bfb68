/*
 * Holds the service's started and submission switches and copies each change into the record kept
 * by the base class.
 */
#include "sdk/game_analytics.h"

#include "engine/core/world.h"

namespace sdk {

GameAnalytics::GameAnalytics(engine::World& world) : StandIn(world, "game analytics", "game_analytics") {
    setState("initialized", false);
    setState("event_submission", true);
}

void GameAnalytics::initialize() {
    record("initialize");
    // A repeat call is still logged and counted above, but changes no state.
    if (initialized_) {
        note("already initialized");
        return;
    }
    const engine::Application& app = world().application();
    // Only whether both settings are non-empty goes on to the note and the record, never their
    // text.
    const bool keys = !app.setting("game_analytics.game_key").empty() && !app.setting("game_analytics.secret_key").empty();
    if (!keys) note("no game key or secret key in the settings: events stay on the device");
    initialized_ = true;
    setState("initialized", true);
    setState("keys_set", keys);
}

void GameAnalytics::setEventSubmissionEnabled(bool on) {
    record("setEventSubmissionEnabled", on ? "true" : "false");
    submission_ = on;
    setState("event_submission", on);
}

}  // namespace sdk
