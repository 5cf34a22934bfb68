/*
 * Runs start-up in three steps: not started, initializing, initialized. init queues callbacks and
 * starts a single delayed call, which flips the flags and then empties the queue. Activations
 * count only after that, while the data and logging switches can be set at any time and are
 * mirrored in the record.
 */
#include "sdk/social.h"

#include "engine/core/world.h"

namespace sdk {

Social::Social(engine::World& world) : StandIn(world, "social", "social") {
    setState("initialized", false);
    setState("activations", 0);
    setState("auto_log_app_events", true);
    setState("data_processing_options", std::string("[]"));
}

void Social::init(std::function<void()> onComplete) {
    record("init");
    if (initialized_) {
        if (onComplete) onComplete();
        return;
    }
    if (onComplete) waiting_.push_back(std::move(onComplete));
    // A delayed call is already under way and will serve this callback too, so three early calls
    // share one delay.
    if (initializing_) return;
    initializing_ = true;
    const float seconds = floatSetting("social.init_seconds", 0.4f);
    after(seconds, [this] {
        // The flags change before the callbacks run, so one that calls activateApp or init finds
        // the service ready.
        initializing_ = false;
        initialized_ = true;
        setState("initialized", true);
        note("initialized");
        std::vector<std::function<void()>> callbacks;
        callbacks.swap(waiting_);
        for (auto& cb : callbacks) cb();
    });
}

void Social::activateApp() {
    if (!initialized_) {
        record("activateApp", "refused: not initialized");
        return;
    }
    record("activateApp");
    ++activations_;
    setState("activations", activations_);
}

void Social::setDataProcessingOptions(const std::vector<std::string>& options, int country, int state) {
    std::string list = "[";
    // The comma goes before each entry but the first: "a" and "b" give "[a,b]", no options "[]".
    for (std::size_t i = 0; i < options.size(); ++i) list += (i ? "," : "") + options[i];
    list += "]";
    record("setDataProcessingOptions", list + " country:" + std::to_string(country) + " state:" + std::to_string(state));
    options_ = options;
    country_ = country;
    state_ = state;
    setState("data_processing_options", list);
    setState("data_processing_country", country);
    setState("data_processing_state", state);
}

void Social::setAutoLogAppEventsEnabled(bool on) {
    record("setAutoLogAppEventsEnabled", on ? "true" : "false");
    autoLog_ = on;
    setState("auto_log_app_events", on);
}

}  // namespace sdk
