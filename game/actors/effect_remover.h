#pragma once
#include "engine/core/behaviour.h"

namespace game {

/// Put on spawned effect templates: each copy removes itself half a second after its first frame.
class EffectRemover : public engine::Behaviour {
public:
    static constexpr float kLifetime = 0.5f;

    void start() override;
    void RemoveEffect();
};

}  // namespace game
