/*
 * Sets off a bomb on contact and passes the explosion on. onCollisionEnter() sorts the touched
 * object by name, hands the bomb's position to a character or bear as the origin of its push, or
 * lets blast() break bomb blocks nearby, and then calls broken(). The bomb's status lets broken()
 * do its work once.
 */
#include "game/actors/bomb_code.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/physics/collision.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/rigidbody.h"
#include "game/actors/bear_code.h"
#include "game/actors/block_code.h"
#include "game/actors/chara_code.h"
#include "game/actors/effects.h"
#include "game/sounds/game_sounds.h"

namespace game {

using engine::guarded;
using engine::need;

void BombCode::describe(engine::FieldSet<BombCode>& f) {
    f.field("PARAM_NON_ROLL", &BombCode::PARAM_NON_ROLL)
        .field("body", &BombCode::body)
        .field("objectEffectEx", &BombCode::objectEffectEx)
        .field("objectEffectFire", &BombCode::objectEffectFire)
        .field("status", &BombCode::status);
}

bool BombCode::hitCheck(float ax, float ay, float ar, float bx, float by, float br) {
    const float dx = bx - ax, dy = by - ay;
    return std::sqrt(dx * dx + dy * dy) < ar + br;
}

void BombCode::start() {
    // The content can fill in this field too; the reset makes the bomb begin armed.
    status = 0;
    if (PARAM_NON_ROLL == 1)
        guarded([&] { need(object().getComponent<engine::Rigidbody>())->setConstraints(kNonRollConstraints); });
}

void BombCode::onCollisionEnter(engine::Collision& collision) {
    engine::Object& other = collision.gameObject();
    const glm::vec3 p = transform().position();
    // Three independent tests; whatever the character or bear makes of the touch, the bomb goes off.
    if (other.name() == "chara") {
        guarded([&] { need(other.getComponent<CharaCode>())->hitBomb(p); });
        broken();
    }
    if (other.name() == "bear") {
        guarded([&] { need(other.getComponent<BearCode>())->hitBomb(p); });
        broken();
    }
    if (other.name() == "block_bomb") {
        blast(other);
        broken();
    }
}

void BombCode::blast(engine::Object& touched) {
    const glm::vec3 a = touched.transform().position();
    engine::Object* blocks = find("blocks");
    if (!blocks) return;
    const std::size_t count = blocks->childCount();
    // Children added while blocks break are not visited, and the loop ends early if the list
    // shrinks.
    for (std::size_t i = 0; i < count && i < blocks->childCount(); ++i) {
        engine::Object& child = *blocks->child(i);
        if (child.name() != "block_bomb") continue;
        const glm::vec3 b = child.transform().position();
        // With the touched block at x = 0 and equal heights, a block at x = 2 is in reach (2 <
        // 2.1) and one at x = 2.2 is not. The touched block itself is at distance 0, so it breaks
        // too if it is a direct child.
        if (!hitCheck(a.x, a.y, kTouchRadius, b.x, b.y, kBlastRadius)) continue;
        guarded([&] {
            BlockCode& block = *need(child.getComponent<BlockCode>());
            // BlockCode::broken() acts on a marked block only, so the mark is set by hand, without
            // the look that rayHit() gives.
            block.status = BlockCode::kMarked;
            block.broken();
        });
    }
}

void BombCode::broken() {
    if (status != 0) return;
    playSoundAt(world(), sound::kExplosion, transform().position());
    guarded([&] {
        engine::Object& effect = *objectEffectEx;
        // Detached before the body is deactivated, since an effect under the body would be hidden
        // with it.
        effect.setParent(nullptr, true);
        playEffects(effect);
    });
    if (engine::Object* fire = objectEffectFire.get()) fire->setActive(false);
    if (auto* sphere = object().getComponent<engine::SphereCollider>()) sphere->setEnabled(false);
    if (engine::Object* b = body.get()) b->setActive(false);
    status = 1;
}

}  // namespace game
