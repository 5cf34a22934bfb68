#pragma once
#include <string_view>

#include "engine/anim/animation_events.h"
#include "engine/core/behaviour.h"
#include "engine/scene/registry.h"

namespace game {

/// Sits on the bear's animated model so that its attack clip can call `AttackEffect` by name.
class AnimEvent : public engine::Behaviour, public engine::AnimationEvents {
public:
    /// Where the copy goes, from this object's position: ahead of the bear's charge, at its head.
    static constexpr float kOffsetX = -1.0f;
    static constexpr float kOffsetY = 1.46f;

    engine::Prefab effect_bear_attack;

    static void describe(engine::FieldSet<AnimEvent>& f);

    /// Spawns a copy of `effect_bear_attack` in front of the bear's head. The copy is never
    /// removed here (the template may carry an EffectRemover).
    void AttackEffect();

    bool animationEvent(std::string_view name) override;
};

}  // namespace game
