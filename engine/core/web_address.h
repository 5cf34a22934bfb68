#pragma once
#include <string_view>

namespace engine {

/// True for an http or https address with something after the scheme and no spaces or control
/// characters: the only kind of address the game hands to the platform to open.
inline bool isWebAddress(std::string_view url) {
    auto scheme = [&](std::string_view s) {
        if (url.size() <= s.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != s[i]) return false;
        }
        return true;
    };
    if (!scheme("http://") && !scheme("https://")) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace engine
