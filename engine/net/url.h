#pragma once
#include <string>

namespace engine::net {

/// A web address split for a request: "https://host:port/path?query".
struct Url {
    std::string scheme;  ///< "http" or "https", lower case
    std::string host;    ///< without brackets for an IPv6 literal
    int port = 0;
    std::string target;  ///< path and query, at least "/"; the fragment is dropped
    bool loopback = false;
};

/// Reads ADDRESS as an address the game may fetch: https to any host, plain http only to a
/// loopback host (localhost, 127.0.0.0/8, ::1) for local testing. Only printable ASCII is
/// accepted and no user name or password. False with the reason in ERROR.
bool parseFetchableUrl(const std::string& address, Url& out, std::string& error);

/// True for "localhost", an IPv4 address in 127.0.0.0/8 or the IPv6 loopback address.
bool isLoopbackHost(const std::string& host);

}  // namespace engine::net
