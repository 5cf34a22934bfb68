#pragma once
#include <array>

#include "engine/core/ref.h"
#include "game/stages/stage_rule.h"

namespace game {

class BatCode;
class BlockCode;

/// Stage 26: won at the goal. The first of three blocks to break while the bat is still flying
/// sends the bat off to the right, once.
class Stage26Code final : public GoalRule {
public:
    engine::Ref<engine::Object> objectBlock0;
    engine::Ref<engine::Object> objectBlock1;
    engine::Ref<engine::Object> objectBlock2;
    engine::Ref<engine::Object> objectBat;
    bool walk = false;

    static void describe(engine::FieldSet<Stage26Code>& f);

protected:
    void bind() override;
    void whileNotWon() override;

private:
    std::array<engine::Ref<BlockCode>, 3> blocks_;
    engine::Ref<BatCode> bat_;
};

}  // namespace game
