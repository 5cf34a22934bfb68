#pragma once
#include <memory>
#include <string>

#include "engine/net/http_client.h"

namespace engine::net {

/// The browser's client: each request is the page's own fetch (the browser's TLS and certificate
/// checks), cancelled when the deadline passes or the request is dropped; redirects are not
/// followed and cookies are not sent. It also serves under node, whose fetch is the same API.
class FetchHttpClient : public HttpClient {
public:
    std::shared_ptr<HttpRequest> get(const std::string& address, double timeoutSeconds) override;
};

}  // namespace engine::net
