#pragma once
// Servers inside the test process on 127.0.0.1, for the network client and the consent gate:
// an HTTP server with routes that answer well or badly, and a raw socket server that speaks
// whatever its script writes (garbage, a reset, headers one byte at a time).
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

/// An HTTP server with these routes besides those a test adds with `reply`:
/// "/hang" sends the headers and then nothing; "/drip" sends one body byte every 100 ms without
/// end; "/endless" streams a body without end as fast as it can; "/big" answers 200 with a
/// body of BIG_BYTES bytes.
class LocalHttpServer {
public:
    explicit LocalHttpServer(std::size_t bigBytes = 100 * 1024) {
        server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink&) {
                while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return false;
            });
        });
        server_.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 10 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return !stopping_ && sink.write(" ", 1);
            });
        });
        server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
                static const std::string chunk(4096, ' ');
                return !stopping_ && sink.write(chunk.data(), chunk.size());
            });
        });
        server_.Get("/big", [bigBytes](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(bigBytes, 'x'), "application/json");
        });
    }
    ~LocalHttpServer() {
        stopping_ = true;
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }
    /// Answers PATH with STATUS and BODY after DELAY_MS; records the request targets it saw.
    /// Routes are added before the server starts (at the first `url`).
    void reply(const std::string& path, int status, std::string body, int delayMs = 0) {
        server_.Get(path, [this, status, body, delayMs](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(seenMutex_);
                seen_.push_back(req.path + (req.params.empty() ? "" : "?") + query(req));
            }
            if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    /// Targets (path and query) that routes added by `reply` have been asked for.
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> lock(seenMutex_);
        return seen_;
    }
    /// The address of PATH; the first call starts the server.
    std::string url(const std::string& path) {
        start();
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    void start() {
        if (thread_.joinable()) return;
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    static std::string query(const httplib::Request& req) {
        std::string q;
        for (auto& [k, v] : req.params) q += (q.empty() ? "" : "&") + k + "=" + v;
        return q;
    }
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::mutex seenMutex_;
    std::vector<std::string> seen_;
};

/// A TCP server on 127.0.0.1 that runs SCRIPT on every accepted connection (on a thread of its
/// own) and then closes it. `stopping()` tells a long script to end.
class RawServer {
public:
    using Script = std::function<void(int fd, const RawServer& server)>;

    explicit RawServer(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listener_, 8);
        acceptor_ = std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0 || stopping_) {
                    if (fd >= 0) ::close(fd);
                    return;
                }
                connections_.emplace_back([this, fd] {
                    script_(fd, *this);
                    ::close(fd);
                });
            }
        });
    }
    ~RawServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        ::close(listener_);
        for (auto& t : connections_) t.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    bool stopping() const { return stopping_; }

    /// Writes TEXT whole (ignoring a peer that has gone).
    static void send(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
    /// Sleeps MS milliseconds in short steps; false when the server is stopping.
    bool pause(int ms) const {
        for (int i = 0; i < ms / 5 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !stopping_;
    }

private:
    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

/// Scripts for a RawServer.
namespace raw_scripts {

/// Reads the request, then writes text that is not HTTP.
inline void garbage(int fd, const RawServer&) {
    char buf[2048];
    (void)::recv(fd, buf, sizeof buf, 0);
    RawServer::send(fd, "\x01\x02 this is not an answer \xff\xfe\r\n\r\n{\"message\": \"x\"}");
}

/// Reads the request, then resets the connection.
inline void reset(int fd, const RawServer&) {
    char buf[2048];
    (void)::recv(fd, buf, sizeof buf, 0);
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

/// Accepts and never answers.
inline void silence(int, const RawServer& s) {
    while (s.pause(50)) {
    }
}

/// Writes a status line and then headers one byte every 50 ms, never ending them.
inline void headerDrip(int fd, const RawServer& s) {
    char buf[2048];
    (void)::recv(fd, buf, sizeof buf, 0);
    RawServer::send(fd, "HTTP/1.1 200 OK\r\n");
    const std::string header = "X-Padding: ";
    for (std::size_t i = 0; s.pause(50); ++i) RawServer::send(fd, std::string(1, i < header.size() ? header[i] : 'a'));
}

}  // namespace raw_scripts

}  // namespace testing_support
