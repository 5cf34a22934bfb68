/*
 * Runs queued jobs one after another on a single thread, which the first successful post starts.
 * The mutex guards the queue and both flags, and one condition variable signals new work, a
 * finished job and shutdown alike.
 */
#include "engine/core/task_worker.h"

#include <system_error>

namespace engine {

TaskWorker::~TaskWorker() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    // A job already taken from the queue survives the clear above, and the join waits for it.
    if (thread_.joinable()) thread_.join();
}

bool TaskWorker::post(std::function<void()> job) {
#ifdef __EMSCRIPTEN__
    (void)job;  // one thread: the work is done where it is needed
    return false;
#else
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        jobs_.push_back(std::move(job));
    }
    // All: a caller of finish() waits on the same signal.
    changed_.notify_all();
    return true;
#endif
}

void TaskWorker::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Set under the same lock as the pop, or finish() could see an empty queue while this
            // job has yet to run.
            busy_ = true;
        }
        // Runs unlocked, so post() can queue more meanwhile.
        job();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

void TaskWorker::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

}  // namespace engine
