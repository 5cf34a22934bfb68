#pragma once
#include "engine/core/ref.h"
#include "game/stages/stage_rule.h"

namespace game {

class BlockCode;

/// Stage 1: won once the block under the character is broken; the character then turns to the
/// front while it cheers.
class Stage1Code final : public StageRule {
public:
    engine::Ref<engine::Object> objectBlock;

    static void describe(engine::FieldSet<Stage1Code>& f);

protected:
    void bind() override;
    bool succeeded() override;
    void onSuccess() override;

private:
    engine::Ref<BlockCode> block_;
};

}  // namespace game
