/*
 * Decides stage 1 by the state of one block: bind looks up its behaviour once, succeeded reads its
 * status until the win, and onSuccess gives the character a new point to look at.
 */
#include "game/stages/stage1_code.h"

#include "engine/core/object.h"
#include "game/actors/block_code.h"
#include "game/actors/chara_code.h"
#include "game/drawing/look_at_smooth_xz_code.h"

namespace game {

using engine::need;

void Stage1Code::describe(engine::FieldSet<Stage1Code>& f) {
    // This class declares its block between the two shared fields.
    f.field("gameCode", member<Stage1Code>(&StageRule::gameCode))
        .field("objectBlock", &Stage1Code::objectBlock)
        .field("objectChara", member<Stage1Code>(&StageRule::objectChara));
}

void Stage1Code::bind() {
    if (objectBlock) block_ = objectBlock->getComponent<BlockCode>();
}

bool Stage1Code::succeeded() { return need(block_.get())->status == BlockCode::kBroken; }

void Stage1Code::onSuccess() {
    // The looks object is moved onto the character first, so that its FRONT child is placed
    // relative to where the character stands now.
    engine::Object& looks = *chara().objectLooks;
    looks.transform().setPosition(objectChara->transform().position());
    need(objectChara->getComponent<LookAtSmoothXZCode>())->lookTransform = looks.findChild("FRONT");
}

}  // namespace game
