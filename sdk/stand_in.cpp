/*
 * Logs and counts a service's calls, holds its state entries as text, and saves both as one JSON
 * file. record and setState change only memory and raise dirty_; lateUpdate, or the destructor at
 * the end, turns that into a file write. With no data folder the path stays empty and nothing is
 * written.
 */
#include "sdk/stand_in.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace sdk {

namespace {
constexpr std::size_t kRecentCalls = 32;
// The record is rewritten at most this often (game seconds), so a service that keeps retrying
// never costs a file write every few frames.
constexpr double kRecordInterval = 1.0;
}

StandIn::StandIn(engine::World& world, std::string service, std::string fileStem)
    : engine::System(world), service_(std::move(service)) {
    const std::string& dir = world.application().dataDir;
    if (!dir.empty()) recordPath_ = dir + "/services/" + fileStem + ".json";
}

StandIn::~StandIn() {
    // Marks the token handed to the scheduler as dead, since delayed calls may capture this
    // object. Changes still held back by the write interval are then saved.
    token_->alive = false;
    if (dirty_ && !recordPath_.empty()) writeRecord();
}

int StandIn::callCount(const std::string& call) const {
    auto it = calls_.find(call);
    return it == calls_.end() ? 0 : it->second;
}

std::string StandIn::stateValue(const std::string& key) const {
    auto it = state_.find(key);
    return it == state_.end() ? std::string() : it->second;
}

void StandIn::record(const std::string& call, const std::string& detail) {
    world().log().line(service_ + ": " + call + (detail.empty() ? "" : " " + detail));
    ++calls_[call];
    // Milliseconds are plenty, and keep the record short.
    const double t = std::round(world().time().unscaledTime * 1000.0) / 1000.0;
    recent_.push_back({t, detail.empty() ? call : call + " " + detail});
    if (recent_.size() > kRecentCalls) recent_.pop_front();
    dirty_ = true;
}

void StandIn::note(const std::string& text) { world().log().line(service_ + ": " + text); }

void StandIn::setState(const std::string& key, const std::string& value) {
    auto [it, inserted] = state_.try_emplace(key, value);
    if (!inserted) {
        // An equal value leaves dirty_ alone, so setting the same state every frame causes no
        // writes.
        if (it->second == value) return;
        it->second = value;
    }
    dirty_ = true;
}

void StandIn::after(float seconds, std::function<void()> fn) {
    world().scheduler().invoke(token_, service_, seconds, std::move(fn));
}

float StandIn::floatSetting(const std::string& key, float fallback) const {
    const std::string text = world().application().setting(key);
    if (text.empty()) return fallback;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    // The whole text must be a number in range: "0.4" passes, while "0.4s", "1e50" and "nan" give
    // the fallback.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !(v == v)) return fallback;
    return v;
}

float StandIn::draw() {
    // xorshift32: small, and the same sequence on every platform.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // 24 bits fit a float exactly, so the result never rounds up to 1. From state 1 the first step
    // gives 270369, and 1056 / 16777216 is about 0.00006.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void StandIn::lateUpdate(float) {
    if (!dirty_ || recordPath_.empty()) return;
    const double now = world().time().unscaledTime;
    // The first write goes at once. After one at 5.0, a change at 5.2 stays dirty until the clock
    // reaches 6.0.
    if (written_ && now - lastWrite_ < kRecordInterval) return;
    dirty_ = false;
    written_ = true;
    lastWrite_ = now;
    writeRecord();
}

void StandIn::writeRecord() {
    using nlohmann::json;
    json state = json::object();
    for (const auto& [k, v] : state_) state[k] = v;
    json calls = json::object();
    for (const auto& [k, v] : calls_) calls[k] = v;
    json recent = json::array();
    for (const Recent& r : recent_) recent.push_back(json{{"t", r.seconds}, {"call", r.call}});
    // With replace, bytes that are not valid UTF-8 become a replacement character; the default
    // handler would throw.
    const std::string text =
        json{{"service", service_}, {"state", state}, {"calls", calls}, {"recent", recent}}.dump(
            2, ' ', false, json::error_handler_t::replace) +
        "\n";

    // Written beside and renamed over, so a reader never sees half a record.
    if (!folderMade_) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(recordPath_).parent_path(), ec);
        folderMade_ = !ec;
    }
    const std::string temp = recordPath_ + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closed whatever fwrite returned; fclose flushes, so a full disk may show only here.
    if (f) ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), recordPath_.c_str()) == 0;
    if (ok) {
        writeFailing_ = false;
        return;
    }
    // Reported once per run of failures; the next success arms it again.
    if (!writeFailing_) note("cannot write " + recordPath_ + ": " + std::strerror(errno));
    writeFailing_ = true;
}

bool keyHasForm(const std::string& key, std::size_t length, bool (*allowed)(char)) {
    // Tested first, so a key of the wrong length never reaches the predicate.
    if (key.size() != length) return false;
    for (char c : key)
        if (!allowed(c)) return false;
    return true;
}

}  // namespace sdk
