#pragma once
// The network layer as the game sees it: a GET with one overall deadline whose result arrives on
// the main thread. A routine waits for it without holding up a frame:
//
//     auto request = http.get(address, 5.0);
//     co_await engine::waitFor(*request);
//     if (request->response().ok) use(request->response().body);
//
// Every backend (the desktop's worker threads, the browser's fetch) keeps the same rules: the
// deadline covers the whole transfer from connecting to the last byte; a body larger than
// kMaxBodyBytes, a status other than 2xx (redirects are not followed) and an address that
// parseFetchableUrl refuses are errors.
#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/coroutine.h"

namespace engine::net {

/// Largest body a request accepts; a longer one fails.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;

/// How a request ended.
struct HttpResponse {
    bool ok = false;    ///< a 2xx answer arrived whole within the deadline
    int status = 0;     ///< the HTTP status, 0 when none arrived
    std::string body;   ///< the body when ok
    std::string error;  ///< why it failed, for the log (never holds the body)
};

/// One request in flight. Used on the main thread only; dropping it abandons the transfer.
class HttpRequest : public Awaited {
public:
    /// True once the result is in: the answer, a failure, or the deadline passed.
    bool ready() override = 0;
    /// The result; meaningful once ready() has returned true.
    virtual const HttpResponse& response() const = 0;
};

/// Starts requests. Used on the main thread.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    /// Starts a GET of ADDRESS that ends within TIMEOUT_SECONDS of real time. Never blocks and
    /// never throws: a request that cannot start is returned already failed.
    virtual std::shared_ptr<HttpRequest> get(const std::string& address, double timeoutSeconds) = 0;
};

/// A request that has already failed with ERROR (for addresses refused before any transfer).
std::shared_ptr<HttpRequest> failedRequest(std::string error);

/// Whether STATUS is a success.
inline bool isSuccessStatus(int status) { return status >= 200 && status < 300; }

}  // namespace engine::net
