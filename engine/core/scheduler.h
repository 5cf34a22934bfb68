#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/ref.h"

namespace engine {

/// Delayed calls and resumable routines, run on the main thread in scaled time. Each entry
/// belongs to an owner; once the owner is destroyed its entries never run.
class Scheduler {
public:
    /// Calls FN after DELAY scaled seconds; NAME identifies the call for cancellation.
    void invoke(const std::shared_ptr<LifeToken>& owner, std::string name, float delay,
                std::function<void()> fn);
    /// Drops the owner's pending calls of that name.
    void cancel(const LifeToken* owner, const std::string& name);
    /// Drops every pending call and routine of the owner.
    void cancelAll(const LifeToken* owner);
    bool isPending(const LifeToken* owner, const std::string& name) const;
    /// Takes over a routine that has run to its first wait.
    void start(const std::shared_ptr<LifeToken>& owner, Routine routine);
    /// Starts a frame: scaled time moves on by DT. Waits begun during the frame count from here.
    void beginFrame(float dt);
    /// Runs what has come due, in due order. Anything scheduled during this frame, a wait of 0
    /// included, waits for a later frame.
    void runDue();
    double now() const { return now_; }
    std::size_t pendingCount() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        double due;
        std::uint64_t seq;
        std::shared_ptr<LifeToken> owner;
        std::string name;
        std::function<void()> call;
        std::shared_ptr<Routine> routine;
        std::uint64_t frame = 0;  // the frame it was scheduled in
    };
    void schedule(Entry e);

    std::vector<Entry> entries_;
    std::vector<Entry> due_;
    double now_ = 0.0;
    std::uint64_t seq_ = 0;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
