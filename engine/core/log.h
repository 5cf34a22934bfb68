#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The engine's diagnostic log: every line goes bare to standard error and, once a file is
/// attached, with a time stamp to that file. Tests can capture lines in memory.
class Log {
public:
    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    /// Writes one line (no trailing newline expected).
    void line(std::string_view text);
    /// Appends every later line to FILE with a time stamp; returns false when it cannot be opened.
    bool attachFile(const std::string& path);
    /// Turns standard error output on or off (on by default).
    void setEchoToStderr(bool on) { echo_ = on; }
    bool echoesToStderr() const { return echo_; }
    /// Keeps every later line in memory, for tests.
    void setCapture(bool on) { capture_ = on; }
    const std::vector<std::string>& captured() const { return captured_; }
    void clearCaptured() { captured_.clear(); }
    /// True when a captured line equals TEXT.
    bool contains(std::string_view text) const;

private:
    std::FILE* file_ = nullptr;
    bool echo_ = true;
    bool capture_ = false;
    std::vector<std::string> captured_;
};

}  // namespace engine
