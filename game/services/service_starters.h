#pragma once
// The starters of the analytics, social and attribution services. Each sits on a scene object
// that MainCode references; MainCode.setupSDK calls their callStart in that order. The social and
// attribution starters act again each time the application is resumed.
#include <functional>

#include "engine/core/behaviour.h"

namespace game {

class GACode : public engine::Behaviour {
public:
    /// Logs and initialises the analytics service (which reads its own settings).
    void callStart();
};

class FacebookCode : public engine::Behaviour {
public:
    void awake() override;
    void callStart() { Init(); }
    /// Reports an app activation at once when the social service is ready; otherwise starts it,
    /// and the completion callback reports the activation.
    void Init();
    /// On resume (PAUSE false): Init(). A pause does nothing.
    void onApplicationPause(bool pause) override;

private:
    // Made once and handed to every initialisation; it touches only the social service.
    std::function<void()> onInitComplete_;
};

class TenjinCode : public engine::Behaviour {
public:
    /// Connects the attribution service's instance for the API key, then logs.
    void callStart();
    /// On resume (PAUSE_STATUS false): the same connect, logged as a resume. A pause does nothing.
    void onApplicationPause(bool pauseStatus) override;

private:
    void connect();
};

}  // namespace game
