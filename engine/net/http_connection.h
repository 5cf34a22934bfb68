#pragma once
// The desktop's transfers run in a module of their own (threaded_http_client_tls.cpp, built as
// libstrokefall_http.so), loaded at the first request: the HTTP and TLS libraries and their
// start-up work are not part of a game that never makes one (headless play, replays, a game
// whose consent service is not set). The module is built by the same compiler as the program,
// so the two share this C++ interface.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/http_client.h"

namespace engine::net {

/// One GET over one connection, on a worker thread.
class HttpConnection {
public:
    virtual ~HttpConnection() = default;
    /// Runs the GET of TARGET (a path and query) until the whole answer is in, DEADLINE passes,
    /// or STOPPED (asked as the body arrives) says to give up. Never throws; the result says how
    /// it ended.
    virtual HttpResponse get(const std::string& target, std::chrono::steady_clock::time_point deadline,
                             const std::string& userAgent, const std::function<bool()>& stopped) = 0;
    /// Shuts the connection from another thread; a transfer in progress ends soon after.
    virtual void stop() = 0;
};

/// A connection to HOST:PORT (SCHEME "https", checked against the system's certificates, or
/// "http"), or null with ERROR when the module cannot be loaded or the connection not made.
std::unique_ptr<HttpConnection> openHttpConnection(const std::string& scheme, const std::string& host, int port,
                                                   std::string& error);

}  // namespace engine::net

/// The module's one entry point, looked up by name when it is loaded.
extern "C" engine::net::HttpConnection* strokefall_http_open(const char* scheme, const char* host, int port);
