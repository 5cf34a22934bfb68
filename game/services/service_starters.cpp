/*
 * Starts the analytics, social and attribution services from small behaviours; the social and
 * attribution ones act again on each return from a pause.
 */
#include "game/services/service_starters.h"

#include "engine/core/world.h"
#include "sdk/attribution.h"
#include "sdk/game_analytics.h"
#include "sdk/social.h"

namespace game {

void GACode::callStart() {
    log("###:GA init...");
    world().system<sdk::GameAnalytics>().initialize();
}

void FacebookCode::awake() {
    sdk::Social* social = &world().system<sdk::Social>();
    // Captures the service, not this object, so the callback does not depend on the object still
    // being there.
    onInitComplete_ = [social] { social->activateApp(); };
}

void FacebookCode::Init() {
    sdk::Social& social = world().system<sdk::Social>();
    if (social.isInitialized()) {
        social.activateApp();
        return;
    }
    // Here activation waits for the callback, which awake must have set.
    social.init(onInitComplete_);
}

void FacebookCode::onApplicationPause(bool pause) {
    if (!pause) Init();
}

void TenjinCode::connect() {
    world().system<sdk::Attribution>().instance(world().application().setting("attribution.api_key")).connect();
}

void TenjinCode::callStart() {
    connect();
    log("###:Tenjin Connect in Start()");
}

void TenjinCode::onApplicationPause(bool pauseStatus) {
    // Only the return from a pause connects again.
    if (pauseStatus) return;
    connect();
    log("###:Tenjin Connect in Resume()");
}

}  // namespace game
