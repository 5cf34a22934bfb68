#include "engine/net/threaded_http_client.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/net/http_connection.h"
#include "engine/net/url.h"

namespace engine::net {

using Clock = std::chrono::steady_clock;

/// What a worker, its watchdog and the main thread share about one transfer.
struct ThreadedHttpClient::Transfer {
    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point deadline;
    Url url;
    std::unique_ptr<HttpConnection> connection;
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

void runTransfer(ThreadedHttpClient::Transfer& t, const std::string& userAgent) {
    auto stopped = [&] {
        std::lock_guard<std::mutex> lock(t.mutex);
        return t.abandoned;
    };
    HttpResponse out = t.connection->get(t.url.target, t.deadline, userAgent, stopped);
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
        t.connection->stop();
        lock.lock();
        t.changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return t.finished; });
    }
}

}  // namespace

namespace {

using OpenFunction = HttpConnection* (*)(const char*, const char*, int);

/// The network module, loaded once: from beside the program, or where the build put it.
struct Module {
    OpenFunction open = nullptr;
    std::string error;
    Module() {
        std::vector<std::string> places;
        std::string self(4096, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
        if (n > 0) {
            self.resize(std::size_t(n));
            places.push_back(self.substr(0, self.rfind('/') + 1) + "libstrokefall_http.so");
        }
#ifdef STROKEFALL_HTTP_MODULE
        places.push_back(STROKEFALL_HTTP_MODULE);
#endif
        for (const std::string& path : places) {
            if (::access(path.c_str(), R_OK) != 0) continue;
            if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                open = reinterpret_cast<OpenFunction>(dlsym(handle, "strokefall_http_open"));
                if (open) return;
            }
            const char* why = dlerror();
            error = "the network module " + path + " cannot be loaded: " + (why ? why : "no entry point");
            return;
        }
        error = "the network module (libstrokefall_http.so) is missing";
    }
};

}  // namespace

std::unique_ptr<HttpConnection> openHttpConnection(const std::string& scheme, const std::string& host, int port,
                                                   std::string& error) {
    static Module module;
    if (!module.open) {
        error = module.error;
        return nullptr;
    }
    std::unique_ptr<HttpConnection> c(module.open(scheme.c_str(), host.c_str(), port));
    if (!c) error = "no connection to " + host;
    return c;
}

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
    t->connection = openHttpConnection(t->url.scheme, t->url.host, t->url.port, error);
    if (!t->connection) return failedRequest("could not start the request: " + error);
    try {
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
