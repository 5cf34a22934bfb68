// The settings file: nested settings flattened into dotted keys, later files overriding, and
// faults refused whole with the file and the JSON path named.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scene/settings_file.h"

namespace {

// Checks how JSON settings become a flat map of text and how they are judged against a list of
// known settings. parseSettings adds to the map it is given, so parsing several files in turn lets
// the later ones win; on a fault it returns false, leaves the map alone and names the source in
// the error. readSettingsFile reports a file it cannot read in the same way. checkSettings works
// on the text itself and sorts what it finds into errors and warnings.
TEST(SettingsFile, NestedObjectsAndArraysFlattenIntoDottedKeys) {
    std::map<std::string, std::string> s;
    std::string error;
    ASSERT_TRUE(engine::parseSettings(R"({"launch_scene": "stage1", "debug": true, "volume": 0.5,
        "consent": {"developers": [{"name": "A", "endpoint": ""}, {"name": "B"}]}})",
                                      "settings.json", s, error))
        << error;
    EXPECT_EQ(s["launch_scene"], "stage1");
    EXPECT_EQ(s["debug"], "true");
    EXPECT_EQ(s["volume"], "0.5");
    EXPECT_EQ(s["consent.developers.0.name"], "A");
    EXPECT_EQ(s["consent.developers.0.endpoint"], "");
    EXPECT_EQ(s["consent.developers.1.name"], "B");
}

TEST(SettingsFile, ALaterFileOverridesKeyByKey) {
    std::map<std::string, std::string> s;
    std::string error;
    ASSERT_TRUE(engine::parseSettings(R"({"a": "1", "b": "2"})", "first", s, error));
    // The same map goes in again: "b" is replaced by "3", while "a", which the second text does
    // not mention, keeps its value.
    ASSERT_TRUE(engine::parseSettings(R"({"b": "3"})", "second", s, error));
    EXPECT_EQ(s["a"], "1");
    EXPECT_EQ(s["b"], "3");
}

TEST(SettingsFile, AFaultyFileIsRefusedWholeAndNamed) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The first text is valid JSON of the wrong kind, the second is not JSON, and the third has a
    // null deep inside. In the third, "ok" comes before the fault and still must not reach the
    // map. The error writes the place as a JSON path, developers[0], where the flattened key would
    // read developers.0.
    for (const Case& c : {Case{"[1, 2]", "cfg.json: expected a JSON object"},
                          Case{"{not json", "cfg.json: expected a JSON object"},
                          Case{R"({"ok": "1", "consent": {"developers": [{"name": null}]}})",
                               "cfg.json: $.consent.developers[0].name: a setting cannot be null"}}) {
        // Starts with an entry so that the comparison below catches a refused file that cleared
        // the map as well as one that added to it.
        std::map<std::string, std::string> s{{"keep", "x"}};
        std::string error;
        EXPECT_FALSE(engine::parseSettings(c.text, "cfg.json", s, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(s, (std::map<std::string, std::string>{{"keep", "x"}})) << c.text;
    }
}

TEST(SettingsFile, AMissingFileIsNamed) {
    std::map<std::string, std::string> s;
    std::string error;
    EXPECT_FALSE(engine::readSettingsFile("/nonexistent/settings.json", s, error));
    EXPECT_NE(error.find("/nonexistent/settings.json: cannot be read"), std::string::npos);
}

TEST(SettingsFile, KnownSettingsAreCheckedByKindAndFamiliesMatchByPattern) {
    using K = engine::SettingKind;
    // In the last rule N matches an array index and * the rest of the key, over several levels:
    // consent.developers.0.ids.web is known. The key consent.developers.first.name is not, as
    // "first" is no index, nor is consent.developers.0 by itself, as nothing is left for the *.
    const std::vector<engine::SettingRule> rules = {
        {"launch_scene", K::SceneName, "first scene"},
        {"privacy_policy_url", K::WebAddress, "privacy page"},
        {"ads.retries", K::Integer, "retries"},
        {"ads.volume", K::Number, "volume"},
        {"debug", K::Boolean, "debug"},
        {"consent.developers.N.*", K::Text, "a developer"},
    };
    // Plays the content's list of scenes: "stage1" passes, "stage9" is an error.
    auto scenes = [](const std::string& name) { return name == "intro" || name == "stage1"; };
    // Each row expects at most one finding. A value of the wrong kind under a known key is an
    // error, an unknown key only a warning. Some rows mark the limits: a Number takes the whole
    // number 2, an Integer refuses 2.5, and a web address may be empty.
    struct Case {
        const char* text;
        const char* error;    // expected in the one error, or empty for none
        const char* warning;  // expected in the one warning, or empty for none
    } cases[] = {
        {R"({"launch_scene": "stage1", "privacy_policy_url": "https://x.org/p", "ads": {"retries": 3,
            "volume": 0.5}, "debug": false, "consent": {"developers": [{"name": "A", "ids": {"web": "w"}}]}})", "", ""},
        {R"({"privacy_policy_url": ""})", "", ""},
        {R"({"ads": {"volume": 2}})", "", ""},
        {R"({"launch_scene": "stage9"})", R"(cfg: "launch_scene" names the scene "stage9", which the content does not have)", ""},
        {R"({"launch_scene": 1})", R"(cfg: "launch_scene" must be a scene name (first scene), not a number)", ""},
        {R"({"privacy_policy_url": "file:///etc/passwd"})", R"("privacy_policy_url" must be an http or https address)", ""},
        {R"({"ads": {"retries": 2.5}})", R"("ads.retries" must be a whole number (retries), not a fractional number)", ""},
        {R"({"debug": "yes"})", R"("debug" must be true or false (debug), not a string)", ""},
        {R"({"consent": {"developers": [{"name": 7}]}})", R"("consent.developers.0.name" must be a string)", ""},
        {R"({"consent": {"developers": {"first": {"name": "A"}}}})", "", R"("consent.developers.first.name" is not a known setting)"},
        {R"({"consent": {"developers": [1]}})", "", R"("consent.developers.0" is not a known setting)"},
        {R"({"lanch_scene": "stage1"})", "", R"(cfg: "lanch_scene" is not a known setting and is ignored (did you mean "launch_scene"?))"},
        {R"({"music": true})", "", R"(cfg: "music" is not a known setting and is ignored)"},
    };
    for (const Case& c : cases) {
        engine::SettingsReport report;
        engine::checkSettings(c.text, "cfg", rules, scenes, report);
        // The first character of an empty string is the terminating zero, so *c.error is false
        // just where no error is expected. Asserting the count first matters, because the searches
        // below find an empty expected text in any message.
        ASSERT_EQ(report.errors.size(), *c.error ? 1u : 0u) << c.text << (report.errors.empty() ? "" : "\n" + report.errors[0]);
        ASSERT_EQ(report.warnings.size(), *c.warning ? 1u : 0u) << c.text;
        const std::string error = report.errors.empty() ? "" : report.errors[0];
        const std::string warning = report.warnings.empty() ? "" : report.warnings[0];
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
        // A suggestion only where a known key is close.
        EXPECT_EQ(warning.find("did you mean") != std::string::npos,
                  std::string(c.warning).find("did you mean") != std::string::npos)
            << warning;
    }
}

}  // namespace
