#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

/// One background thread that runs posted jobs one at a time, in the order they were posted:
/// work done ahead (reading content) so that a frame finds it done. The thread starts with the
/// first job. A job guards whatever it shares with the main thread itself.
///
/// Where no thread can be had (the browser build, or a system that refuses one), `post` runs
/// nothing and returns false, and the caller does the work where it is needed instead.
class TaskWorker {
public:
    TaskWorker() = default;
    TaskWorker(const TaskWorker&) = delete;
    TaskWorker& operator=(const TaskWorker&) = delete;
    /// Drops the jobs not started yet and waits for the one running.
    ~TaskWorker();

    /// Queues JOB; false (and JOB dropped) when there is no thread to run it.
    bool post(std::function<void()> job);
    /// Waits until every job posted so far has run.
    void finish();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;  // a job taken from the queue is running
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace engine
