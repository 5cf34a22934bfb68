#pragma once
// The game-analytics service, as a local stand-in: it initialises from its own settings (a game
// key and a secret key, never logged or recorded) and switches event submission on and off. A
// real binding would replace this class behind the same calls.
#include <string>

#include "sdk/stand_in.h"

namespace sdk {

class GameAnalytics : public StandIn {
public:
    explicit GameAnalytics(engine::World& world);

    /// Starts the service with the keys of the settings "game_analytics.game_key" and
    /// "game_analytics.secret_key". A second call does nothing.
    void initialize();
    bool isInitialized() const { return initialized_; }
    /// Consent switch: with submission off nothing collected leaves the device.
    void setEventSubmissionEnabled(bool on);
    bool eventSubmissionEnabled() const { return submission_; }

private:
    bool initialized_ = false;
    bool submission_ = true;
};

}  // namespace sdk
