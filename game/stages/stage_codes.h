#pragma once
// Every stage's rule class. Most stages are won at the goal and have nothing else of their own.
#include "game/stages/stage1_code.h"
#include "game/stages/stage26_code.h"
#include "game/stages/stage27_code.h"
#include "game/stages/stage_rule.h"

namespace game {

using Stage2Code = PlainStageCode<GoalRule, 2>;
using Stage3Code = PlainStageCode<GoalRule, 3>;
using Stage4Code = PlainStageCode<GoalRule, 4>;
using Stage5Code = PlainStageCode<GoalRule, 5>;
using Stage6Code = PlainStageCode<GoalRule, 6>;
using Stage7Code = PlainStageCode<GoalRule, 7>;
using Stage8Code = PlainStageCode<GoalRule, 8>;
using Stage9Code = PlainStageCode<GoalRule, 9>;
using Stage10Code = PlainStageCode<GoalRule, 10>;
using Stage11Code = PlainStageCode<GoalRule, 11>;
using Stage12Code = PlainStageCode<GoalRule, 12>;
using Stage13Code = PlainStageCode<GoalRule, 13>;
using Stage14Code = PlainStageCode<GoalRule, 14>;
using Stage15Code = PlainStageCode<GoalRule, 15>;
using Stage16Code = PlainStageCode<GoalRule, 16>;
using Stage17Code = PlainStageCode<GoalRule, 17>;
using Stage18Code = PlainStageCode<GoalRule, 18>;
using Stage19Code = PlainStageCode<GoalRule, 19>;
using Stage20Code = PlainStageCode<GoalRule, 20>;
using Stage21Code = PlainStageCode<GoalRule, 21>;
using Stage22Code = PlainStageCode<GoalRule, 22>;
using Stage23Code = PlainStageCode<EnemyDownRule, 23>;
using Stage24Code = PlainStageCode<GoalRule, 24>;
using Stage25Code = PlainStageCode<GoalRule, 25>;
/// The rule of a stage outside the loop (a bonus stage): won at the goal or the treasure.
using BonusStageCode = PlainStageCode<GoalRule, 0>;

}  // namespace game
