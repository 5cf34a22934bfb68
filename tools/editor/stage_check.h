#pragma once
// The editor's Check: the content check's faults on the stage as edited (at once), and the
// solver's assessment of it (on worker threads, while the editor goes on): solved or not, how
// often a random stroke wins, and how far the best stroke may be drawn off and still win.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/registry.h"
#include "tools/assess.h"

namespace editor {

/// The content check's faults on TEXT as the scene NAME (stage STAGE of the loop, or 0 for a
/// stage outside it), each naming the file, the object's path and the reason.
std::vector<std::string> contentFaults(const std::string& name, int stage, const std::string& text,
                                       const std::string& contentDir, const engine::ComponentRegistry& registry);

struct CheckReport {
    long revision = -1;  ///< the edit that was checked (-1: never)
    std::vector<std::string> faults;
    bool assessing = false;
    bool assessed = false;
    tools::SolveProgress progress;
    tools::StageAssessment assessment;
};

class StageCheck {
public:
    /// SECONDS: how long the solver may search. THREADS 0: all cores but one.
    StageCheck(std::string contentDir, const engine::ComponentRegistry& registry, double seconds = 20.0,
               int threads = 0, int randomStrokes = 150);
    ~StageCheck();
    StageCheck(const StageCheck&) = delete;
    StageCheck& operator=(const StageCheck&) = delete;

    /// Checks TEXT, edit REVISION of the scene NAME (stage STAGE, or 0): the faults at once and,
    /// when there are none, the assessment in the background. A check under way is dropped.
    void start(const std::string& name, int stage, const std::string& text, long revision);
    /// Stops an assessment under way (its report says it was cut short).
    void cancel();
    /// The report as it stands.
    CheckReport report() const;
    /// Waits for the assessment under way (tests).
    void wait();

private:
    std::string contentDir_;
    const engine::ComponentRegistry& registry_;
    double seconds_;
    int threads_;
    int randomStrokes_;
    mutable std::mutex lock_;
    CheckReport report_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

}  // namespace editor
