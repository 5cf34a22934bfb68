#include "engine/anim/animation_events.h"

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

bool AnimationEvents::send(Object& object, std::string_view name) {
    // Receivers may add components while handling; collect first so the list cannot move.
    std::vector<AnimationEvents*> receivers;
    for (const auto& c : object.components())
        if (c->alive())
            if (auto* r = dynamic_cast<AnimationEvents*>(c.get())) receivers.push_back(r);
    bool handled = false;
    for (AnimationEvents* r : receivers) guarded([&] { handled = r->animationEvent(name) || handled; });
    return handled;
}

}  // namespace engine
