#include "game/flow/web_address.h"

#include <cctype>

#include "engine/core/world.h"

namespace game {

bool isWebAddress(const std::string& url) {
    auto startsWith = [&](const char* p) {
        std::size_t n = std::char_traits<char>::length(p);
        if (url.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

OpenResult openWebAddress(engine::World& world, const std::string& url) {
    if (!isWebAddress(url)) return OpenResult::Refused;
    const auto& open = world.application().openUrl;
    return open && open(url) ? OpenResult::Opened : OpenResult::Failed;
}

}  // namespace game
