// The desktop's network module (libstrokefall_http.so): the HTTP and TLS libraries behind the
// HttpConnection interface, loaded by the program at its first request.
#include <httplib.h>

#include <memory>
#include <string>

#include "engine/net/http_connection.h"

namespace engine::net {

namespace {

using Clock = std::chrono::steady_clock;

// The library's own timeouts count per connect or per read, so they only back the deadline up:
// a little longer than what is left, so that the caller's stop is what ends a stalled transfer.
void setTimeouts(httplib::ClientImpl& c, Clock::duration left) {
    const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(left).count() + 500000;
    const time_t sec = time_t(usec / 1000000), rest = time_t(usec % 1000000);
    c.set_connection_timeout(sec, rest);
    c.set_read_timeout(sec, rest);
    c.set_write_timeout(sec, rest);
}

class LibraryConnection : public HttpConnection {
public:
    explicit LibraryConnection(std::unique_ptr<httplib::ClientImpl> client) : client_(std::move(client)) {}

    HttpResponse get(const std::string& target, Clock::time_point deadline, const std::string& userAgent,
                     const std::function<bool()>& stopped) override {
        HttpResponse out;
        std::string why;  // set when we end the transfer ourselves
        auto expired = [&] { return Clock::now() >= deadline; };
        const auto response = [&](const httplib::Response& r) {
            out.status = r.status;
            if (!isSuccessStatus(r.status)) {
                why = "HTTP status " + std::to_string(r.status);
                return false;
            }
            if (r.has_header("Content-Length")) {
                const std::string length = r.get_header_value("Content-Length");
                if (length.size() > 18 || std::stoull("0" + length) > kMaxBodyBytes) {
                    why = "body larger than " + std::to_string(kMaxBodyBytes) + " bytes";
                    return false;
                }
            }
            return true;
        };
        const auto content = [&](const char* data, std::size_t n) {
            if (expired()) {
                why = "timed out";
                return false;
            }
            if (out.body.size() + n > kMaxBodyBytes) {
                why = "body larger than " + std::to_string(kMaxBodyBytes) + " bytes";
                return false;
            }
            out.body.append(data, n);
            return !stopped();
        };
        try {
            httplib::ClientImpl& c = *client_;
            setTimeouts(c, deadline - Clock::now());
            c.set_keep_alive(false);
            c.set_follow_location(false);
            c.set_url_encode(false);  // the address is checked already; keep it byte for byte
            const httplib::Headers headers{{"User-Agent", userAgent}, {"Accept", "application/json, */*"}};
            httplib::Result result = c.Get(target, headers, response, content);
            if (result && isSuccessStatus(result->status)) {
                out.ok = true;
            } else {
                out.ok = false;
                out.body.clear();
                if (!why.empty()) out.error = why;
                else if (expired()) out.error = "timed out";
                else if (result) out.error = "HTTP status " + std::to_string(result->status);
                else out.error = "transfer failed: " + httplib::to_string(result.error());
            }
        } catch (const std::exception& e) {
            out = HttpResponse{};
            out.error = std::string("transfer failed: ") + e.what();
        }
        return out;
    }

    void stop() override { client_->stop(); }

private:
    std::unique_ptr<httplib::ClientImpl> client_;
};

}  // namespace

}  // namespace engine::net

extern "C" engine::net::HttpConnection* strokefall_http_open(const char* scheme, const char* host, int port) {
    try {
        std::unique_ptr<httplib::ClientImpl> client;
        if (std::string(scheme) == "https") {
            auto ssl = std::make_unique<httplib::SSLClient>(host, port);
            ssl->enable_server_certificate_verification(true);  // against the system's store
            client = std::move(ssl);
        } else {
            client = std::make_unique<httplib::ClientImpl>(host, port);
        }
        return new engine::net::LibraryConnection(std::move(client));
    } catch (...) {
        return nullptr;
    }
}
