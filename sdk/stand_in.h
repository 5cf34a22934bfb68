#pragma once
// What every local stand-in of an outside service shares: it keeps its delays on the game's
// clock (so a headless run is reproducible), writes each call it is asked to the log, and keeps
// a small readable record of its state and calls in the data folder, so a person or a test can
// see that the service was started, activated and switched. No key is ever logged or recorded.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/system.h"

namespace sdk {

class StandIn : public engine::System {
public:
    /// SERVICE names the service in log lines ("ads"); FILE_STEM names its record in the
    /// data folder ("services/ad_mediation.json").
    StandIn(engine::World& world, std::string service, std::string fileStem);
    ~StandIn() override;

    /// How many times CALL was asked since the start.
    int callCount(const std::string& call) const;
    /// A state entry as recorded ("true", "3", a text), or empty.
    std::string stateValue(const std::string& key) const;
    /// The record file; empty when the world keeps nothing on disk.
    const std::string& recordPath() const { return recordPath_; }

    /// Writes the record when something changed (at most once a second, and at the end).
    void lateUpdate(float dt) override;

protected:
    /// Logs "SERVICE: CALL DETAIL" and counts the call.
    void record(const std::string& call, const std::string& detail = "");
    /// Logs a line of the service that is no call (a report, a refusal).
    void note(const std::string& text);
    /// Sets a state entry of the record.
    void setState(const std::string& key, const std::string& value);
    void setState(const std::string& key, bool value) { setState(key, std::string(value ? "true" : "false")); }
    void setState(const std::string& key, int value) { setState(key, std::to_string(value)); }
    /// Runs FN after SECONDS of the game's clock, on the main thread, with the delayed calls.
    void after(float seconds, std::function<void()> fn);
    /// A float setting of the application, FALLBACK when absent or unreadable.
    float floatSetting(const std::string& key, float fallback) const;
    /// A deterministic draw in [0, 1), so failure rates repeat from run to run.
    float draw();
    void seed(std::uint32_t s) { rng_ = s ? s : 1u; }

private:
    void writeRecord();

    std::string service_;
    std::string recordPath_;
    std::map<std::string, int> calls_;
    std::map<std::string, std::string> state_;
    struct Recent {
        double seconds;
        std::string call;
    };
    std::deque<Recent> recent_;
    bool dirty_ = false;
    bool written_ = false;
    bool folderMade_ = false;
    bool writeFailing_ = false;
    double lastWrite_ = 0.0;
    std::uint32_t rng_ = 1;
    std::shared_ptr<engine::LifeToken> token_ = std::make_shared<engine::LifeToken>();
};

/// True when KEY is LENGTH characters, each allowed by the predicate (a key's expected form).
bool keyHasForm(const std::string& key, std::size_t length, bool (*allowed)(char));

}  // namespace sdk
