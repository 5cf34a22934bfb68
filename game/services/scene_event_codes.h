#pragma once
// Small scene helpers of the entry scene's route.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/scene/registry.h"

namespace game {

/// Calls the handler that ON_START names ("MainCode.setupSDK", as a button would) on its
/// object's first frame: the scene's way to run an operation when it starts.
class OnStartCode : public engine::Behaviour {
public:
    std::string onStart;
    static void describe(engine::FieldSet<OnStartCode>& f) { f.field("onStart", &OnStartCode::onStart); }
    void start() override;
};

/// Keeps its object shown only in debug mode (the setting "debug" is true), for test controls.
class DebugOnlyCode : public engine::Behaviour {
public:
    void awake() override;
    /// Whether the application runs in debug mode.
    static bool debugMode(engine::World& world);
};

}  // namespace game
