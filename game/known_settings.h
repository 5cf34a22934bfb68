#pragma once
#include <vector>

#include "engine/scene/settings_file.h"

namespace game {

/// Every setting the game reads from content/settings.json and `--config` files, with the kind
/// of its value and what it is for. The start-up checks both files against it: an unknown key
/// is a warning, a value of the wrong kind or a scene that is not there stops the start with
/// the key named. Code that reads a new setting adds its row in known_settings.cpp.
const std::vector<engine::SettingRule>& knownSettings();

}  // namespace game
