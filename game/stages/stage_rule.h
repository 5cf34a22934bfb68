#pragma once
#include <type_traits>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"
#include "game/flow/game_code.h"

namespace engine {
class Object;
}

namespace game {

class CharaCode;

/// The shape every stage's rule shares. Each frame: the stage's own first step, then the win
/// test while the stage is not yet won (the player's character cheers and `setFinish`), the
/// stage's own step for an unwon stage, then, until lost, the two loss tests: the character hit,
/// or fallen strictly below y = -9. A loss is reported even after a win; the stage controller
/// gives it precedence.
class StageRule : public engine::Behaviour {
public:
    static constexpr float kFallLimit = -9.0f;

    engine::Ref<GameCode> gameCode;
    engine::Ref<engine::Object> objectChara;

    void awake() override;
    void start() override;
    void update() override;

protected:
    /// Declares the fields every rule has, for a rule class C.
    template <class C>
    static void describeCommon(engine::FieldSet<C>& f) {
        f.field("gameCode", member<C>(&StageRule::gameCode))
            .field("objectChara", member<C>(&StageRule::objectChara));
    }
    /// A member of a base class seen as one of C, as the field declarations need it.
    template <class C, class T, class B>
    static T C::*member(T B::*m) {
        return static_cast<T C::*>(m);
    }

    /// Keeps the components of the scene's references (called once, when created).
    virtual void bind() {}
    /// The stage's success condition; a missing reference throws and counts as not met.
    virtual bool succeeded() = 0;
    /// First thing in every frame, whatever the verdict.
    virtual void firstStep() {}
    /// On success, before the cheer.
    virtual void onSuccess() {}
    /// After the win test, in every frame that began with the stage not yet won.
    virtual void whileNotWon() {}

    /// The player's character's behaviour; throws when the scene gave none.
    CharaCode& chara() const;

private:
    void reportSuccess(GameCode& game);
    void findGameCode();

    engine::Ref<CharaCode> chara_;
};

/// Won when the player's character has reached the goal or the treasure.
class GoalRule : public StageRule {
protected:
    bool succeeded() override;
};

/// Won when the armed enemy character has been hit.
class EnemyDownRule : public StageRule {
public:
    engine::Ref<engine::Object> objectCharaEnemy;

protected:
    template <class C>
    static void describeEnemy(engine::FieldSet<C>& f) {
        describeCommon(f);
        f.field("objectCharaEnemy", member<C>(&EnemyDownRule::objectCharaEnemy));
    }
    void bind() override;
    bool succeeded() override;
    CharaCode& enemy() const;

private:
    engine::Ref<CharaCode> enemy_;
};

/// A stage whose rule is one of the shared ones with nothing of its own; STAGE tells the classes
/// apart.
template <class Rule, int Stage>
class PlainStageCode final : public Rule {
public:
    static void describe(engine::FieldSet<PlainStageCode>& f) {
        if constexpr (std::is_base_of_v<EnemyDownRule, Rule>)
            Rule::describeEnemy(f);
        else
            Rule::describeCommon(f);
    }
};

}  // namespace game
