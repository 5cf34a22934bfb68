#include "game/services/scene_event_codes.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace game {

void OnStartCode::start() {
    if (onStart.empty()) return;
    engine::UiActions& actions = world().system<engine::UiSystem>().actions();
    if (!actions.has(onStart)) {
        log("### OnStartCode: no handler \"" + onStart + "\" for " + object().name());
        return;
    }
    // A handler that fails on a missing piece ends there; the scene goes on.
    engine::guarded([&] { actions.call(onStart); });
}

bool DebugOnlyCode::debugMode(engine::World& world) { return world.application().setting("debug") == "true"; }

void DebugOnlyCode::awake() {
    if (!debugMode(world())) object().setActive(false);
}

}  // namespace game
