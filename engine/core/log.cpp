/*
 * Copies each line to standard error, file and memory, each switched on or off independently of
 * the others.
 */
#include "engine/core/log.h"

#include <ctime>

namespace engine {

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::line(std::string_view text) {
    if (echo_) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (file_) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &tm);
        std::fputs(stamp, file_);
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fputc('\n', file_);
        // Flushed after each line, so that lines already written outlive a crash of the process.
        std::fflush(file_);
    }
    if (capture_) captured_.emplace_back(text);
}

bool Log::attachFile(const std::string& path) {
    // Opened before the old file is closed, so a failed open leaves the current file in use.
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    if (file_) std::fclose(file_);
    file_ = f;
    return true;
}

bool Log::contains(std::string_view text) const {
    for (const auto& l : captured_)
        if (l == text) return true;
    return false;
}

}  // namespace engine
