/*
 * Turns the state of a stage's characters into a verdict: update tests the win, then the two
 * losses, and reports to the GameCode controller through setFinish and setDead. References are
 * resolved in awake, and start retries only the controller. A read through need throws on a
 * missing reference, and guarded confines that to its own step.
 */
#include "game/stages/stage_rule.h"

#include "engine/core/object.h"
#include "game/actors/chara_code.h"
#include "game/flow/game_code.h"

namespace game {

using engine::guarded;
using engine::need;

namespace {
constexpr int kSuccessFace = 1;
}  // namespace

void StageRule::awake() {
    findGameCode();
    if (objectChara) chara_ = objectChara->getComponent<CharaCode>();
    bind();
}

void StageRule::start() {
    // A rule created ahead of the stage controller finds it here.
    if (!gameCode) findGameCode();
}

void StageRule::findGameCode() {
    if (engine::Object* o = find("GameCode")) gameCode = o->getComponent<GameCode>();
}

CharaCode& StageRule::chara() const { return *need(chara_.get()); }

void StageRule::update() {
    firstStep();
    GameCode* game = gameCode.get();
    if (!game) return;

    const bool notWon = !game->finish;
    if (notWon) {
        bool met = false;
        guarded([&] { met = succeeded(); });
        if (met) reportSuccess(*game);
        whileNotWon();
    }

    if (game->dead) return;
    guarded([&] {
        if (chara().status == 1) game->setDead(true);
    });
    // Guarded apart from the status test, so a character without a CharaCode can still lose by
    // falling.
    guarded([&] {
        if (objectChara->transform().position().y < kFallLimit) game->setDead(true);
    });
}

void StageRule::reportSuccess(GameCode& game) {
    // The cheer is decoration: a model without it must not hold back the verdict.
    guarded([&] { onSuccess(); });
    guarded([&] { game.crossFade(chara().objectSkin.get(), "SUCCESS"); });
    guarded([&] { chara().setFace(kSuccessFace); });
    game.setFinish(true);
}

bool GoalRule::succeeded() { return chara().goal == 1; }

// An override of bind has to call this one, or enemy() throws and the win test is never met.
void EnemyDownRule::bind() {
    if (objectCharaEnemy) enemy_ = objectCharaEnemy->getComponent<CharaCode>();
}

CharaCode& EnemyDownRule::enemy() const { return *need(enemy_.get()); }

bool EnemyDownRule::succeeded() { return enemy().status == 1; }

}  // namespace game
