#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"

namespace game {

/// What a deep link asks of the consent kit, with the log lines that say so.
struct DeeplinkRequest {
    bool optOut = false;
    std::vector<std::string> lines;
};

/// Reads the query of URL (after the first '?', up to any '#'): parameters split at '&', each
/// into a name and a value at its first '='. In order: "optout=1" asks for the opt-out and ends
/// the reading; "optout" with another value is noted and passed over; "optout" without '=' ends
/// the reading; other names are ignored. Any string is safe, however long or binary.
DeeplinkRequest parseDeeplink(std::string_view url);

/// TEXT fit for a log line: printable ASCII kept, other bytes as \xHH, cut at about MAX
/// characters.
std::string printable(std::string_view text, std::size_t max = 200);

/// The deep-link receiver: takes the links the application was opened with or has been handed
/// since (engine::Application::deeplinks), from its first frame on.
class KivoDeeplink : public engine::Behaviour {
public:
    void start() override;
    void update() override;

    void onDeeplink(const std::string& deeplink);
    void ParseUrl(const std::string& url);

private:
    void takeDeeplinks();
};

}  // namespace game
