/*
 * Wraps an error text as a request that is ready at once, with ok false and status 0 by default,
 * so callers treat it like other failures.
 */
#include "engine/net/http_client.h"

namespace engine::net {

namespace {

class FailedRequest : public HttpRequest {
public:
    explicit FailedRequest(std::string error) { response_.error = std::move(error); }
    bool ready() override { return true; }
    const HttpResponse& response() const override { return response_; }

private:
    HttpResponse response_;
};

}  // namespace

std::shared_ptr<HttpRequest> failedRequest(std::string error) {
    return std::make_shared<FailedRequest>(std::move(error));
}

}  // namespace engine::net
