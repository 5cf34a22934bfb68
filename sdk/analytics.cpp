/*
 * Checks, timestamps and stores custom events, in memory and, when there is a data folder, in a
 * file with one JSON object per line. The constructor reads back what earlier runs wrote, so new
 * events follow the old ones in both places. A failed write is logged but not reported to the
 * sender: the event still counts as accepted and stays in memory. needsNewline_ links loading and
 * writing, telling the next append that the file may end in the middle of a line.
 */
#include "sdk/analytics.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace sdk {

namespace {

using nlohmann::json;

// Parameters become an array of pairs, because a JSON object of this library would sort the names
// and lose their order. For example, mode = "easy" then level = 3 gives
// [["mode","easy"],["level",3]].
json toJson(const AnalyticsEvent& e) {
    json params = json::array();
    for (const auto& [name, value] : e.params.entries()) {
        if (const int* i = std::get_if<int>(&value)) params.push_back(json::array({name, *i}));
        else params.push_back(json::array({name, std::get<std::string>(value)}));
    }
    return json{{"name", e.name}, {"params", params}, {"unix_ms", e.unixMillis}, {"world_s", e.worldSeconds}};
}

/// Reads one line written by toJson; false when it is not one.
bool fromJson(const std::string& line, AnalyticsEvent& out) {
    // With exceptions switched off, broken text gives a discarded value, so one bad line cannot
    // stop the loading.
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    auto name = j.find("name");
    auto params = j.find("params");
    // Name and parameters are required, while the two times further down are optional and keep
    // their default of 0. On failure OUT may be partly filled, so the caller has to drop it.
    if (name == j.end() || !name->is_string() || params == j.end() || !params->is_array()) return false;
    out.name = name->get<std::string>();
    for (const json& p : *params) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_string()) return false;
        const std::string key = p[0].get<std::string>();
        // EventParams::add throws on a repeated name, which here only makes the line unreadable.
        try {
            if (p[1].is_number_integer()) {
                // Read wide and then checked, so 2147483648 rejects the line and is not cut down
                // to a different int.
                long long v = p[1].get<long long>();
                if (v < INT_MIN || v > INT_MAX) return false;
                out.params.add(key, static_cast<int>(v));
            } else if (p[1].is_string()) {
                out.params.add(key, p[1].get<std::string>());
            } else {
                return false;
            }
        } catch (const std::invalid_argument&) {
            return false;
        }
    }
    if (auto t = j.find("unix_ms"); t != j.end() && t->is_number_integer()) out.unixMillis = t->get<std::int64_t>();
    if (auto t = j.find("world_s"); t != j.end() && t->is_number()) out.worldSeconds = t->get<double>();
    return true;
}

}  // namespace

void EventParams::add(const std::string& name, Value value) {
    if (find(name)) throw std::invalid_argument("repeated event parameter \"" + name + "\"");
    entries_.emplace_back(name, std::move(value));
}

const EventParams::Value* EventParams::find(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.first == name) return &e.second;
    return nullptr;
}

Analytics::Analytics(engine::World& world) : engine::System(world) {
    const std::string& dir = world.application().dataDir;
    // An empty path_ marks memory-only operation, and customEvent tests it before writing.
    if (dir.empty()) return;
    path_ = dir + "/analytics_events.jsonl";
    loadFile();
}

Analytics::~Analytics() {
    if (file_) std::fclose(file_);
}

void Analytics::loadFile() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    std::string line;
    int skipped = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        AnalyticsEvent e;
        // Unreadable lines are counted but remain in the file, which is only ever appended to.
        if (fromJson(line, e)) events_.push_back(std::move(e));
        else ++skipped;
    }
    // getline leaves the stream at end of file; a last line without its newline was cut short.
    in.clear();
    in.seekg(0, std::ios::end);
    // An empty file has no last byte to step back to, so the flag stays false.
    if (in.tellg() > 0) {
        in.seekg(-1, std::ios::end);
        needsNewline_ = in.get() != '\n';
    }
    if (skipped > 0)
        world().log().line("analytics: skipped " + std::to_string(skipped) + " unreadable line(s) in " + path_);
}

int Analytics::customEvent(const std::string& name, const EventParams& params) {
    // Checked ahead of the real refusals and cleared at once, so a requested failure hits exactly
    // one call, even while the service is disabled.
    if (failNext_ != 0) {
        int code = failNext_;
        failNext_ = 0;
        return code;
    }
    if (!enabled_) return kRefusedDisabled;
    if (name.empty()) return kRefusedInvalid;

    AnalyticsEvent e;
    e.name = name;
    e.params = params;
    e.unixMillis = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    e.worldSeconds = world().time().unscaledTime;
    // Writing comes first because the next line moves the event away.
    if (!path_.empty()) append(e);
    events_.push_back(std::move(e));
    return kAccepted;
}

void Analytics::append(const AnalyticsEvent& event) {
    // Invalid UTF-8 is written replaced rather than refused: the event itself was accepted.
    std::string line = toJson(event).dump(-1, ' ', false, json::error_handler_t::replace);
    // Closes a torn line, so that only that line is lost and the new event stays readable. If
    // nothing was torn after all, this leaves an empty line, which loadFile skips.
    if (needsNewline_) line.insert(line.begin(), '\n');
    line += '\n';
    // Opened at the first event and kept open until the destructor; if opening fails, the next
    // event tries again.
    if (!file_) file_ = std::fopen(path_.c_str(), "ab");
    // Handed to the system at once, so a killed process loses no event; not synced to the disk
    // in the frame (a sync took milliseconds), as the progress store's commits are not.
    bool ok = file_ && std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
    if (ok) {
        needsNewline_ = false;
        writeFailing_ = false;
        return;
    }
    needsNewline_ = true;  // part of the line may have reached the file
    // Logged once per run of failures; a successful write clears the flag, so a later failure is
    // reported again.
    if (!writeFailing_) world().log().line("analytics: cannot write " + path_ + ": " + std::strerror(errno));
    writeFailing_ = true;
}

}  // namespace sdk
