/*
 * Turns a named animation event into a spawned effect; without a template the event still counts
 * as handled.
 */
#include "game/actors/anim_event.h"

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace game {

void AnimEvent::describe(engine::FieldSet<AnimEvent>& f) {
    f.field("effect_bear_attack", &AnimEvent::effect_bear_attack);
}

void AnimEvent::AttackEffect() {
    if (!effect_bear_attack) return;
    const glm::vec3 p = transform().position();
    // The offset follows the world axes, whatever way the model faces: from (10, 2, 0) the copy
    // goes to (9, 3.46, 0).
    const glm::vec3 at(p.x + kOffsetX, p.y + kOffsetY, p.z);
    if (engine::Object* o = world().spawn(*effect_bear_attack, at, glm::quat(1, 0, 0, 0))) o->transform().setPosition(at);
}

bool AnimEvent::animationEvent(std::string_view name) {
    if (name != "AttackEffect") return false;
    AttackEffect();
    return true;
}

}  // namespace game
