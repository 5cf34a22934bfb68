#include "tools/trial.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "game/flow/game_code.h"
#include "game/game_components.h"

namespace tools {

TrialRunner::TrialRunner(std::string contentDir) : contentDir_(std::move(contentDir)) {
    game::registerAllComponents(registry_);
    content_ = std::make_unique<engine::ContentLibrary>(contentDir_, registry_);
    // A settings file that cannot be read leaves the defaults; the game itself reports it.
    engine::readSettingsFile(contentDir_ + "/settings.json", settings_, settingsError_);
}

TrackOutcome TrialRunner::play(const engine::PointerTrack& track, const TrackWatch& watch) {
    ++plays_;
    engine::World world;
    world.log().setEchoToStderr(false);
    engine::Application& app = world.application();
    app.version = STROKEFALL_VERSION;
    app.operatingSystem = "Linux";
    app.contentDir = contentDir_;
    app.settings = settings_;
    engine::MemoryStore store;
    world.setStore(&store);
    world.setSceneSource(content_.get());
    TrackOutcome out = playTrack(world, store, track, nullptr, watch);
    world.setStore(nullptr);
    return out;
}

bool stageLost(const engine::World& world) {
    engine::Object* o = world.find("GameCode");
    auto* gc = o ? o->getComponent<game::GameCode>() : nullptr;
    return gc && gc->dead;
}

}  // namespace tools
