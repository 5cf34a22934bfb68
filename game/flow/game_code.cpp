#include "game/flow/game_code.h"

#include "engine/audio/audio_system.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/drawing/handle_ray_code.h"
#include "game/flow/main_code.h"
#include "game/sounds/game_sounds.h"

namespace game {

using engine::guarded;
using engine::need;

namespace {
const glm::vec3 kHelpParked(-1000.0f, 0.0f, 1.0f);
}  // namespace

void GameCode::describe(engine::FieldSet<GameCode>& f) {
    f.field("mainCode", &GameCode::mainCode)
        .field("handleRayCode", &GameCode::handleRayCode)
        .field("objectBGs", &GameCode::objectBGs)
        .field("objectHelp", &GameCode::objectHelp)
        .field("finish", &GameCode::finish)
        .field("finish_timer", &GameCode::finish_timer)
        .field("dead", &GameCode::dead)
        .field("auto", &GameCode::auto_)
        .field("auto_timer", &GameCode::auto_timer);
}

std::string GameCode::sceneName(int stage) { return "stage" + std::to_string(stage); }

namespace {
/// The number after PREFIX in NAME ("stage12" gives 12), or 0.
int numberAfter(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    int n = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    return name[prefix.size()] == '0' ? 0 : n;
}
}  // namespace

bool GameCode::inLoop(const std::string& scene) {
    if (scene.empty()) return true;
    const int n = numberAfter(scene, "stage");
    return n >= 1 && n <= kStageCount;
}

std::string GameCode::label(const std::string& scene, int stage) {
    if (inLoop(scene)) return "Stage " + std::to_string(stage);
    if (int n = numberAfter(scene, "bonus")) return "Bonus " + std::to_string(n);
    return scene;
}

void GameCode::awake() {
    const bool bound = guarded([&] {
        handleRayCode = need(need(find("HandleRayCode"))->getComponent<HandleRayCode>());
        mainCode = need(need(find("MainCode"))->getComponent<MainCode>());
        // A launch enters some stage scene first; this puts the saved stage on screen instead.
        MainCode& m = *mainCode;
        if (m.data_current_stage != m.current_stage) {
            m.current_stage = m.data_current_stage;
            world().loadScene(sceneName(m.current_stage));
        }
        world().time().timeScale = kTimeScale;
    });
    if (!bound) world().loadScene("intro");
}

void GameCode::start() {
    finish = false;
    finish_timer = 0.0f;
    dead = false;
    auto_ = false;
    auto_timer = 0.0f;
    // Without the application controller the scene is already being replaced by "intro".
    guarded([&] {
        const int n = mainCode->current_stage;
        // The overlay outlives the stage scenes, so the last stage's full-screen button, or a
        // verdict picture shown in the old scene's last frame, would still be up: every stage
        // starts with both hidden.
        guarded([&] { mainCode->showFullButton(false); });
        guarded([&] { mainCode->objectLogo->setActive(false); });
        showBackgroundsAndButtons(n);
        log("########## [start] current_stage:" + std::to_string(n));
        markStarted();
        // The stage that follows is read and prepared while this one plays.
        if (inLoop(world().sceneName())) world().prepareSceneAhead(sceneName(n >= kStageCount ? 1 : n + 1));
    });
}

void GameCode::showBackgroundsAndButtons(int stage) {
    const bool shown = guarded([&] {
        background(0).setActive(false);
        background(1).setActive(false);
        background(stage % 2).setActive(true);
        MainCode& m = *mainCode;
        m.showSettingButton(true);
        m.showRetryButton(true);
        m.showNextButton(true);
        m.showFingerButton(true);
        m.showHideButton(true);
        m.setStatus();
    });
    if (!shown) {
        guarded([&] { background(0).setActive(true); });
        guarded([&] { background(1).setActive(false); });
    }
}

void GameCode::markStarted() {
    // A scene outside the loop is played, never counted: no progress mark, no event.
    if (!inLoop(world().sceneName())) return;
    MainCode& m = *mainCode;
    int* status = currentStatus();
    if (!status || *status != 0) return;
    *status = 1;
    m.saveData();
    m.sendUACustomEvent_INT_STR("level_start", "level_index", m.data_current_stage, "dl_version",
                                m.data_dl_version);
}

void GameCode::update() {
    guarded([&] { stepAutoAdvance(); });
    guarded([&] { reactToButtons(); });
    guarded([&] { stepSuccessDelay(); });
}

void GameCode::stepAutoAdvance() {
    if (!auto_) return;
    auto_timer += deltaTime();
    if (auto_timer < kAutoAdvanceDelay) return;
    auto_ = false;
    auto_timer = 0.0f;
    mainCode->full = true;
}

void GameCode::reactToButtons() {
    MainCode& m = *mainCode;
    if (takePress(m.next)) nextStage();
    if (takePress(m.retry)) retryStage();
    if (takePress(m.full)) {
        if (dead)
            retryStage();
        else if (finish)
            nextStage();
    }
}

bool GameCode::takePress(bool& flag) {
    if (!flag) return false;
    flag = false;
    mainCode->showLogoSuccess(false);
    mainCode->showLogoMiss(false);
    return true;
}

void GameCode::stepSuccessDelay() {
    if (!finish || finish_timer < 0.0f) return;
    finish_timer += deltaTime();
    if (finish_timer < kSuccessDelay) return;
    finish_timer = -1.0f;
    // A loss during the delay keeps the success overlay away for good.
    if (dead) return;
    engine::playSound(world(), sound::kWin, 0.7f);
    mainCode->showLogoSuccess(true);
    mainCode->showFullButton(true);
    auto_ = true;
}

void GameCode::nextStage() {
    MainCode& m = *mainCode;
    log("########## [clear] current_stage:" + std::to_string(m.current_stage));
    // From a scene outside the loop the player goes back to the stage the loop is at.
    if (!inLoop(world().sceneName())) {
        world().loadScene(sceneName(m.current_stage));
        return;
    }
    if (int* status = currentStatus(); status && *status == 1) {
        *status = 2;
        m.saveData();
        m.sendUACustomEvent_INT_STR("level_complete", "level_index", m.data_current_stage, "dl_version",
                                    m.data_dl_version);
    }
    // Written so that no stored number, however large, overflows.
    m.current_stage = m.current_stage >= kStageCount ? 1 : m.current_stage + 1;
    m.data_current_stage = m.current_stage;
    m.saveData();
    world().loadScene(sceneName(m.current_stage));
}

void GameCode::retryStage() {
    const std::string& here = world().sceneName();
    world().loadScene(inLoop(here) ? sceneName(mainCode->current_stage) : here);
}

int* GameCode::currentStatus() {
    // Stored stage numbers are not validated; one outside the table has no status to mark.
    const int n = mainCode->current_stage;
    if (n < 0 || n >= MainCode::kStatusCount) return nullptr;
    return &mainCode->data_stage_status[static_cast<std::size_t>(n)];
}

engine::Object& GameCode::background(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= objectBGs.size())
        throw engine::MissingReference("no background slot " + std::to_string(index));
    return *objectBGs[static_cast<std::size_t>(index)];
}

void GameCode::setFinish(bool flag) {
    finish = flag;
    if (flag) guarded([&] { handleRayCode->setIgnore(true); });
}

void GameCode::setDead(bool flag) {
    // A rule may report a loss on several frames: the jingle sounds for the first.
    if (flag && !dead) engine::playSound(world(), sound::kLose, 0.6f);
    dead = flag;
    if (!flag) return;
    // A missing overlay piece ends the sequence where it fails; the auto-advance then stays off.
    guarded([&] {
        handleRayCode->setIgnore(true);
        mainCode->showLogoMiss(true);
        mainCode->showFullButton(true);
        auto_ = true;
    });
}

void GameCode::updateHelp(glm::vec3 vec) {
    guarded([&] { objectHelp->transform().setPosition(handleRayCode->touch ? kHelpParked : vec); });
}

// The animation helpers are the application controller's own; one implementation serves both.
void GameCode::crossFade(engine::Object* obj, const std::string& str) { mainCode->crossFade(obj, str); }

void GameCode::setAnimation(engine::Object* obj, const std::string& anim_str) {
    mainCode->setAnimation(obj, anim_str);
}

bool GameCode::checkIsPlayAnimation(engine::Object* obj, const std::string& anim_str) {
    return mainCode->checkIsPlayAnimation(obj, anim_str);
}

}  // namespace game
