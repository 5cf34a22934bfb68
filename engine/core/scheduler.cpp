/*
 * Holds delayed calls and routines in one list and runs them as they come due. Each frame needs
 * beginFrame, which moves the clock and the frame number, before runDue, which takes out the due
 * entries and runs them. A routine that waits again goes back in as a new entry.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

namespace engine {

void Scheduler::schedule(Entry e) {
    e.seq = seq_++;
    e.frame = frame_;
    entries_.push_back(std::move(e));
}

void Scheduler::invoke(const std::shared_ptr<LifeToken>& owner, std::string name, float delay,
                       std::function<void()> fn) {
    // A negative delay counts as 0, so the due time is never before now.
    schedule(Entry{now_ + std::max(0.0f, delay), 0, owner, std::move(name), std::move(fn), nullptr});
}

void Scheduler::cancel(const LifeToken* owner, const std::string& name) {
    std::erase_if(entries_, [&](const Entry& e) { return e.owner.get() == owner && e.name == name; });
}

void Scheduler::cancelAll(const LifeToken* owner) {
    std::erase_if(entries_, [&](const Entry& e) { return e.owner.get() == owner; });
}

bool Scheduler::isPending(const LifeToken* owner, const std::string& name) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.owner.get() == owner && e.name == name; });
}

void Scheduler::start(const std::shared_ptr<LifeToken>& owner, Routine routine) {
    // A routine that finished without waiting needs no entry and is destroyed on return.
    if (routine.done()) return;
    float wait = routine.pendingWait();
    schedule(Entry{now_ + std::max(0.0f, wait), 0, owner, "routine", nullptr,
                   std::make_shared<Routine>(std::move(routine))});
}

void Scheduler::beginFrame(float dt) {
    now_ += dt;
    ++frame_;
}

void Scheduler::runDue() {
    // Take what is due now; anything scheduled during this frame waits for a later one.
    auto waits = [&](const Entry& e) { return e.due > now_ || e.frame == frame_; };
    if (std::all_of(entries_.begin(), entries_.end(), waits)) return;
    due_.clear();
    auto split = std::stable_partition(entries_.begin(), entries_.end(), waits);
    std::move(split, entries_.end(), std::back_inserter(due_));
    entries_.erase(split, entries_.end());
    // Equal due times run in scheduling order: (due 2.0, seq 5), (1.5, 9), (2.0, 3) run as seq 9,
    // 3, 5.
    std::sort(due_.begin(), due_.end(), [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    // Calls may schedule or cancel while the loop runs, so it walks a local list that they cannot
    // change.
    std::vector<Entry> running;
    running.swap(due_);
    for (auto& e : running) {
        // Checked per entry, since an earlier call in this batch may have destroyed the owner.
        if (!e.owner || !e.owner->alive) continue;
        if (e.call) {
            e.call();
        } else if (e.routine) {
            if (e.routine->blocked()) {  // look again next frame
                schedule(Entry{now_, 0, e.owner, e.name, nullptr, e.routine});
                continue;
            }
            e.routine->resume();
            if (!e.routine->done() && e.owner->alive) {
                float wait = e.routine->pendingWait();
                // The wait counts from this frame, not from the old due time: due at 1.0, run at
                // 1.25, a wait of 0.5 ends at 1.75.
                schedule(Entry{now_ + std::max(0.0f, wait), 0, e.owner, e.name, nullptr, e.routine});
            }
        }
    }
    running.clear();
    if (due_.empty()) due_.swap(running);  // keep the capacity for the next frame
}

}  // namespace engine
