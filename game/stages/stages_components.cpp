/*
 * Ties the rule classes numbered 1 to 27, and the single class for bonus stages, to the text names
 * under which the component registry knows them, all in one call that has to run before those
 * names are looked up.
 */
#include "engine/scene/registry.h"
#include "game/stages/stage_codes.h"

namespace game {

void registerStagesComponents(engine::ComponentRegistry& registry) {
    // The compiler does not link the string to the template argument: renaming a class leaves its
    // registered name as it was, and editing a string cuts off whatever still looks up the old
    // one.
    registry.add<Stage1Code>("Stage1Code");
    registry.add<Stage2Code>("Stage2Code");
    registry.add<Stage3Code>("Stage3Code");
    registry.add<Stage4Code>("Stage4Code");
    registry.add<Stage5Code>("Stage5Code");
    registry.add<Stage6Code>("Stage6Code");
    registry.add<Stage7Code>("Stage7Code");
    registry.add<Stage8Code>("Stage8Code");
    registry.add<Stage9Code>("Stage9Code");
    registry.add<Stage10Code>("Stage10Code");
    registry.add<Stage11Code>("Stage11Code");
    registry.add<Stage12Code>("Stage12Code");
    registry.add<Stage13Code>("Stage13Code");
    registry.add<Stage14Code>("Stage14Code");
    registry.add<Stage15Code>("Stage15Code");
    registry.add<Stage16Code>("Stage16Code");
    registry.add<Stage17Code>("Stage17Code");
    registry.add<Stage18Code>("Stage18Code");
    registry.add<Stage19Code>("Stage19Code");
    registry.add<Stage20Code>("Stage20Code");
    registry.add<Stage21Code>("Stage21Code");
    registry.add<Stage22Code>("Stage22Code");
    registry.add<Stage23Code>("Stage23Code");
    registry.add<Stage24Code>("Stage24Code");
    registry.add<Stage25Code>("Stage25Code");
    registry.add<Stage26Code>("Stage26Code");
    registry.add<Stage27Code>("Stage27Code");
    registry.add<BonusStageCode>("BonusStageCode");
}

}  // namespace game
