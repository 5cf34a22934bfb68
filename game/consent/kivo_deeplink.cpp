/*
 * Turns the query of a deep link into a stored opt-out. Links wait in the application's list,
 * which start and update drain. Each link is first parsed into log lines and a flag without
 * touching the world; the lines are then logged, and a set flag is passed to KivoOptOut. No link
 * can opt the player back in.
 */
#include "game/consent/kivo_deeplink.h"

#include "engine/core/world.h"
#include "game/consent/kivo_opt_out.h"

namespace game {

std::string printable(std::string_view text, std::size_t max) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    // The length is tested before each byte and an escape adds four characters, so with a limit of
    // 40 the text can reach 43 before the size note.
    for (; i < text.size() && out.size() < max; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped as well, so a literal \x0A in the text can't be mistaken for an
        // escaped newline.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

DeeplinkRequest parseDeeplink(std::string_view url) {
    DeeplinkRequest r;
    r.lines.push_back("### KivoDeeplink ParseUrl : " + printable(url));
    const std::size_t q = url.find('?');
    if (q == std::string_view::npos) return r;
    std::string_view query = url.substr(q + 1);
    query = query.substr(0, query.find('#'));
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view param = query.substr(0, amp);
        const std::size_t eq = param.find('=');
        const std::string_view name = param.substr(0, eq);
        if (name == "optout") {
            if (eq == std::string_view::npos) {
                r.lines.push_back("### KivoDeeplink optout without a value : stop");
                return r;
            }
            const std::string_view value = param.substr(eq + 1);
            if (value == "1") {
                r.lines.push_back("### KivoDeeplink optout=1 : opting out");
                r.optOut = true;
                return r;
            }
            r.lines.push_back("### KivoDeeplink optout=" + printable(value, 40) + " : not processed");
        }
        if (amp == std::string_view::npos) return r;
        // With "a=1&optout=1" the first round ignores "a" and drops four characters, leaving
        // "optout=1" for the second.
        query.remove_prefix(amp + 1);
    }
}

void KivoDeeplink::start() { takeDeeplinks(); }

void KivoDeeplink::update() {
    if (!world().application().deeplinks.empty()) takeDeeplinks();
}

void KivoDeeplink::takeDeeplinks() {
    std::vector<std::string> links;
    // The swap empties the shared list before any link is handled, so a link added meanwhile waits
    // for a later update and can't disturb the loop.
    links.swap(world().application().deeplinks);
    for (const std::string& link : links) onDeeplink(link);
}

void KivoDeeplink::onDeeplink(const std::string& deeplink) { ParseUrl(deeplink); }

void KivoDeeplink::ParseUrl(const std::string& url) {
    const DeeplinkRequest r = parseDeeplink(url);
    for (const std::string& line : r.lines) log(line);
    if (r.optOut) KivoOptOut::SetNeedOptOut(world(), true);
}

}  // namespace game
