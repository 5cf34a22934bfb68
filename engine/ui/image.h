#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// A filled overlay rectangle (corner RADIUS in canvas units) or, when ICON names a built-in
/// icon (settings, retry, next, finger, eye, close, check, play), that icon fitted into the
/// rectangle, both tinted COLOR. SHADOW > 0 draws a soft drop shadow that many units deep. A
/// raycast target catches taps even when fully transparent (the full-screen button).
class Image : public Component {
public:
    glm::vec4 color{1.0f};
    float radius = 0.0f;
    std::string icon;
    bool raycastTarget = true;
    float shadow = 0.0f;

    static void describe(FieldSet<Image>& f);
};

}  // namespace engine
