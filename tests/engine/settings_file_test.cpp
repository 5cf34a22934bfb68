// The settings file: nested settings flattened into dotted keys, later files overriding, and
// faults refused whole with the file and the JSON path named.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scene/settings_file.h"

namespace {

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
    ASSERT_TRUE(engine::parseSettings(R"({"b": "3"})", "second", s, error));
    EXPECT_EQ(s["a"], "1");
    EXPECT_EQ(s["b"], "3");
}

TEST(SettingsFile, AFaultyFileIsRefusedWholeAndNamed) {
    struct Case {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {Case{"[1, 2]", "cfg.json: expected a JSON object"},
                          Case{"{not json", "cfg.json: expected a JSON object"},
                          Case{R"({"ok": "1", "consent": {"developers": [{"name": null}]}})",
                               "cfg.json: $.consent.developers[0].name: a setting cannot be null"}}) {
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

}  // namespace
