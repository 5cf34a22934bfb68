#pragma once
#include <string>

#include "engine/core/behaviour.h"
#include "engine/scene/registry.h"

namespace game {

/// Leads the entry scene on to the first stage scene once the application controller has
/// started. The scene to load is the "launch_scene" setting, else `launchScene`.
class LaunchCode : public engine::Behaviour {
public:
    std::string launchScene = "stage1";

    static void describe(engine::FieldSet<LaunchCode>& f) { f.field("launchScene", &LaunchCode::launchScene); }
    void update() override;

private:
    bool launched_ = false;
};

}  // namespace game
