#pragma once
#include <array>
#include <vector>

#include "engine/core/ref.h"
#include "game/stages/stage_rule.h"

namespace game {

class BlockCode;

/// Stage 27: won once the armed enemy is down. While any of up to eight listed blocks lies
/// broken, the enemy aims at the player's character, also after the stage is decided.
class Stage27Code final : public EnemyDownRule {
public:
    static constexpr std::size_t kBlockSlots = 8;

    std::vector<engine::Ref<engine::Object>> objectBlock =
        std::vector<engine::Ref<engine::Object>>(kBlockSlots);

    static void describe(engine::FieldSet<Stage27Code>& f);

protected:
    void bind() override;
    void firstStep() override;

private:
    std::array<engine::Ref<BlockCode>, kBlockSlots> blocks_;
};

}  // namespace game
