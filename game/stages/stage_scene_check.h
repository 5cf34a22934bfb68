#pragma once
// What a stage scene must hold for the game to play it, checked on the built scene: the objects
// the behaviours find by name, the pieces the stroke breaks, and the rule class of that stage
// with its references. Every fault names the file, the object's path and the reason.
#include <memory>
#include <string>
#include <vector>

namespace engine {
class ContentLibrary;
class Object;
class World;
}  // namespace engine

namespace game {

/// The faults of the built scene ROOTS of stage STAGE (0 for a stage outside the loop, a bonus
/// stage), read from FILE (for the messages).
std::vector<std::string> checkStageScene(int stage, const std::string& file,
                                         const std::vector<std::unique_ptr<engine::Object>>& roots);

/// Builds "stage1" to "stage27" and the bonus stages ("bonus" + n) from LIBRARY and checks each;
/// a missing stage of the loop is a fault too.
/// Scenes that do not build at all are left to the loader's own report.
std::vector<std::string> checkStageScenes(engine::World& world, engine::ContentLibrary& library);

}  // namespace game
