#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace engine {
class Object;
}

namespace game {

/// A bomb with a burning fuse that rolls (or, with PARAM_NON_ROLL 1, slides upright) once what
/// held it is cut away. It explodes once, on its first contact with a character, a bear or a bomb
/// block: a character or bear is knocked out and thrown; a bomb block sets off a blast that
/// breaks every bomb block among the direct children of "blocks" within reach of the touched one.
class BombCode : public engine::Behaviour {
public:
    /// Rigid-body locks of a bomb that does not roll: z position and rotation about every axis.
    static constexpr int kNonRollConstraints = 120;
    /// A bomb block is in reach when its circle of this radius meets the touched block's circle
    /// of kTouchRadius: centres less than 2.1 apart in the x-y plane.
    static constexpr float kBlastRadius = 2.0f;
    static constexpr float kTouchRadius = 0.1f;

    int PARAM_NON_ROLL = 0;
    engine::Ref<engine::Object> body;
    engine::Ref<engine::Object> objectEffectEx;
    engine::Ref<engine::Object> objectEffectFire;
    /// 0 armed, 1 exploded (final).
    int status = 0;

    static void describe(engine::FieldSet<BombCode>& f);

    void start() override;
    void onCollisionEnter(engine::Collision& collision) override;

    /// Explodes, once: the explosion effect detached (it outlives the bomb) and played, fuse
    /// and body hidden, collider off.
    void broken();

    /// Whether the circles (AX, AY, AR) and (BX, BY, BR) overlap: centres strictly closer than
    /// AR + BR.
    static bool hitCheck(float ax, float ay, float ar, float bx, float by, float br);

private:
    /// Breaks the bomb blocks within reach of TOUCHED.
    void blast(engine::Object& touched);
};

}  // namespace game
