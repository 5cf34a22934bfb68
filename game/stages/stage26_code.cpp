/*
 * Adds one side effect to the goal rule: bind resolves three blocks and a bat, and whileNotWon
 * polls them until a broken block coincides with a bat of status 0. It then sets the bat walking
 * and latches the rule's own walk flag.
 */
#include "game/stages/stage26_code.h"

#include "engine/core/object.h"
#include "game/actors/bat_code.h"
#include "game/actors/block_code.h"

namespace game {

using engine::guarded;
using engine::need;

namespace {
constexpr int kWalkRight = 2;
}  // namespace

void Stage26Code::describe(engine::FieldSet<Stage26Code>& f) {
    describeCommon(f);
    f.field("objectBlock0", &Stage26Code::objectBlock0)
        .field("objectBlock1", &Stage26Code::objectBlock1)
        .field("objectBlock2", &Stage26Code::objectBlock2)
        .field("objectBat", &Stage26Code::objectBat)
        .field("walk", &Stage26Code::walk);
}

void Stage26Code::bind() {
    const engine::Ref<engine::Object>* objects[] = {&objectBlock0, &objectBlock1, &objectBlock2};
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (engine::Object* o = objects[i]->get()) blocks_[i] = o->getComponent<BlockCode>();
    if (objectBat) bat_ = objectBat->getComponent<BatCode>();
}

void Stage26Code::whileNotWon() {
    // The latch is also a declared scene field, so a scene that sets it to true never sends the
    // bat off.
    if (walk) return;
    for (auto& block : blocks_) {
        // Guarded block by block, so an unset one does not stop the others from being tested.
        guarded([&] {
            if (need(block.get())->status == BlockCode::kBroken && need(bat_.get())->status == 0) {
                bat_->walk = kWalkRight;
                walk = true;
            }
        });
    }
}

}  // namespace game
