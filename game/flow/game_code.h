#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace engine {
class Object;
}

namespace game {

class HandleRayCode;
class MainCode;

/// The controller of one stage scene: binds to the stroke capture and the application
/// controller, turns the stage rule's verdicts into overlays, timers and the next scene, and
/// reacts to the overlay's "next", "retry" and full-screen flags. A loss always prevails over a
/// win. Only this class loads scenes once play has begun.
class GameCode : public engine::Behaviour {
public:
    static constexpr int kStageCount = 27;
    static constexpr float kTimeScale = 1.25f;
    static constexpr float kSuccessDelay = 1.0f;
    static constexpr float kAutoAdvanceDelay = 3.0f;

    engine::Ref<MainCode> mainCode;
    engine::Ref<HandleRayCode> handleRayCode;
    std::vector<engine::Ref<engine::Object>> objectBGs = std::vector<engine::Ref<engine::Object>>(2);
    engine::Ref<engine::Object> objectHelp;
    bool finish = false;
    float finish_timer = 0.0f;
    bool dead = false;
    bool auto_ = false;  // "auto" in content; the name is a keyword here
    float auto_timer = 0.0f;

    static void describe(engine::FieldSet<GameCode>& f);
    /// The scene that holds stage N.
    static std::string sceneName(int stage);
    /// Whether SCENE is a stage of the loop ("stage1" to "stage27"), or a scene outside it that
    /// plays like a stage (a bonus stage, a stage being made in the editor). A scene without a
    /// name (built straight into a world) counts as the loop's.
    static bool inLoop(const std::string& scene);
    /// The stage label: "Stage N" in the loop; outside it "Bonus N" for "bonusN", else the scene's
    /// own name.
    static std::string label(const std::string& scene, int stage);

    void awake() override;
    void start() override;
    void update() override;

    /// The stage is won; drawing stops.
    void setFinish(bool flag);
    /// The stage is lost: drawing stops, the failure overlay shows and the auto-advance runs.
    void setDead(bool flag);
    /// Keeps the help marker at VEC until the player's first touch, then parks it out of sight.
    void updateHelp(glm::vec3 vec);
    // The animation helpers of the application controller, offered to the stage's actors. A
    // missing object, animator, clip player or clip throws MissingReference.
    /// Cross-fades OBJ's animator to STR over 0.3 s, given in units of the current state's length.
    void crossFade(engine::Object* obj, const std::string& str);
    /// Plays ANIM_STR on OBJ's clip player from its start at speed 1.
    void setAnimation(engine::Object* obj, const std::string& anim_str);
    bool checkIsPlayAnimation(engine::Object* obj, const std::string& anim_str);

private:
    void showBackgroundsAndButtons(int stage);
    void markStarted();
    void stepAutoAdvance();
    void reactToButtons();
    void stepSuccessDelay();
    /// Clears a pressed flag and hides both overlays; false when FLAG was not pressed.
    bool takePress(bool& flag);
    void nextStage();
    void retryStage();
    /// The stored status of the stage being played, or null for a number outside the table.
    int* currentStatus();
    engine::Object& background(int index) const;
};

}  // namespace game
