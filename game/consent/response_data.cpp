/*
 * Reads the consent service's JSON answer and decides whether there is a message to show. Parse
 * fills the fields and insists only on a string message; NeedConsent then trims that message and
 * tests what is left. The trimming works on UTF-8 bytes, with spaceAtFront recognising one
 * white-space character and spaceAtBack reusing it for the other end.
 */
#include "game/consent/response_data.h"

#include <nlohmann/json.hpp>

namespace game {

namespace {

/// Length of the white-space character at the front of S (0 when there is none): ASCII white
/// space, the next line, and every Unicode space separator and line or paragraph separator.
std::size_t spaceAtFront(std::string_view s) {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // These are the UTF-8 forms of U+00A0, the no-break space, and U+0085, the next line. The size
    // test keeps a sequence cut short from being read past its end.
    if (s.size() >= 2 && c == 0xC2 && (static_cast<unsigned char>(s[1]) == 0xA0 || static_cast<unsigned char>(s[1]) == 0x85))
        return 2;
    if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80) {
        const auto d = static_cast<unsigned char>(s[2]);
        // Covers U+2000 to U+200A, U+2028, U+2029 and U+202F. The zero-width space U+200B, ending
        // in 0x8B, is not trimmed.
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
    }
    if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x81 && static_cast<unsigned char>(s[2]) == 0x9F)
        return 3;  // medium mathematical space
    if (s.size() >= 3 && c == 0xE1 && static_cast<unsigned char>(s[1]) == 0x9A && static_cast<unsigned char>(s[2]) == 0x80)
        return 3;  // ogham space mark
    if (s.size() >= 3 && c == 0xE3 && static_cast<unsigned char>(s[1]) == 0x80 && static_cast<unsigned char>(s[2]) == 0x80)
        return 3;  // ideographic space
    return 0;
}

// Tries the last one, two and three bytes as a whole character. After "a" and a no-break space,
// the lone 0xA0 fails and the pair 0xC2 0xA0 gives 2. The match must fill the whole tail: in "x a"
// the tail " a" starts with a space but yields 1, not 2.
std::size_t spaceAtBack(std::string_view s) {
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n)
        if (spaceAtFront(s.substr(s.size() - n)) == n) return n;
    return 0;
}

}  // namespace

std::string trimSpace(std::string_view s) {
    while (std::size_t n = spaceAtFront(s)) s.remove_prefix(n);
    while (std::size_t n = spaceAtBack(s)) s.remove_suffix(n);
    return std::string(s);
}

bool ResponseData::NeedConsent() const { return !trimSpace(message).empty(); }

bool ResponseData::Parse(std::string_view body, ResponseData& out, std::string& error) {
    // Clearing first means a failed read leaves no fields from an earlier answer. For the same
    // reason BODY must not be a view into OUT's own strings.
    out = ResponseData{};
    // The last argument turns parse exceptions off, so malformed input comes back as a discarded
    // value.
    const nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded()) {
        error = "the answer is not JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "the answer is not a JSON object";
        return false;
    }
    auto text = [&](const char* key) -> std::string {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto it = j.find("message");
    // An empty string passes this test: the answer is valid, and NeedConsent then says no.
    if (it == j.end() || !it->is_string()) {
        error = "the answer has no message";
        return false;
    }
    out.country_code = text("country_code");
    out.state_name = text("state_name");
    out.city_name = text("city_name");
    out.postal_code = text("postal_code");
    out.message = text("message");
    return true;
}

}  // namespace game
