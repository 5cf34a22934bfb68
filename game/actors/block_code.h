#pragma once
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/scene/registry.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace game {

/// The marked look shared by blocks and bridges: slot 1 of MATERIALS on BODY's renderer and the
/// feedback sequence configured on BODY.
void showMarked(engine::Object& body, const std::vector<engine::Material>& materials);
/// The crack of a breaking piece and a copy of EFFECT, at BODY's world position.
void spawnBreakEffect(const engine::Prefab& effect, engine::Object& body);

/// A block the stroke can cut: intact (0), marked by the stroke (1), broken at the release (2).
/// A block with a move order slides to and fro between x = -3.5 and x = 3.5.
class BlockCode : public engine::Behaviour {
public:
    static constexpr int kIntact = 0;
    static constexpr int kMarked = 1;
    static constexpr int kBroken = 2;

    // Content fields.
    int PARAM_DAMAGE = 0;
    int PARAM_MOVE = 0;
    float PARAM_MOVE_SPEED = 0.0f;
    engine::Prefab prefabEffect;
    std::vector<engine::Material> materials = std::vector<engine::Material>(2);
    engine::Ref<engine::Object> body;
    engine::Ref<engine::Object> trigger;
    engine::Ref<engine::Object> collider2d;

    // Run-time state.
    int status = kIntact;
    bool move_flag = false;
    int move_direction = 0;

    static void describe(engine::FieldSet<BlockCode>& f);

    void start() override;
    void update() override;
    void onCollisionEnter(engine::Collision& collision) override;

    /// Marks the block: the second material and the body's feedback. Only an intact block.
    void rayHit();
    /// Breaks the block if it is marked: effect, body and trigger hidden, solid switched off.
    void broken();

private:
    engine::Collider* solid();
    engine::Ref<engine::Collider> solid_;
    engine::Ref<engine::Rigidbody> rigidbody_;
};

}  // namespace game
