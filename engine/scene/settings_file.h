#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

/// Reads a JSON object of settings from PATH and merges it into OUT, a later file overriding an
/// earlier one key by key. Nested objects and arrays are flattened into dotted keys
/// ({"consent": {"developers": [{"name": "A"}]}} gives "consent.developers.0.name" = "A");
/// numbers and booleans are kept as their JSON text. Returns false with ERROR naming the file
/// and the JSON path of the fault when the file is unreadable, not an object, or holds a null.
bool readSettingsFile(const std::string& path, std::map<std::string, std::string>& out, std::string& error);

/// The same, for settings text already in memory; NAME stands for the file in errors.
bool parseSettings(const std::string& text, const std::string& name, std::map<std::string, std::string>& out,
                   std::string& error);

/// The kind of value a known setting holds.
enum class SettingKind {
    Text,        ///< any JSON string
    Integer,     ///< a whole JSON number
    Number,      ///< any JSON number
    Boolean,     ///< true or false
    SceneName,   ///< a string naming a scene of the content
    WebAddress,  ///< an http or https address, or empty for none
};

/// One known setting, or a family of them. PATTERN is a flattened key in which a segment "N"
/// stands for any list index and a last segment "*" for one or more segments of any name
/// ("consent.developers.N.*").
struct SettingRule {
    std::string pattern;
    SettingKind kind = SettingKind::Text;
    std::string about;  ///< what it is for, in a few words
};

/// What a settings file holds that the known settings do not allow.
struct SettingsReport {
    /// Values the game cannot run with (wrong kind, a scene that is not there, a bad address).
    std::vector<std::string> errors;
    /// Keys no rule knows: a misspelling, or a setting nothing reads. They are ignored.
    std::vector<std::string> warnings;
};

/// The first rule whose pattern matches the flattened KEY, or null.
const SettingRule* findSettingRule(const std::vector<SettingRule>& rules, const std::string& key);

/// Checks settings text against RULES and adds what it finds to REPORT, each line naming the file
/// NAME and the key (an unknown key with the nearest known one when that is close). SCENE_EXISTS
/// answers for SceneName values; without it they are only checked to be strings. Text that is
/// not a settings object at all is left to `parseSettings` to refuse.
void checkSettings(const std::string& text, const std::string& name, const std::vector<SettingRule>& rules,
                   const std::function<bool(const std::string&)>& sceneExists, SettingsReport& report);

}  // namespace engine
