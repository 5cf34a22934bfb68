// MainCode's start of the analytics, social and attribution services. The entry scene invokes it
// on its first frame (an OnStartCode naming "MainCode.setupSDK"); the ad service is started by
// MaxCode on its own.
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/flow/main_code.h"
#include "game/services/service_starters.h"

namespace game {

void MainCode::setupSDK() {
    need(gaCode->getComponent<GACode>())->callStart();
    need(facebookCode->getComponent<FacebookCode>())->callStart();
    need(tenjinCode->getComponent<TenjinCode>())->callStart();
}

}  // namespace game
