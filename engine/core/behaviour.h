#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/object.h"

namespace engine {

class Collision;
class Collider;

/// Game logic attached to an object. The world calls `awake` when the object is created (or
/// first shown), `start` on its first frame, `update` every frame while shown and enabled, the
/// contact and trigger call-ins after fixed steps, and `onApplicationPause` on pause/resume.
class Behaviour : public Component {
public:
    Behaviour() : Component(true) {}

    virtual void awake() {}
    virtual void start() {}
    /// Every frame while shown and enabled. The default does nothing, and tells the world so:
    /// it is not called again.
    virtual void update();
    virtual void onCollisionEnter(Collision&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onApplicationPause(bool) {}
    virtual void onDestroy() {}

    /// True when the behaviour takes part this frame: enabled and its object shown.
    bool isActiveAndEnabled() const { return enabled() && object().activeInHierarchy(); }

    /// Calls FN after DELAY scaled seconds, unless this behaviour is destroyed first.
    void invoke(std::string name, float delay, std::function<void()> fn);
    void cancelInvoke(const std::string& name);
    bool isInvoking(const std::string& name) const;
    /// Hands a routine, already run to its first wait, to the world's scheduler.
    void startRoutine(Routine routine);

    /// Writes a line to the world's log.
    void log(std::string_view line) const;
    /// First shown object of that name in any loaded scene, or null.
    Object* find(std::string_view name) const;

    /// Scaled duration of the current frame.
    float deltaTime() const;

private:
    friend class World;
    bool awoken_ = false;
    bool started_ = false;
    bool updates_ = true;  ///< false once the default update has run
};

}  // namespace engine
