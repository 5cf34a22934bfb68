#pragma once
#include <string_view>
#include <vector>

#include "engine/render/sprite_atlas.h"

namespace engine {

/// The built-in overlay icons, drawn from shape formulas into signed-distance sprites of an
/// atlas (no image files): settings, retry, next, finger, eye, close, check, play, sound, sound_off
/// and bulb.
class IconSet {
public:
    /// Draws every icon into ATLAS; false when it has no room.
    bool build(SpriteAtlas& atlas);
    /// The icon's region, or null for an unknown name or before `build`.
    const AtlasRegion* find(std::string_view name) const;
    /// True for a name `find` knows once built.
    static bool known(std::string_view name);
    /// Every icon name.
    static const std::vector<std::string_view>& names();

private:
    std::vector<std::pair<std::string_view, AtlasRegion>> regions_;
};

}  // namespace engine
