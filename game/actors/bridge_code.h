#pragma once
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/scene/registry.h"

namespace game {

/// A bridge the stroke can cut; it never moves and vanishes whole when it breaks.
class BridgeCode : public engine::Behaviour {
public:
    // Content fields.
    int PARAM_DAMAGE = 0;
    engine::Prefab prefabEffect;
    std::vector<engine::Material> materials = std::vector<engine::Material>(2);
    engine::Ref<engine::Object> body;
    engine::Ref<engine::Object> trigger;

    // Run-time state: 0 intact, 1 marked, 2 broken.
    int status = 0;

    static void describe(engine::FieldSet<BridgeCode>& f);

    void start() override;
    void onCollisionEnter(engine::Collision& collision) override;

    /// Marks the bridge: the second material and the body's feedback. Only an intact bridge.
    void rayHit();
    /// Breaks the bridge if it is marked: effect, and the bridge hidden with all under it.
    void broken();
};

}  // namespace game
