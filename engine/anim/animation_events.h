#pragma once
#include <string_view>

namespace engine {

class Object;

/// Implemented by behaviours whose methods clips call by name (animation events). A clip event
/// goes to every component of the playing object that implements this.
class AnimationEvents {
public:
    virtual ~AnimationEvents() = default;
    /// Runs the method named NAME; false when this receiver has no method of that name.
    virtual bool animationEvent(std::string_view name) = 0;

    /// Calls NAME on every receiver on OBJECT (each in a guarded block); false when none has it.
    static bool send(Object& object, std::string_view name);
};

}  // namespace engine
