/*
 * Splits an address into the parts a request needs and refuses those the game may not fetch.
 * Parsing runs left to right: characters, scheme, host and port, then target, stopping at the
 * first fault with a message. The loopback test comes last because it needs the finished host, and
 * it decides whether plain http is allowed. OUT may be partly or wholly filled on a refusal, so
 * callers must go by the return value.
 */
#include "engine/net/url.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace engine::net {

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

bool isLoopbackHost(const std::string& host) {
    if (lower(host) == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    return false;
}

bool parseFetchableUrl(const std::string& address, Url& out, std::string& error) {
    out = Url{};
    if (address.empty()) {
        error = "empty address";
        return false;
    }
    // Unsigned, so that bytes from 0x80 up compare as large values instead of negative ones.
    for (unsigned char c : address)
        if (c <= 0x20 || c >= 0x7F) {
            error = "address holds a space, a control character or non-ASCII text";
            return false;
        }
    const std::size_t colon = address.find("://");
    if (colon == std::string::npos) {
        error = "address without a scheme";
        return false;
    }
    out.scheme = lower(address.substr(0, colon));
    if (out.scheme != "http" && out.scheme != "https") {
        error = "scheme \"" + out.scheme + "\" is neither http nor https";
        return false;
    }
    const std::size_t hostStart = colon + 3;
    // The host part ends at the first of these, so a query may follow it without a slash, and an
    // '@' later in the path is not taken for a user name.
    std::size_t end = address.find_first_of("/?#", hostStart);
    if (end == std::string::npos) end = address.size();
    const std::string authority = address.substr(hostStart, end - hostStart);
    if (authority.find('@') != std::string::npos) {
        error = "address with a user name";
        return false;
    }
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) {
            error = "unclosed IPv6 address";
            return false;
        }
        out.host = authority.substr(1, close - 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                error = "text after the IPv6 address";
                return false;
            }
            portText = rest.substr(1);
        }
    } else {
        // Without a colon p is npos, and substr then takes the whole text as the host.
        const std::size_t p = authority.rfind(':');
        out.host = authority.substr(0, p);
        if (p != std::string::npos) portText = authority.substr(p + 1);
    }
    if (out.host.empty()) {
        error = "address without a host";
        return false;
    }
    out.port = out.scheme == "https" ? 443 : 80;
    if (!portText.empty()) {
        // The length and digit tests must come before stoi, which would throw on text without
        // digits or on a number too large for int. An empty port, as in "host:", keeps the
        // scheme's default.
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(portText) < 1 || std::stoi(portText) > 65535) {
            error = "bad port \"" + portText + "\"";
            return false;
        }
        out.port = std::stoi(portText);
    }
    std::string target = address.substr(end);
    if (const std::size_t hash = target.find('#'); hash != std::string::npos) target.resize(hash);
    if (target.empty() || target[0] != '/') target.insert(target.begin(), '/');
    out.target = target;
    out.loopback = isLoopbackHost(out.host);
    if (out.scheme == "http" && !out.loopback) {
        error = "plain http is only for this machine (loopback); use https";
        return false;
    }
    return true;
}

}  // namespace engine::net
