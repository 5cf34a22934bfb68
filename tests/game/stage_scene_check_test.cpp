// The content checker's stage rules on small variations of a sound stage: the shared frame with
// one character and the stage's rule; each variation takes something away or gets it wrong.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/stages/stage_scene_check.h"
#include "tests/support/test_world.h"

namespace {

using json = nlohmann::json;

// The frame comes from the shipped base file, so these tests follow its changes. If the file can't
// be read, the text is empty and the parse throws, which fails the test at once.
json sharedFrame() {
    std::ifstream in(STROKEFALL_SOURCE_DIR "/content/bases/stage.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return json::parse(ss.str())["objects"];
}

/// A sound scene of stage 5 (no base, so that a test may take any part of it away).
json soundStage() {
    json objects = sharedFrame();
    for (auto& o : objects)
        if (o.value("name", "") == "blocks")
            o["children"] = json::array({{{"template", "block"}, {"name", "block"}, {"position", {0, -1, 0}}}});
    // The character goes in second to last and the rule last. It has no "name" key of its own, so
    // named() can't find it, and the variations below reach it as s[s.size() - 2]; appending
    // anything after these two breaks them.
    objects.push_back({{"template", "chara"}});
    objects.push_back({{"name", "Stage5Code"},
                       {"components", json::array({{{"class", "Stage5Code"}, {"objectChara", {{"ref", "chara"}}}}})}});
    return objects;
}

// Looks at top-level objects only and returns a reference into the array, valid until objects are
// added or removed. A wrong name throws, so a variation can't silently change nothing.
json& named(json& objects, const std::string& name) {
    for (auto& o : objects)
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("no object " + name);
}

// Removes the first match and leaves at once, since erasing invalidates the iterator. A name that
// isn't found is passed over without notice.
void drop(json& objects, const std::string& name) {
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it->value("name", "") == name) {
            objects.erase(it);
            return;
        }
}

// The stage number is separate from the scene, so the same objects can be checked as belonging to
// another stage. The path stays the same and only serves as the prefix of the messages.
std::vector<std::string> faultsOf(const json& objects, int stage = 5) {
    // Declared before the roots so that the world outlives the objects built in it.
    testing_support::TestWorld tw;
    std::vector<std::unique_ptr<engine::Object>> roots;
    std::string error;
    EXPECT_TRUE(tw.library().buildFromText(tw.world, "scenes/stage5.json", json{{"objects", objects}}.dump(), roots,
                                           error))
        << error;
    return game::checkStageScene(stage, "scenes/stage5.json", roots);
}

// Gives an empty string for no faults; otherwise a failed comparison prints the whole list, one
// fault to a line.
std::string joined(const std::vector<std::string>& faults) {
    std::string all;
    for (auto& f : faults) all += f + "\n";
    return all;
}

// The baseline for the variations: a fault reported there comes from the change made and not from
// the scene they start from.
TEST(StageSceneCheck, SoundStagePasses) { EXPECT_EQ(joined(faultsOf(soundStage())), ""); }

TEST(StageSceneCheck, SceneWithoutLooksIsAFaultNamingFileAndObject) {
    json s = soundStage();
    drop(s, "Looks");
    const auto faults = faultsOf(s);
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    // A reverse search from position 0 can match only at the start, so this demands the message
    // begin with file and object.
    EXPECT_EQ(faults[0].rfind("scenes/stage5.json: Looks: missing", 0), 0u) << faults[0];
}

TEST(StageSceneCheck, WrongRuleClassIsAFault) {
    json s = soundStage();
    // Only the class changes and objectChara stays set, so the wrong class is the single thing to
    // report.
    named(s, "Stage5Code")["components"][0]["class"] = "Stage4Code";
    const auto faults = faultsOf(s);
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_NE(faults[0].find("scenes/stage5.json: Stage5Code: Stage4Code in the scene of stage 5; its rule class is "
                             "Stage5Code"),
              std::string::npos)
        << faults[0];
}

TEST(StageSceneCheck, AStageOutsideTheLoopTakesTheBonusRule) {
    json s = soundStage();
    // Stage 0 stands for a stage outside the loop. The same scene that is sound as stage 5 is now
    // at fault for its rule class.
    EXPECT_NE(joined(faultsOf(s, 0)).find("Stage5Code in the scene of a stage outside the loop; its rule class is "
                                          "BonusStageCode"),
              std::string::npos);
    named(s, "Stage5Code")["components"][0]["class"] = "BonusStageCode";
    EXPECT_EQ(joined(faultsOf(s, 0)), "");
    // The opposite mistake: the bonus rule that has just passed for stage 0 is refused for stage
    // 5.
    EXPECT_NE(joined(faultsOf(s, 5)).find("BonusStageCode in the scene of stage 5; its rule class is Stage5Code"),
              std::string::npos);
}

struct Variation {
    const char* what;
    // Alters a fresh sound scene in place, so variations don't affect one another.
    std::function<void(json&)> change;
    const char* expected;  // part of the one fault it makes
};

class StageSceneFault : public ::testing::TestWithParam<Variation> {};

TEST_P(StageSceneFault, IsReportedOnceWithItsPlace) {
    json s = soundStage();
    GetParam().change(s);
    const auto faults = faultsOf(s);
    // Exactly one fault is required, so a single mistake must not bring a trail of others. The
    // assertion also guards the access to the first element below.
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_NE(faults[0].find(GetParam().expected), std::string::npos) << faults[0];
}

INSTANTIATE_TEST_SUITE_P(
    Variations, StageSceneFault,
    ::testing::Values(
        Variation{"facing target missing",
                  [](json& s) { named(s, "Looks")["children"].erase(2); }, "Looks/FRONT: missing"},
        Variation{"no rule", [](json& s) { drop(s, "Stage5Code"); }, "(scene): no stage rule; stage 5 needs one Stage5Code"},
        Variation{"second rule",
                  [](json& s) {
                      // The extra rule has no character set either, yet the one fault expected is
                      // that it is a second rule.
                      s.push_back({{"name", "Extra"}, {"components", json::array({{{"class", "Stage5Code"}}})}});
                  },
                  "Extra: a second stage rule"},
        Variation{"rule without its character",
                  [](json& s) { named(s, "Stage5Code")["components"][0].erase("objectChara"); },
                  "Stage5Code: not set (Stage5Code.objectChara"},
        Variation{"player's character under another name",
                  [](json& s) {
                      // The reference on the next line is renamed too, so it still resolves and
                      // only the character's name is wrong.
                      s[s.size() - 2]["name"] = "hero";
                      named(s, "Stage5Code")["components"][0]["objectChara"] = {{"ref", "hero"}};
                  },
                  "hero: the player's character is known to every hazard only as \"chara\""},
        Variation{"no blocks group", [](json& s) { drop(s, "blocks"); }, "blocks: missing"},
        Variation{"piece without its behaviour",
                  [](json& s) { named(s, "bridges")["children"] = json::array({{{"name", "rock"}}}); },
                  "bridges/rock: carries no BridgeCode"},
        Variation{"piece under a name the stroke does not know",
                  [](json& s) { named(s, "blocks")["children"][0]["name"] = "crate"; },
                  "blocks/crate: the stroke marks only blocks named"},
        Variation{"controller without its help marker",
                  [](json& s) { named(s, "GameCode")["components"][0].erase("objectHelp"); },
                  "GameCode: not set (GameCode.objectHelp"},
        Variation{"no stroke capture", [](json& s) { drop(s, "HandleRayCode"); }, "HandleRayCode: missing"},
        Variation{"a walk order the game does not know",
                  [](json& s) { s[s.size() - 2]["components"] = json::array({{{"class", "CharaCode"}, {"PARAM_WALK", 4}}}); },
                  "chara: CharaCode.PARAM_WALK is 4; the game knows only 0 (none), 1 (toward -x) or 2 (toward +x)"},
        Variation{"a block sliding too fast",
                  [](json& s) {
                      // The speed of 12.0 is above the upper limit of 4 and appears in the message
                      // as 12.
                      named(s, "blocks")["children"][0]["components"] =
                          json::array({{{"class", "BlockCode"}, {"PARAM_MOVE", 2}, {"PARAM_MOVE_SPEED", 12.0}}});
                  },
                  "blocks/block: BlockCode.PARAM_MOVE_SPEED is 12; outside 0 to 4"}),
    [](const auto& p) {
        // Test names may hold only letters, digits and underscores, so "no rule" becomes
        // "no_rule". Two descriptions that differ only in punctuation would end up with the same
        // name, which GoogleTest rejects.
        std::string n = p.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(StageSceneCheck, StageOneNeedsItsBlock) {
    json s = soundStage();
    // The object is renamed first, so the next line has to look it up as Stage1Code.
    named(s, "Stage5Code")["name"] = "Stage1Code";
    named(s, "Stage1Code")["components"][0]["class"] = "Stage1Code";
    const auto faults = faultsOf(s, 1);
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    // The rule keeps its objectChara from the sound scene, which leaves the block reference as the
    // one thing not set.
    EXPECT_NE(faults[0].find("Stage1Code: not set (Stage1Code.objectBlock, a block)"), std::string::npos) << faults[0];
}

}  // namespace
