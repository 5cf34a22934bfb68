#pragma once
#include "engine/core/ref.h"
#include "engine/scene/registry.h"
#include "game/actors/walker.h"

namespace game {

/// The flying enemy: patrols the band on its walk orders without gravity, knocks over a
/// character it touches and hovers there, and drops for good once it touches water.
class BatCode : public Walker {
public:
    static constexpr float kSpeed = 4.0f;

    // gameCode and objectLooks come from Walker.
    engine::Ref<engine::Object> objectSkin;
    /// Walk order taken up on the bat's next active frame: 0 none, 1 toward -x, 2 toward +x.
    int walk = 0;
    /// 0 active, 1 dropped after touching water (final).
    int status = 0;
    int run = 0;
    // walk_flag and walk_direction come from Walker.

    static void describe(engine::FieldSet<BatCode>& f);

    void start() override;
    void update() override;
    void onCollisionEnter(engine::Collision& collision) override;

    /// Stops where it is after touching a character; a later walk order sets it going again.
    void attack();
    /// Drops into the water: gravity on, inert from then on.
    void hitWater();
};

}  // namespace game
