#pragma once

namespace engine {
class World;
}

namespace game {

/// For runs that go straight into a stage (replays, the solver, benchmarks): once "intro" has
/// been loaded, leaves out the ad service's start and the consent scene that follows it, and asks
/// for the launch stage ("launch_scene", else stage 1) the way the route would end.
void enterLaunchStageDirectly(engine::World& world);

}  // namespace game
