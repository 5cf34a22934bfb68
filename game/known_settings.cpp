#include "game/known_settings.h"

namespace game {

using Kind = engine::SettingKind;

const std::vector<engine::SettingRule>& knownSettings() {
    // One row per setting, or per family: "N" matches a list index, a last "*" any rest
    // ("consent.developers.N.*"). The first row that matches a key decides its kind.
    static const std::vector<engine::SettingRule> rules = {
        {"launch_scene", Kind::SceneName, "the scene the start-up leads to"},
        {"privacy_policy_url", Kind::WebAddress, "the publisher's privacy-policy page, opened from the settings panel"},
        {"terms_of_use_url", Kind::WebAddress, "the publisher's terms of use"},
    };
    return rules;
}

}  // namespace game
