#pragma once
// The engine's own analytics service, as a stand-in: it keeps every custom event it accepts in
// memory and appends it to a JSON-lines file in the data folder, so a test or a player can see
// everything ever sent. A real binding would replace this class behind the same calls.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/system.h"

namespace sdk {

/// An event's parameters in the order they were added; names within one event differ.
class EventParams {
public:
    using Value = std::variant<int, std::string>;

    /// Appends NAME = VALUE; throws std::invalid_argument when NAME is already present.
    void add(const std::string& name, Value value);
    const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }
    /// The value under NAME, or null.
    const Value* find(const std::string& name) const;
    bool operator==(const EventParams& other) const { return entries_ == other.entries_; }

private:
    std::vector<std::pair<std::string, Value>> entries_;
};

struct AnalyticsEvent {
    std::string name;
    EventParams params;
    /// Wall-clock time of sending, milliseconds since 1970 (UTC).
    std::int64_t unixMillis = 0;
    /// The world's unscaled time of sending, in seconds.
    double worldSeconds = 0.0;
};

class Analytics : public engine::System {
public:
    static constexpr int kAccepted = 0;
    static constexpr int kRefusedDisabled = 1;
    static constexpr int kRefusedInvalid = 2;

    /// Loads the events sent in earlier runs from the data folder (when the world has one).
    explicit Analytics(engine::World& world);
    ~Analytics() override;

    /// Sends one custom event. Returns kAccepted, or a nonzero refusal code (service disabled,
    /// empty name, or a failure requested by failNext); a refused event is not kept.
    int customEvent(const std::string& name, const EventParams& params);

    // Consent switches; with the service disabled every event is refused.
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    void setDeviceStatisticsEnabled(bool on) { deviceStatistics_ = on; }
    bool deviceStatisticsEnabled() const { return deviceStatistics_; }
    void setLimitTracking(bool on) { limitTracking_ = on; }
    bool limitTracking() const { return limitTracking_; }
    void setInitializeOnStartup(bool on) { initializeOnStartup_ = on; }
    bool initializeOnStartup() const { return initializeOnStartup_; }

    /// Makes the next customEvent refuse with CODE (nonzero), for tests.
    void failNext(int code) { failNext_ = code; }

    /// Every accepted event, earlier runs' first, in sending order.
    const std::vector<AnalyticsEvent>& events() const { return events_; }
    /// The file events are appended to; empty when the world keeps nothing on disk.
    const std::string& filePath() const { return path_; }

private:
    void loadFile();
    void append(const AnalyticsEvent& event);

    std::vector<AnalyticsEvent> events_;
    std::string path_;
    std::FILE* file_ = nullptr;
    bool needsNewline_ = false;  // the file ends in a torn line
    bool writeFailing_ = false;
    bool enabled_ = true;
    bool deviceStatistics_ = true;
    bool limitTracking_ = false;
    bool initializeOnStartup_ = true;
    int failNext_ = 0;
};

}  // namespace sdk
