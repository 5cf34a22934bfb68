/*
 * Holds one constant table of the setting keys the game knows, each with the kind of value it
 * takes and a short purpose. Nothing is read or checked here: callers get the whole list by
 * reference and apply its rows to the keys they hold. The developer rows use the N index, so a
 * longer list of developers needs no further rows.
 */
#include "game/known_settings.h"

namespace game {

using Kind = engine::SettingKind;

// The static inside is built on the first call, and later calls return the same vector. Because
// the first match wins, an exact key has to stand above a family that would cover it too. For
// example, "consent.developers.0.name" meets the N.name row and is Text, while
// "consent.developers.0.endpoint" is a WebAddress.
const std::vector<engine::SettingRule>& knownSettings() {
    // One row per setting, or per family: "N" matches a list index, a last "*" any rest
    // ("consent.developers.N.*"). The first row that matches a key decides its kind.
    static const std::vector<engine::SettingRule> rules = {
        {"launch_scene", Kind::SceneName, "the scene the start-up leads to"},
        {"privacy_policy_url", Kind::WebAddress, "the publisher's privacy-policy page, opened from the settings panel"},
        {"terms_of_use_url", Kind::WebAddress, "the publisher's terms of use"},
        {"debug", Kind::Boolean, "debug aids for developers"},
        // The outside services' keys (never logged) and their stand-ins' timings and rates.
        {"ads.sdk_key", Kind::Text, "the ad service's SDK key"},
        {"ads.init_seconds", Kind::Number, "seconds the ad service takes to start"},
        {"ads.load_seconds", Kind::Number, "seconds an ad takes to load"},
        {"ads.fill_rate", Kind::Number, "share of ad loads that fill, 0 to 1"},
        {"ads.display_failure_rate", Kind::Number, "share of ad displays that fail, 0 to 1"},
        {"ads.interstitial_close_seconds", Kind::Number, "seconds until an interstitial can be closed"},
        {"ads.rewarded_seconds", Kind::Number, "seconds a rewarded ad plays before its reward"},
        {"ads.seed", Kind::Integer, "seed of the ad stand-in's chance"},
        {"game_analytics.game_key", Kind::Text, "the analytics service's game key"},
        {"game_analytics.secret_key", Kind::Text, "the analytics service's secret key"},
        {"social.app_id", Kind::Text, "the social service's application id"},
        {"social.init_seconds", Kind::Number, "seconds the social service takes to start"},
        {"attribution.api_key", Kind::Text, "the attribution service's API key"},
        {"consent.in_editor", Kind::Boolean, "settle the consent question without asking, as a test bench does"},
        {"consent.developers.N.name", Kind::Text, "a developer's name in the consent dialog's texts"},
        {"consent.developers.N.endpoint", Kind::WebAddress, "a developer's consent service (empty: no service)"},
        {"consent.developers.N.privacy_policy_url", Kind::WebAddress, "a developer's privacy policy"},
        {"consent.developers.N.terms_of_use_url", Kind::WebAddress, "a developer's terms of use"},
    };
    // The reference stays good until the program's statics are destroyed, so callers need no copy.
    return rules;
}

}  // namespace game
