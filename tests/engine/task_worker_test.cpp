/*
 * Checks that a worker runs its jobs in posting order on another thread, that finish() waits for
 * them and leaves the worker usable, and that destroying it waits for a running job. Results are
 * plain variables read after finish(), so that wait must also make the job's writes visible.
 */
#include "engine/core/task_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(TaskWorker, RunsJobsInTheirOrderOffTheCallersThreadAndFinishWaitsForThem) {
    engine::TaskWorker w;
    std::vector<int> order;  // written by the worker only, read after finish()
    std::thread::id ranOn;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(w.post([&, i] {
            ranOn = std::this_thread::get_id();
            order.push_back(i);
        }));
    w.finish();
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    // Finishing again with nothing posted returns at once, and the worker takes more.
    w.finish();
    ASSERT_TRUE(w.post([&] { order.push_back(20); }));
    w.finish();
    EXPECT_EQ(order.size(), 21u);
}

TEST(TaskWorker, FinishingWithNothingEverPostedReturns) {
    engine::TaskWorker w;
    w.finish();
}

TEST(TaskWorker, GoingAwayWaitsForTheRunningJob) {
    auto w = std::make_unique<engine::TaskWorker>();
    std::promise<void> started;
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    ASSERT_TRUE(w->post([&] {
        started.set_value();
        while (!release) std::this_thread::yield();
        done = true;
    }));
    // Makes sure the job is already running, so that destroying the worker meets a busy one.
    started.get_future().wait();
    // A second thread has to release the job, because reset() blocks this one until the job ends.
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    w.reset();  // returns only once the job has ended
    EXPECT_TRUE(done);
    letGo.join();
}

}  // namespace
