#pragma once
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

/// TEXT read as strict JSON into the same value `nlohmann::json::parse(text, nullptr, false)`
/// gives, kinds of numbers included (a negative integer is signed, a positive one unsigned, one
/// too large for 64 bits a double, doubles read by strtod); a discarded value when TEXT is not
/// JSON (bad UTF-8 included). It reads content several times faster: every scene, template and
/// animation the game loads goes through it.
nlohmann::json readJson(std::string_view text);

}  // namespace engine
