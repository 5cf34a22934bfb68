#pragma once
#include <map>
#include <string>

namespace engine {

/// Reads a JSON object of settings from PATH and merges it into OUT, a later file overriding an
/// earlier one key by key. Nested objects and arrays are flattened into dotted keys
/// ({"consent": {"developers": [{"name": "A"}]}} gives "consent.developers.0.name" = "A");
/// numbers and booleans are kept as their JSON text. Returns false with ERROR naming the file
/// and the JSON path of the fault when the file is unreadable, not an object, or holds a null.
bool readSettingsFile(const std::string& path, std::map<std::string, std::string>& out, std::string& error);

/// The same, for settings text already in memory; NAME stands for the file in errors.
bool parseSettings(const std::string& text, const std::string& name, std::map<std::string, std::string>& out,
                   std::string& error);

}  // namespace engine
