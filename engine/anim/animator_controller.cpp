#include "engine/anim/animator_controller.h"

namespace engine {

int AnimatorController::stateIndex(const std::string& n) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

bool AnimatorController::hasTrigger(const std::string& n) const {
    for (const auto& t : transitions)
        if (t.trigger == n) return true;
    return false;
}

}  // namespace engine
