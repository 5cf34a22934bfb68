#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// A filled overlay rectangle (corner RADIUS in canvas units) or, when ICON names a built-in
/// icon (settings, retry, next, finger, eye, close, check, play, sound, sound_off, bulb), that icon
/// fitted into the rectangle at ICON_SCALE of its size, both tinted COLOR. An icon may sit on a BACKDROP: a
/// rounded rectangle of that colour with the same RADIUS (alpha 0: none), so one image makes a
/// whole round button that disabling hides at once. SHADOW > 0 draws a soft drop shadow that
/// many units deep. A raycast target catches taps even when fully transparent (the full-screen
/// button).
class Image : public Component {
public:
    glm::vec4 color{1.0f};
    float radius = 0.0f;
    std::string icon;
    float iconScale = 1.0f;
    glm::vec4 backdrop{0.0f};
    bool raycastTarget = true;
    float shadow = 0.0f;

    static void describe(FieldSet<Image>& f);
};

}  // namespace engine
