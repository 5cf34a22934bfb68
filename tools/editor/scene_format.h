#pragma once
// Writes a scene file so that people can read it and diffs stay small: keys in a fixed order,
// one object on one line when it fits, else one line per key, nested objects as blocks of their
// own, numbers rounded to what a designer typed.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace editor {

/// Where a component's field goes among that class's fields (lower first); null sorts by name.
using FieldRank = std::function<int(const std::string& cls, const std::string& field)>;

/// DOC (a scene: {"base": ..., "objects": [...]}) as text, ending in a newline.
std::string formatScene(const nlohmann::ordered_json& doc, const FieldRank& rank = {});

}  // namespace editor
