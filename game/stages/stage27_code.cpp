#include "game/stages/stage27_code.h"

#include "engine/core/object.h"
#include "game/actors/block_code.h"
#include "game/actors/chara_code.h"

namespace game {

using engine::guarded;

void Stage27Code::describe(engine::FieldSet<Stage27Code>& f) {
    describeEnemy(f);
    f.field("objectBlock", &Stage27Code::objectBlock);
}

void Stage27Code::bind() {
    EnemyDownRule::bind();
    // Slots the scene leaves out count as empty; any beyond the eighth are not part of the rule.
    for (std::size_t i = 0; i < blocks_.size() && i < objectBlock.size(); ++i)
        if (engine::Object* o = objectBlock[i].get()) blocks_[i] = o->getComponent<BlockCode>();
}

void Stage27Code::firstStep() {
    for (auto& slot : blocks_) {
        BlockCode* block = slot.get();
        if (!block || block->status != BlockCode::kBroken) continue;
        guarded([&] { enemy().targetChara = objectChara; });
    }
}

}  // namespace game
