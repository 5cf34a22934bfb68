/*
 * Tries out content by building it and collecting the messages of whatever fails. Templates go
 * first, then scenes, sorted by name so that the messages come in a steady order. One failure does
 * not stop the run, and the objects built are freed right after their build.
 */
#include "engine/scene/content_check.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/content_library.h"

namespace engine {

namespace fs = std::filesystem;

static std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code, an absent folder gives no names instead of throwing.
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> checkAllContent(World& world, ContentLibrary& library) {
    std::vector<std::string> faults;
    const fs::path root = library.contentDir();
    for (const auto& name : namesIn(root / "templates")) {
        std::string error;
        Prefab t = library.templateNamed(name, error);
        if (!t) {
            faults.push_back(error);
            continue;
        }
        if (!t->build(world, error)) faults.push_back(error);
    }
    for (const auto& name : namesIn(root / "scenes")) {
        std::vector<std::unique_ptr<Object>> roots;
        std::string error;
        if (!library.build(world, name, roots, error)) faults.push_back(error);
    }
    return faults;
}

}  // namespace engine
