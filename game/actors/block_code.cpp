/*
 * Takes a block through its two-step cut and its slide, and supplies the marked look and the break
 * effect as free functions that work on any body object. rayHit() has to come before broken(),
 * because broken() ignores a block whose status is not kMarked. The slide runs apart from the cut:
 * update() takes an order from PARAM_MOVE, and the turn at a bound writes the next order into the
 * same field.
 */
#include "game/actors/block_code.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/fx/feedback_sequence.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "game/actors/patrol.h"
#include "game/actors/trap_code.h"
#include "game/sounds/game_sounds.h"

namespace game {

void showMarked(engine::Object& body, const std::vector<engine::Material>& materials) {
    // The look is cosmetic: a missing renderer, slot or feedback never keeps a piece unmarked.
    if (auto* r = body.getComponent<engine::MeshRenderer>(); r && materials.size() > 1)
        r->material() = materials[1];
    if (auto* f = body.getComponent<engine::FeedbackSequence>()) f->play();
}

void spawnBreakEffect(const engine::Prefab& effect, engine::Object& body) {
    const glm::vec3 at = body.transform().position();
    playSoundAt(body.world(), sound::kBreak, at);
    // The sound has already been started, so a piece without an effect still cracks.
    if (!effect) return;
    if (engine::Object* o = body.world().spawn(*effect, at, glm::quat(1, 0, 0, 0))) o->transform().setPosition(at);
}

void BlockCode::describe(engine::FieldSet<BlockCode>& f) {
    f.field("PARAM_DAMAGE", &BlockCode::PARAM_DAMAGE)
        .field("PARAM_MOVE", &BlockCode::PARAM_MOVE)
        .field("PARAM_MOVE_SPEED", &BlockCode::PARAM_MOVE_SPEED)
        .field("prefabEffect", &BlockCode::prefabEffect)
        .field("materials", &BlockCode::materials)
        .field("body", &BlockCode::body)
        .field("trigger", &BlockCode::trigger)
        .field("collider2d", &BlockCode::collider2d);
}

engine::Collider* BlockCode::solid() {
    // Looked up on first use and then kept, so start() and broken() can ask in either order.
    if (!solid_) solid_ = object().getComponent<engine::Collider>();
    return solid_.get();
}

void BlockCode::start() {
    status = kIntact;
    move_flag = false;
    move_direction = 0;
    rigidbody_ = object().getComponent<engine::Rigidbody>();
    // Read before the first update() clears the order, so it tells blocks that begin still, which
    // lose their physics material, from blocks that begin sliding.
    if (PARAM_MOVE == 0)
        if (engine::Collider* c = solid()) c->setMaterial(nullptr);
}

void BlockCode::update() {
    Patrol::takeOrder(PARAM_MOVE, move_flag, move_direction);
    if (!move_flag) return;
    engine::guarded([&] {
        engine::Rigidbody& rb = *rigidbody_;
        rb.movePosition(rb.position() + Patrol::step(move_direction) * PARAM_MOVE_SPEED * deltaTime());
        // At x = 3.6, say, this clears move_flag and sets PARAM_MOVE to 1; the next update() takes
        // that order and steps toward -x.
        Patrol::turnAtBounds(rb.position().x, PARAM_MOVE, move_flag, move_direction);
    });
}

void BlockCode::onCollisionEnter(engine::Collision& collision) {
    if (PARAM_DAMAGE != 1) return;
    engine::guarded([&] { trapContact(collision.gameObject()); });
}

void BlockCode::rayHit() {
    if (status != kIntact) return;
    engine::guarded([&] { showMarked(*body, materials); });
    status = kMarked;
}

void BlockCode::broken() {
    if (status != kMarked) return;
    engine::guarded([&] { spawnBreakEffect(prefabEffect, *body); });
    if (engine::Object* o = body.get()) o->setActive(false);
    if (engine::Object* o = trigger.get()) o->setActive(false);
    if (engine::Object* o = collider2d.get()) o->setActive(false);
    if (engine::Collider* c = solid()) c->setEnabled(false);
    status = kBroken;
}

}  // namespace game
