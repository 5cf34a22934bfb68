#pragma once
#include <string>
#include <string_view>

namespace game {

/// The consent service's answer: a JSON object whose fields are all strings. Only `message`
/// decides anything; the others are read for the log and for completeness.
struct ResponseData {
    std::string country_code;
    std::string state_name;
    std::string city_name;
    std::string postal_code;
    std::string message;

    /// True when the message, without leading and trailing white space, is not empty.
    bool NeedConsent() const;

    /// Reads BODY. False with the reason when it is not a JSON object or has no string
    /// `message`; the other fields may be absent or of another type (they read as empty).
    static bool Parse(std::string_view body, ResponseData& out, std::string& error);
};

/// TEXT without the white space (ASCII and Unicode spaces) at either end.
std::string trimSpace(std::string_view text);

}  // namespace game
