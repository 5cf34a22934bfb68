/*
 * Counts losses by watching the stage controller from outside and, when asked, replays the stage
 * with a ghost stroke. A run starts when the controller is found and ends when the reference to it
 * turns null. A press only sets requested_ and reloads the scene; the ghost comes from the
 * beginRun that follows, so this object has to outlive the scene change.
 */
#include "game/hints/hint_code.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_code.h"
#include "game/flow/main_code.h"
#include "game/hints/hint_ghost_code.h"

namespace game {

void HintCode::describe(engine::FieldSet<HintCode>& f) {
    f.field("prefabGhost", &HintCode::prefabGhost).field("objectButton", &HintCode::objectButton);
}

std::string HintCode::hintPath(const std::string& contentDir, int stage) {
    return contentDir + "/hints/stage" + std::to_string(stage) + ".json";
}

void HintCode::awake() {
    world().system<engine::UiSystem>().actions().bindMethod(*this, "HintCode", "pushedHintButton",
                                                          &HintCode::pushedHintButton);
    showButton(false);
}

void HintCode::update() {
    if (GameCode* g = game_.get()) {
        // Copied each frame, since endRun judges the run when the controller is already gone.
        finished_ = g->finish;
        dead_ = g->dead;
        // One loss per run, however many frames dead stays set.
        if (dead_ && !counted_) {
            counted_ = true;
            ++losses_;
        }
        showButton(offered());
        return;
    }
    if (inRun_) endRun();
    // A stage run begins: its controller is looked up once, on its first frame.
    const std::string& scene = world().sceneName();
    // "stage7" passes; a bare "stage", 5 characters long, does not.
    if (scene.size() <= 5 || scene.compare(0, 5, "stage") != 0) return;
    if (engine::Object* o = find("GameCode"))
        if (GameCode* g = o->getComponent<GameCode>()) beginRun(*g);
}

void HintCode::beginRun(GameCode& game) {
    game_ = &game;
    inRun_ = true;
    counted_ = finished_ = dead_ = false;
    firstFrame_ = world().time().frameCount;
    int n = 0;
    // If this read fails, n stays 0, a stage that offered() turns away.
    engine::guarded([&] { n = game.mainCode->current_stage; });
    if (n != stage_) {
        stage_ = n;
        losses_ = 0;
        requested_ = false;
    }
    showButton(offered());
    // Cleared before the ghost starts, so a later retry plays without it.
    if (requested_) {
        requested_ = false;
        startGhost();
    }
}

void HintCode::endRun() {
    // Won and left for the next stage: the count is over. A loss was counted when it came.
    if (finished_ && !dead_) losses_ = 0;
    inRun_ = counted_ = finished_ = dead_ = false;
    showButton(false);
}

bool HintCode::offered() const {
    if (losses_ < kLossesBeforeHint || stage_ <= 0) return false;
    // Not while a win is on its way to the next stage.
    if (finished_ && !dead_) return false;
    // Only a failed read sets -N: on stage 4, a hintStage_ of 0 or 3 still counts as offered, -4
    // does not.
    return hintStage_ != -stage_;
}

void HintCode::pushedHintButton() {
    if (!offered() || !hintReady()) return;
    requested_ = true;
    // The same stage again, as the retry button would have it; nothing is saved.
    world().loadScene(GameCode::sceneName(stage_));
}

void HintCode::showButton(bool flag) {
    // The hint file is read only when the button is wanted, so not before the third loss.
    if (flag && !hintReady()) flag = false;
    engine::guarded([&] {
        engine::Object& b = *objectButton;
        if (b.activeSelf() != flag) b.setActive(flag);
    });
}

bool HintCode::hintReady() {
    if (hintStage_ == stage_) return true;
    if (hintStage_ == -stage_) return false;
    std::string text, error;
    const std::string path = hintPath(world().application().contentDir, stage_);
    // A track with stage 0 fits every stage; one marked 5 is refused on stage 4.
    if (engine::ContentLibrary::readFile(path, text) && engine::PointerTrack::parse(text, hint_, error) &&
        (hint_.stage == 0 || hint_.stage == stage_)) {
        hintStage_ = stage_;
        return true;
    }
    log("### hint: none for stage " + std::to_string(stage_) + (error.empty() ? "" : " (" + error + ")"));
    // Remembered, so the call made each frame neither reads nor logs again.
    hintStage_ = -stage_;
    return false;
}

void HintCode::startGhost() {
    if (!hintReady()) return;
    engine::guarded([&] {
        engine::Object* ghost = world().spawn(*engine::need(prefabGhost.get()), glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        engine::need(engine::need(ghost)->getComponent<HintGhostCode>())->play(hint_, firstFrame_);
    });
}

}  // namespace game
