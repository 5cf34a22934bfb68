// What the consent service answers and what a deep link says come from outside: read or
// refused, never a crash. The first byte picks which reader gets the rest.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/net/url.h"
#include "game/consent/kivo_deeplink.h"
#include "game/consent/response_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            game::ResponseData answer;
            std::string error;
            if (game::ResponseData::Parse(text, answer, error)) answer.NeedConsent();
            break;
        }
        case 1:
            game::parseDeeplink(text);
            game::printable(text);
            break;
        default: {
            engine::net::Url url;
            std::string error;
            engine::net::parseFetchableUrl(text, url, error);
            break;
        }
    }
    return 0;
}
