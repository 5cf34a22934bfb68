#include "engine/scene/json_limits.h"

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

using json = nlohmann::json;

std::string numberText(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

namespace {

/// The path of the outermost value of DOC that goes too deep, with the reason; only run once a
/// document is known to, so the paths it spells out cost nothing otherwise.
std::string describeTooDeep(const json& doc) {
    // Paths are spelled out only for the first levels; deeper ones end in "...".
    constexpr int kSpelledLevels = 3;
    struct Item {
        const json* value;
        int depth;
        std::string path;
    };
    std::vector<Item> pending{{&doc, 0, "$"}};
    while (!pending.empty()) {
        Item it = std::move(pending.back());
        pending.pop_back();
        const json& v = *it.value;
        if (!v.is_structured()) continue;
        if (it.depth >= kMaxJsonNesting)
            return it.path + ": nested deeper than " + std::to_string(kMaxJsonNesting) + " levels of arrays and objects";
        const bool spell = it.depth < kSpelledLevels;
        const std::string base = spell ? it.path : it.path.substr(0, it.path.find("...")) + "...";
        if (v.is_object()) {
            for (auto e = v.begin(); e != v.end(); ++e)
                if (e->is_structured()) pending.push_back({&*e, it.depth + 1, spell ? base + "." + e.key() : base});
        } else {
            for (std::size_t i = 0; i < v.size(); ++i)
                if (v[i].is_structured())
                    pending.push_back({&v[i], it.depth + 1, spell ? base + "[" + std::to_string(i) + "]" : base});
        }
    }
    return "";
}

}  // namespace

bool checkJsonNesting(const json& doc, std::string& error) {
    // Scenes are checked at every load, so the walk allocates nothing but its stack.
    struct Item {
        const json* value;
        int depth;
    };
    std::vector<Item> pending;
    pending.reserve(64);
    pending.push_back({&doc, 0});
    while (!pending.empty()) {
        const Item it = pending.back();
        pending.pop_back();
        if (it.depth >= kMaxJsonNesting) {
            error = describeTooDeep(doc);
            return false;
        }
        for (const json& child : *it.value)
            if (child.is_structured()) pending.push_back({&child, it.depth + 1});
    }
    return true;
}

bool readContentNumber(const json& j, float& out, std::string& error) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > kMaxContentMagnitude) {
        error = numberText(v) + " is out of range (numbers in content lie within " +
                numberText(kMaxContentMagnitude) + " of 0)";
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

bool numbersWithin(const json& j, double lo, double hi, std::string& error) {
    if (j.is_number()) {
        const double v = j.get<double>();
        if (v >= lo && v <= hi) return true;
        error = "expected a number from " + numberText(lo) + " to " + numberText(hi) + ", got " + numberText(v);
        return false;
    }
    if (j.is_array())
        for (const auto& e : j)
            if (!numbersWithin(e, lo, hi, error)) return false;
    return true;
}

}  // namespace engine
