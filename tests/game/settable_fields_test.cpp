// The values a designer sets on a piece: the content check names every one the game gives no
// meaning to, with the file, the object and what would do.
#include <gtest/gtest.h>

#include "game/actors/settable_fields.h"
#include "tests/support/test_world.h"

namespace {

// Builds objects from JSON text in a short-lived world, runs the settable-field check over the
// resulting roots and compares its messages word for word. This helper wraps one fragment into a
// whole scene and hands back the fault texts, which stay valid after the world is gone. The world
// is declared before the roots, so the objects are destroyed first. Shipped templates skip the
// helper and are built through the library.
std::vector<std::string> faultsOf(const std::string& objects) {
    testing_support::TestWorld tw;
    std::vector<std::unique_ptr<engine::Object>> roots;
    std::string error;
    EXPECT_TRUE(tw.library().buildFromText(tw.world, "t.json", "{\"objects\": [" + objects + "]}", roots, error)) << error;
    return game::checkSettableFields("scenes/t.json", roots);
}

// Each faulty case expects exactly one message. The values sit just outside their sets, such as 3
// and -1 around 0 to 2, or 8 after 7, and 9.5 breaks a range. The nested bear shows that the name
// is the path from the root, a/bear.
TEST(SettableFields, ValuesOutsideWhatTheGameKnowsAreFaultsNamingTheObject) {
    struct Case {
        const char* object;
        const char* fault;  // empty: none
    } cases[] = {
        {R"({"name": "chara", "components": [{"class": "CharaCode", "PARAM_WALK": 2}]})", ""},
        {R"({"name": "chara", "components": [{"class": "CharaCode", "PARAM_WALK": 3}]})",
         "scenes/t.json: chara: CharaCode.PARAM_WALK is 3; the game knows only 0 (none), 1 (toward -x) or 2 (toward +x)"},
        {R"({"name": "a", "children": [{"name": "bear", "components": [{"class": "BearCode", "walk": -1}]}]})",
         "scenes/t.json: a/bear: BearCode.walk is -1; the game knows only 0 (none), 1 (toward -x) or 2 (toward +x)"},
        {R"({"name": "b", "components": [{"class": "BlockCode", "PARAM_MOVE_SPEED": 9.5}]})",
         "scenes/t.json: b: BlockCode.PARAM_MOVE_SPEED is 9.5; outside 0 to 4"},
        {R"({"name": "g", "components": [{"class": "GoalCode", "PARAM_FREE": 2}]})",
         "scenes/t.json: g: GoalCode.PARAM_FREE is 2; the game knows only 0 (no) or 1 (yes)"},
        {R"({"name": "c", "components": [{"class": "CharaCode", "PARAM_SKIN": 8}]})",
         "scenes/t.json: c: CharaCode.PARAM_SKIN is 8; the game knows only 0 (player), 1 (armed), 2 (model 2), 3 (model 3), "
         "4 (model 4), 5 (model 5), 6 (model 6) or 7 (model 7)"},
    };
    for (const Case& c : cases) {
        const auto faults = faultsOf(c.object);
        // The message part is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        if (std::string(c.fault).empty()) EXPECT_TRUE(faults.empty()) << c.object << ": " << faults.front();
        else EXPECT_EQ(faults, std::vector<std::string>{c.fault}) << c.object;
    }
}

TEST(SettableFields, EveryShippedTemplateKeepsToThem) {
    testing_support::TestWorld tw;
    for (const char* t : {"chara", "chara_armed", "chara_lie", "chara_walk_left", "bat", "bear", "block", "prop2_block_spiked",
                          "block_bomb", "bridge", "goal", "goal_free", "goal_move_left", "bomb"}) {
        std::string error;
        auto p = tw.library().templateNamed(t, error);
        ASSERT_TRUE(p) << error;
        // A fresh list for each template, so a fault can come only from the one named in the
        // failure message.
        std::vector<std::unique_ptr<engine::Object>> roots;
        roots.push_back(p->build(tw.world, error));
        ASSERT_TRUE(roots.back()) << error;
        EXPECT_TRUE(game::checkSettableFields(t, roots).empty()) << t;
    }
}

}  // namespace
