// Scene files from anywhere: the loader must refuse, never crash, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "game/game_components.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built by the first input and reused by all later ones, so the component types are registered
    // once per process.
    static engine::ComponentRegistry* registry = [] {
        auto* r = new engine::ComponentRegistry;
        game::registerAllComponents(*r);
        return r;
    }();
    engine::World world;
    world.log().setEchoToStderr(false);
    engine::ContentLibrary library(STROKEFALL_SOURCE_DIR "/content", *registry);
    std::vector<std::unique_ptr<engine::Object>> roots;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    // Only a successful build hands its objects to the world. After a refusal, whatever is left in
    // roots is destroyed before the world, because roots is declared later.
    if (library.buildFromText(world, "fuzz.json", text, roots, error))
        world.adoptAll(std::move(roots));
    return 0;
}
