#pragma once
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/input/pointer_track.h"
#include "engine/scene/registry.h"

namespace game {

class GameCode;

/// The hint for a stuck player. It counts the losses in a row on one stage since the game
/// started; from the third on it shows the bulb button, and a press restarts the stage with a
/// ghost finger drawing the stage's hint stroke (content/hints/stageN.json, a recorded track) at
/// the moment it should be drawn. A win, or going on to another stage, ends the count. It lives
/// on a surviving object, keeps its state to itself, saves nothing and sets no flag of the stage
/// flow: it only watches the stage controller's verdict.
class HintCode : public engine::Behaviour {
public:
    static constexpr int kLossesBeforeHint = 3;

    // Content fields.
    engine::Prefab prefabGhost;
    engine::Ref<engine::Object> objectButton;

    static void describe(engine::FieldSet<HintCode>& f);

    void awake() override;
    void update() override;

    /// The bulb's handler: restarts the stage in play with its hint (when the bulb is offered).
    void pushedHintButton();

    /// The stage the count is about, and its losses in a row.
    int stage() const { return stage_; }
    int losses() const { return losses_; }
    /// Whether the bulb is offered now.
    bool offered() const;
    /// The path of stage N's hint track under the content folder.
    static std::string hintPath(const std::string& contentDir, int stage);

private:
    void beginRun(GameCode& game);
    void endRun();
    void showButton(bool flag);
    /// Reads the hint of the stage counted, once; false when there is none to play.
    bool hintReady();
    void startGhost();

    int stage_ = 0;
    int losses_ = 0;
    bool requested_ = false;  // the next run of `stage_` plays the ghost

    // The stage run in play: its controller and how it stood on its last frame.
    engine::Ref<GameCode> game_;
    bool inRun_ = false;
    bool counted_ = false;
    bool finished_ = false;
    bool dead_ = false;
    long firstFrame_ = 0;

    engine::PointerTrack hint_;
    int hintStage_ = 0;  // the stage `hint_` was read for, or -N when stage N has none
};

}  // namespace game
