#pragma once
#include <memory>
#include <string>

#include "engine/net/http_client.h"

namespace engine::net {

/// The desktop's client: each request runs on a worker thread of its own, over TLS with the
/// certificate checked against the system's store (or plain http to loopback). A watchdog thread
/// shuts the connection when the deadline passes, whatever stage the transfer is in, and the
/// main thread sees the deadline's failure on time even if a worker is slow to notice it.
class ThreadedHttpClient : public HttpClient {
public:
    /// USER_AGENT is sent with every request.
    explicit ThreadedHttpClient(std::string userAgent = "strokefall");
    /// Abandons the requests in flight and waits briefly for their threads to end.
    ~ThreadedHttpClient() override;

    std::shared_ptr<HttpRequest> get(const std::string& address, double timeoutSeconds) override;

    struct Transfer;
    struct Threads;

private:
    std::string userAgent_;
    std::shared_ptr<Threads> threads_;
};

}  // namespace engine::net
