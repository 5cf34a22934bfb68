// Settings files from anywhere (--config takes any file): read into flat keys and checked
// against the known settings, or refused with a reason, never a crash.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "engine/scene/settings_file.h"
#include "game/known_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> settings;
    std::string error;
    engine::parseSettings(text, "fuzz.json", settings, error);
    engine::SettingsReport report;
    engine::checkSettings(text, "fuzz.json", game::knownSettings(),
                          [](const std::string& scene) { return scene == "intro" || scene == "stage1"; }, report);
    return 0;
}
