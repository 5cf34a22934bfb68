#pragma once
#include <glm/vec2.hpp>

#include "engine/core/behaviour.h"
#include "engine/ui/pointer_click_handler.h"

namespace game {

/// Opens the link under the pointer when its rich-text label is tapped, in the system's
/// browser through the game's safe opener (http and https only, no shell). A tap beside every
/// link opens nothing.
class KivoConsentLink : public engine::Behaviour, public engine::PointerClickHandler {
public:
    void onPointerClick(glm::vec2 pixels) override;
};

}  // namespace game
