#include "engine/net/threaded_http_client.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/net/url.h"

namespace engine::net {

using Clock = std::chrono::steady_clock;

/// What a worker, its watchdog and the main thread share about one transfer.
struct ThreadedHttpClient::Transfer {
    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point deadline;
    Url url;
    std::unique_ptr<httplib::ClientImpl> client;
    bool finished = false;   // the worker has left the transfer
    bool abandoned = false;  // nobody waits for the result any more
    HttpResponse result;
};

/// Counts the live threads, so that the client's end can wait for them.
struct ThreadedHttpClient::Threads {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    std::vector<std::weak_ptr<Transfer>> transfers;

    void enter() {
        std::lock_guard<std::mutex> lock(mutex);
        ++running;
    }
    void leave() {
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        changed.notify_all();
    }
    /// Runs FN on a detached thread that is counted while it lives; throws when none starts.
    template <class Fn>
    static void spawn(const std::shared_ptr<Threads>& self, Fn fn) {
        self->enter();
        try {
            std::thread([self, fn = std::move(fn)]() mutable {
                {
                    // What the work holds (the transfer, its connection) goes before the thread
                    // counts as ended, so the client's end waits for it.
                    Fn work = std::move(fn);
                    work();
                }
                self->leave();
            }).detach();
        } catch (...) {
            self->leave();
            throw;
        }
    }
};

namespace {

void abandon(ThreadedHttpClient::Transfer& t) {
    std::lock_guard<std::mutex> lock(t.mutex);
    t.abandoned = true;
    t.changed.notify_all();
}

/// The main thread's handle: it takes the worker's result, or declares the deadline passed.
class ThreadedRequest : public HttpRequest {
public:
    explicit ThreadedRequest(std::shared_ptr<ThreadedHttpClient::Transfer> t) : transfer_(std::move(t)) {}
    ~ThreadedRequest() override {
        if (!done_) abandon(*transfer_);
    }
    bool ready() override {
        if (done_) return true;
        std::unique_lock<std::mutex> lock(transfer_->mutex);
        if (transfer_->finished) {
            response_ = std::move(transfer_->result);
        } else if (Clock::now() >= transfer_->deadline) {
            response_.error = "timed out";
            transfer_->abandoned = true;
            transfer_->changed.notify_all();
        } else {
            return false;
        }
        done_ = true;
        return true;
    }
    const HttpResponse& response() const override { return response_; }

private:
    std::shared_ptr<ThreadedHttpClient::Transfer> transfer_;
    HttpResponse response_;
    bool done_ = false;
};

// The library's own timeouts count per connect or per read, so they only back the deadline up:
// a little longer than what is left, so that the watchdog's stop is what ends a stalled transfer.
void setTimeouts(httplib::ClientImpl& c, Clock::duration left) {
    const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(left).count() + 500000;
    const time_t sec = time_t(usec / 1000000), rest = time_t(usec % 1000000);
    c.set_connection_timeout(sec, rest);
    c.set_read_timeout(sec, rest);
    c.set_write_timeout(sec, rest);
}

void runTransfer(ThreadedHttpClient::Transfer& t, const std::string& userAgent) {
    HttpResponse out;
    std::string why;  // set when we end the transfer ourselves
    auto expired = [&] { return Clock::now() >= t.deadline; };
    auto stopped = [&] {
        std::lock_guard<std::mutex> lock(t.mutex);
        return t.abandoned;
    };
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
    httplib::ClientImpl& c = *t.client;
    setTimeouts(c, t.deadline - Clock::now());
    c.set_keep_alive(false);
    c.set_follow_location(false);
    c.set_url_encode(false);  // the address is checked already; keep it byte for byte
    const httplib::Headers headers{{"User-Agent", userAgent}, {"Accept", "application/json, */*"}};
    httplib::Result result = c.Get(t.url.target, headers, response, content);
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
    std::lock_guard<std::mutex> lock(t.mutex);
    t.result = std::move(out);
    t.finished = true;
    t.changed.notify_all();
}

/// Waits for the deadline (or for the request to be abandoned), then shuts the connection until
/// the worker has let go: a stop during connecting or the TLS handshake lands once that is over.
void watch(ThreadedHttpClient::Transfer& t) {
    std::unique_lock<std::mutex> lock(t.mutex);
    t.changed.wait_until(lock, t.deadline, [&] { return t.finished || t.abandoned; });
    while (!t.finished) {
        lock.unlock();
        t.client->stop();
        lock.lock();
        t.changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return t.finished; });
    }
}

}  // namespace

ThreadedHttpClient::ThreadedHttpClient(std::string userAgent)
    : userAgent_(std::move(userAgent)), threads_(std::make_shared<Threads>()) {
    // A TLS write to a peer that has gone raises SIGPIPE, which would end the whole game.
    static std::once_flag ignorePipe;
    std::call_once(ignorePipe, [] { std::signal(SIGPIPE, SIG_IGN); });
}

ThreadedHttpClient::~ThreadedHttpClient() {
    std::vector<std::shared_ptr<Transfer>> live;
    {
        std::lock_guard<std::mutex> lock(threads_->mutex);
        for (auto& w : threads_->transfers)
            if (auto t = w.lock()) live.push_back(std::move(t));
    }
    for (auto& t : live) abandon(*t);
    live.clear();
    // A thread stuck where no shutdown reaches it keeps its own share of the state and ends later.
    std::unique_lock<std::mutex> lock(threads_->mutex);
    threads_->changed.wait_for(lock, std::chrono::seconds(2), [&] { return threads_->running == 0; });
}

std::shared_ptr<HttpRequest> ThreadedHttpClient::get(const std::string& address, double timeoutSeconds) {
    auto t = std::make_shared<Transfer>();
    std::string error;
    if (!parseFetchableUrl(address, t->url, error)) return failedRequest(error);
    t->deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    try {
        if (t->url.scheme == "https") {
            auto ssl = std::make_unique<httplib::SSLClient>(t->url.host, t->url.port);
            ssl->enable_server_certificate_verification(true);  // against the system's store
            t->client = std::move(ssl);
        } else {
            t->client = std::make_unique<httplib::ClientImpl>(t->url.host, t->url.port);
        }
        std::shared_ptr<Threads> threads = threads_;
        {
            std::lock_guard<std::mutex> lock(threads->mutex);
            std::erase_if(threads->transfers, [](const std::weak_ptr<Transfer>& w) { return w.expired(); });
            threads->transfers.push_back(t);
        }
        Threads::spawn(threads, [t, ua = userAgent_] { runTransfer(*t, ua); });
        Threads::spawn(threads, [t] { watch(*t); });
    } catch (const std::exception& e) {
        // Only the worker may have started; it ends by itself at the deadline.
        return failedRequest(std::string("could not start the request: ") + e.what());
    }
    return std::make_shared<ThreadedRequest>(t);
}

}  // namespace engine::net
