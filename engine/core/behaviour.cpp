/*
 * Passes a behaviour's requests on to its world, with the life token as the owner of scheduled
 * work. The world is reached through the object, so nothing here may be called before the
 * behaviour is attached, for instance from its constructor.
 */
#include "engine/core/behaviour.h"

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

// An override that does not call this one keeps its updates.
void Behaviour::update() { world().stopUpdating(*this); }

void Behaviour::invoke(std::string name, float delay, std::function<void()> fn) {
    world().scheduler().invoke(lifeToken(), std::move(name), delay, std::move(fn));
}

void Behaviour::cancelInvoke(const std::string& name) {
    world().scheduler().cancel(lifeToken().get(), name);
}

bool Behaviour::isInvoking(const std::string& name) const {
    return world().scheduler().isPending(lifeToken().get(), name);
}

void Behaviour::startRoutine(Routine routine) {
    world().scheduler().start(lifeToken(), std::move(routine));
}

void Behaviour::log(std::string_view line) const { world().log().line(line); }

Object* Behaviour::find(std::string_view name) const { return world().find(name); }

float Behaviour::deltaTime() const { return world().time().deltaTime; }

}  // namespace engine
