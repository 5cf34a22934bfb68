#pragma once
#include <string>
#include <vector>

namespace engine {

class ContentLibrary;
class World;

/// Builds every scene and template under the library's folder and returns one message per file
/// that fails (empty when all content is sound). Nothing built is kept in WORLD.
std::vector<std::string> checkAllContent(World& world, ContentLibrary& library);

}  // namespace engine
