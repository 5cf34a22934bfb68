#pragma once
// One place decides where the coroutine support lives: the desktop library has <coroutine>,
// the web toolchain's library only <experimental/coroutine>.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif

#include <exception>
#include <utility>

namespace engine {

/// Something outside the frame (a network transfer) that a routine can wait for. The scheduler
/// asks `ready()` on the main thread once a frame and resumes the routine once it says yes.
class Awaited {
public:
    virtual ~Awaited() = default;
    virtual bool ready() = 0;
};

/// A resumable routine: a coroutine that waits scaled seconds with `co_await waitSeconds(s)`,
/// or for an outside result with `co_await waitFor(x)`. It runs at once up to its first wait;
/// the scheduler resumes it after the frame's updates.
class Routine {
public:
    struct promise_type {
        float waitSeconds = 0.0f;
        Awaited* awaiting = nullptr;
        Routine get_return_object() { return Routine(handle::from_promise(*this)); }
        coro::suspend_never initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool done() const { return !h_ || h_.done(); }
    /// Seconds of scaled time the routine asked to wait at its last suspension.
    float pendingWait() const { return h_ ? h_.promise().waitSeconds : 0.0f; }
    /// True while the routine waits for an outside result that is not ready yet.
    bool blocked() const { return h_ && !h_.done() && h_.promise().awaiting && !h_.promise().awaiting->ready(); }
    void resume() {
        if (h_ && !h_.done()) h_.resume();
    }
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }

private:
    handle h_{};
};

/// Awaitable: suspends the routine for SECONDS of scaled time (0 means the next frame).
struct waitSeconds {
    // Spelled out: clang before 16 has no parenthesised aggregate initialisation.
    explicit waitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::handle h) const noexcept {
        h.promise().waitSeconds = seconds;
        h.promise().awaiting = nullptr;
    }
    void await_resume() const noexcept {}
};

/// Awaitable: suspends the routine until AWAITED is ready (at once when it already is). The
/// caller keeps AWAITED alive across the wait.
struct waitFor {
    explicit waitFor(Awaited& a) : awaited(a) {}
    Awaited& awaited;
    bool await_ready() const { return awaited.ready(); }
    void await_suspend(Routine::handle h) const noexcept {
        h.promise().waitSeconds = 0.0f;
        h.promise().awaiting = &awaited;
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
