#pragma once
#include <string>

namespace engine {
class World;
}

namespace game {

enum class OpenResult { Opened, Refused, Failed };

/// Opens URL in the system's browser through the platform's opener (never a shell), or refuses
/// it when it is no web address.
OpenResult openWebAddress(engine::World& world, const std::string& url);

}  // namespace game
