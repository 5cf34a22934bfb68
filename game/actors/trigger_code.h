#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace game {

/// Names of the blocks and of the bridges that the stroke can mark (a "trigger" child's parent).
bool isStrokeBlockName(const std::string& name);
bool isStrokeBridgeName(const std::string& name);

/// The stroke trigger, riding on the tip marker: marks the block or bridge whose "trigger" child
/// enters its volume, recognising the piece by its object name. The volume is the drawn ribbon
/// itself, stretch by stretch as it grows (`sweep`), so a stroke marks exactly what the player
/// sees it cross; a volume of the marker's own, if content gives it one, marks as well.
class TriggerCode : public engine::Behaviour {
public:
    void onTriggerEnter(engine::Collider& other) override;

    /// The stretch of ribbon from A to B, HALF_WIDTH to either side as seen from the camera (depth
    /// plays no part), joins the volume: every trigger it covers enters, once per stroke.
    void sweep(const glm::vec3& a, const glm::vec3& b, float halfWidth);
    /// The stroke is over; what it covered may enter the next one again.
    void clearSwept();

private:
    std::vector<engine::Ref<engine::Collider>> entered_;
    std::vector<engine::Collider*> found_;
};

}  // namespace game
