/*
 * Turns JSON settings text into a flat map of dotted keys and, separately, checks such text
 * against a list of rules. Both jobs parse the text themselves and walk it with the same
 * `flatten`, so a key is spelled alike in the map and in the report. Parsing stops at the first
 * null and leaves the caller's map untouched, while checking carries on past a bad value so that
 * one pass reports them all. No state is kept between calls.
 */
#include "engine/scene/settings_file.h"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/web_address.h"
#include "engine/scene/content_library.h"
#include "engine/scene/json_limits.h"

namespace engine {

namespace {

using json = nlohmann::json;

/// Calls LEAF(key, path, value) for every value that is neither an object nor an array, with
/// nested keys joined by dots; stops at the first LEAF that returns false.
template <class Leaf>
bool flatten(const json& value, const std::string& key, const std::string& path, Leaf& leaf) {
    if (value.is_object()) {
        for (auto& [k, v] : value.items())
            if (!flatten(v, key.empty() ? k : key + "." + k, path + "." + k, leaf)) return false;
        // An empty object or array reaches no leaf, so it leaves no key behind.
        return true;
    }
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (!flatten(value[i], key + "." + std::to_string(i), path + "[" + std::to_string(i) + "]", leaf))
                return false;
        return true;
    }
    return leaf(key, path, value);
}

/// The dot-separated segment of S that starts at BEGIN, into OUT, moving BEGIN past it and its
/// dot; false when S has no segment left. "" is one empty segment, "a." two.
bool nextSegment(std::string_view s, std::size_t& begin, std::string_view& out) {
    if (begin > s.size()) return false;
    const std::size_t dot = s.find('.', begin);
    const std::size_t end = dot == std::string_view::npos ? s.size() : dot;
    out = s.substr(begin, end - begin);
    // After the last segment this lands on size + 1, which the first test takes as the end: for
    // "a." BEGIN goes 0, 2, 3.
    begin = end + 1;
    return true;
}

// Without allocating: every key of a settings file is matched against every rule at start-up.
bool matches(std::string_view pattern, std::string_view key) {
    std::size_t pb = 0, kb = 0;
    std::string_view p, k;
    while (nextSegment(pattern, pb, p)) {
        // `pb` passes the end only once the last segment is taken, so a "*" further forward is
        // compared as plain text. One more key segment is enough: "a.*" matches "a.b" and "a.b.c"
        // but not "a".
        if (p == "*" && pb > pattern.size()) return nextSegment(key, kb, k);
        if (!nextSegment(key, kb, k)) return false;
        if (p == "N") {
            // `all_of` is true for an empty segment, so that case needs its own test.
            if (k.empty() || !std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return false;
        } else if (p != k) {
            return false;
        }
    }
    // The key must be used up too, or "a" would match "a.b".
    return !nextSegment(key, kb, k);
}

// Levenshtein distance, case-sensitive, in one row instead of a full table. Before pass i, row[j]
// is the distance from the first i - 1 characters of A to the first j of B; `diagonal` saves the
// old row[j - 1], which the pass has already overwritten. "widht" to "width" gives 2, as a swap
// counts as two changes.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

const char* kindText(SettingKind kind) {
    switch (kind) {
        case SettingKind::Integer: return "a whole number";
        case SettingKind::Number: return "a number";
        case SettingKind::Boolean: return "true or false";
        case SettingKind::SceneName: return "a scene name";
        case SettingKind::WebAddress: return "an http or https address";
        default: return "a string";
    }
}

// Called for leaves only, so what is left at the end is null. Fractions are tested before
// `is_number`, which is true for them as well.
const char* jsonKind(const json& v) {
    if (v.is_string()) return "a string";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number_float()) return "a fractional number";
    if (v.is_number()) return "a number";
    return "null";
}

// Tests the JSON type alone; scene names and addresses have their content checked later. 2.0 is
// stored as a float, so it does not fit Integer.
bool kindFits(SettingKind kind, const json& v) {
    switch (kind) {
        case SettingKind::Integer: return v.is_number_integer();
        case SettingKind::Number: return v.is_number();
        case SettingKind::Boolean: return v.is_boolean();
        default: return v.is_string();
    }
}

}  // namespace

bool parseSettings(const std::string& text, const std::string& name, std::map<std::string, std::string>& out,
                   std::string& error) {
    auto doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = name + ": expected a JSON object of settings";
        return false;
    }
    // Must come before `flatten`, which recurses once per level.
    if (std::string why; !checkJsonNesting(doc, why)) {
        error = name + ": " + why;
        return false;
    }
    // Flattened into a copy first, so a faulty file changes nothing.
    std::map<std::string, std::string> read;
    std::string fault;
    auto leaf = [&](const std::string& key, const std::string& path, const json& value) {
        if (value.is_null()) {
            fault = path + ": a setting cannot be null";
            return false;
        }
        // The JSON type is lost here: 5 and "5" both become "5". If two paths give one key, as in
        // {"a": {"b": 1}, "a.b": 2}, the one visited last wins.
        read[key] = value.is_string() ? value.get<std::string>() : value.dump();
        return true;
    };
    if (!flatten(doc, "", "$", leaf)) {
        error = name + ": " + fault;
        return false;
    }
    // Lists merge by index too: a one-item list laid over a three-item one replaces item 0 and
    // leaves items 1 and 2.
    for (auto& [k, v] : read) out[k] = v;
    return true;
}

bool readSettingsFile(const std::string& path, std::map<std::string, std::string>& out, std::string& error) {
    std::string text;
    if (!ContentLibrary::readFile(path, text)) {
        error = path + ": cannot be read";
        return false;
    }
    return parseSettings(text, path, out, error);
}

const SettingRule* findSettingRule(const std::vector<SettingRule>& rules, const std::string& key) {
    // Order matters: a specific pattern must stand before a wildcard that also covers it.
    for (const SettingRule& r : rules)
        if (matches(r.pattern, key)) return &r;
    return nullptr;
}

void checkSettings(const std::string& text, const std::string& name, const std::vector<SettingRule>& rules,
                   const std::function<bool(const std::string&)>& sceneExists, SettingsReport& report) {
    auto doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return;
    if (std::string why; !checkJsonNesting(doc, why)) {
        report.errors.push_back(name + ": " + why);
        return;
    }
    auto leaf = [&](const std::string& key, const std::string&, const json& value) {
        const std::string where = name + ": \"" + key + "\"";
        const SettingRule* rule = findSettingRule(rules, key);
        if (!rule) {
            // A misspelling is one or two letters off a known key.
            const SettingRule* nearest = nullptr;
            // Only distances 0 to 2 can beat this, and a tie keeps the earlier rule. The pattern
            // is compared as written, so an index costs one change against "N": "list.0.nam" is 2
            // from "list.N.name".
            std::size_t best = 3;
            for (const SettingRule& r : rules)
                if (const std::size_t d = editDistance(r.pattern, key); d < best) {
                    best = d;
                    nearest = &r;
                }
            report.warnings.push_back(where + " is not a known setting and is ignored" +
                                      (nearest ? " (did you mean \"" + nearest->pattern + "\"?)" : std::string()));
            return true;
        }
        if (!kindFits(rule->kind, value)) {
            report.errors.push_back(where + " must be " + kindText(rule->kind) + " (" + rule->about + "), not " +
                                    jsonKind(value));
            return true;
        }
        // The kind check above guarantees a string, so `get` cannot throw here.
        if (rule->kind == SettingKind::SceneName && sceneExists && !sceneExists(value.get<std::string>()))
            report.errors.push_back(where + " names the scene \"" + value.get<std::string>() +
                                    "\", which the content does not have (" + rule->about + ")");
        // An empty address is one not given yet: nothing is opened.
        if (rule->kind == SettingKind::WebAddress && !value.get<std::string>().empty() &&
            !isWebAddress(value.get<std::string>()))
            report.errors.push_back(where + " must be " + kindText(rule->kind) + " (" + rule->about + "), not \"" +
                                    value.get<std::string>() + "\"");
        return true;
    };
    // The result can be dropped because this leaf returns true on every path.
    flatten(doc, "", "$", leaf);
}

}  // namespace engine
