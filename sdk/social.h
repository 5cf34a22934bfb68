#pragma once
// The social service, as a local stand-in: it initialises after a short delay and then calls the
// completion callbacks it was given, counts app activations, and keeps its data-processing
// options and automatic app-event logging switch. A real binding would replace this class
// behind the same calls.
#include <functional>
#include <string>
#include <vector>

#include "sdk/stand_in.h"

namespace sdk {

class Social : public StandIn {
public:
    explicit Social(engine::World& world);

    bool isInitialized() const { return initialized_; }
    /// Starts initialisation; after "social.init_seconds" the service is initialised and calls
    /// ON_COMPLETE (each call's callback once, in order). Once initialised it calls it at once.
    void init(std::function<void()> onComplete);
    /// Reports that the application came to the front. Refused (logged) before initialisation.
    void activateApp();
    int activations() const { return activations_; }

    /// Limits what the service may do with the data: OPTIONS (empty: no limit) for COUNTRY and
    /// STATE codes (0 lets the service find them).
    void setDataProcessingOptions(const std::vector<std::string>& options, int country = 0, int state = 0);
    const std::vector<std::string>& dataProcessingOptions() const { return options_; }
    int dataProcessingCountry() const { return country_; }
    int dataProcessingState() const { return state_; }
    /// Consent switch: automatic logging of app events.
    void setAutoLogAppEventsEnabled(bool on);
    bool autoLogAppEventsEnabled() const { return autoLog_; }

private:
    bool initializing_ = false;
    bool initialized_ = false;
    std::vector<std::function<void()>> waiting_;
    int activations_ = 0;
    std::vector<std::string> options_;
    int country_ = 0;
    int state_ = 0;
    bool autoLog_ = true;
};

}  // namespace sdk
