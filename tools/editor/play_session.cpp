#include "tools/editor/play_session.h"

#include <algorithm>
#include <cmath>

#include "engine/core/system.h"
#include "engine/scene/settings_file.h"

namespace editor {

/// Reads the verdict when the stage's scene is left, before its objects go.
class PlaySession::Watcher : public engine::System {
public:
    using engine::System::System;
    void beforeSceneChange() override {
        if (session && session->frame_ >= 0 && !session->over_ && world().sceneName() == session->name_) {
            session->leftWith_ = tools::stageVerdict(world());
            session->decidedAtLeave_ = true;
        }
    }
    PlaySession* session = nullptr;
};

/// The window's frame, with the pointer taken relative to the phone's screen and a fixed step.
class PlaySession::Backend : public engine::Backend {
public:
    explicit Backend(PlaySession& s) : s_(s) {}
    double beginFrame(engine::World& world) override {
        engine::Pointer p = s_.scripted_;
        if (s_.window_) {
            s_.window_->beginFrame(world);
            engine::Screen& screen = world.screen();
            screen.windowWidth = screen.width;
            screen.windowHeight = screen.height;
            screen.windowX = s_.inset_.x;
            screen.windowY = s_.inset_.y;
            p = world.pointer();
            s_.windowPointer_ = p;
            p.position -= glm::vec2(s_.inset_);
        }
        world.screen().width = s_.screen_.x;
        world.screen().height = s_.screen_.y;
        s_.record(p);
        return 1.0 / 60.0;
    }
    void endFrame(engine::World& world) override {
        if (s_.window_) s_.window_->endFrame(world);
    }
    bool headless() const override { return !s_.window_ || s_.window_->headless(); }

private:
    PlaySession& s_;
};

PlaySession::PlaySession(std::string name, int stage, const std::string& text, const std::string& contentDir,
                         const engine::ComponentRegistry& registry, glm::ivec2 screen, engine::Backend* window)
    : name_(std::move(name)), stage_(stage), contentDir_(contentDir), library_(contentDir, registry),
      window_(window), screen_(screen) {
    library_.setSceneText(name_, text);
    std::map<std::string, std::string> settings;
    std::string error;
    engine::readSettingsFile(contentDir + "/settings.json", settings, error);
    tools::setUpPlayWorld(world_, contentDir, settings, store_, library_);
    backend_ = std::make_unique<Backend>(*this);
    world_.setBackend(backend_.get());
    world_.screen().width = screen.x;
    world_.screen().height = screen.y;
    world_.system<Watcher>().session = this;
    track_.stage = stage;
    if (stage == 0 || name_ != "stage" + std::to_string(stage)) track_.scene = name_;
    track_.screenWidth = screen.x;
    track_.screenHeight = screen.y;
}

PlaySession::~PlaySession() {
    world_.system<Watcher>().session = nullptr;
    world_.setBackend(nullptr);
}

bool PlaySession::start(std::string& error) {
    if (!tools::startStageRun(world_, store_, stage_, name_)) {
        error = "the entry scene could not be loaded: " + world_.sceneLoadError();
        return false;
    }
    return true;
}

void PlaySession::record(engine::Pointer p) {
    const bool up = world_.sceneName() == name_;
    if (!over_ && frame_ >= 0 && !up) {
        // The stage's scene was left during the last frame: for itself (a retry) or another.
        over_ = true;
        retried_ = world_.sceneName() == name_;
    }
    if (over_ || !up) {
        world_.pointer() = engine::Pointer{};
        return;
    }
    if (decidedAtLeave_) {
        // Left and loaded again: a retry.
        over_ = true;
        retried_ = true;
        world_.pointer() = engine::Pointer{};
        return;
    }
    ++frame_;
    if (script_) p = scriptCursor_.advance(frame_);
    // A press that starts off the phone's screen (on the editor's own buttons) is not the game's.
    const bool outside = p.position.x < 0 || p.position.y < 0 || p.position.x > float(screen_.x) ||
                         p.position.y > float(screen_.y);
    if (p.wentDown && outside) outsidePress_ = true;
    if (outsidePress_) {
        if (!p.held) outsidePress_ = false;
        p.wentDown = p.wentUp = p.held = false;
    }
    // A finger stays on the glass, and a track keeps a tenth of a pixel.
    auto tenth = [](float v) { return static_cast<float>(std::round(double(v) * 10.0) / 10.0); };
    p.position.x = tenth(std::clamp(p.position.x, 0.0f, float(screen_.x)));
    p.position.y = tenth(std::clamp(p.position.y, 0.0f, float(screen_.y)));
    using Phase = engine::PointerTrack::Phase;
    const bool wasDown = !track_.events.empty() && track_.events.back().phase != Phase::Up;
    const std::size_t before = track_.events.size();
    auto add = [&](Phase phase) { track_.events.push_back({static_cast<int>(frame_), phase, p.position}); };
    if (p.wentDown && !wasDown) add(Phase::Down);
    else if (p.held && wasDown) add(Phase::Held);
    const bool downNow = !track_.events.empty() && track_.events.back().phase != Phase::Up;
    if ((p.wentUp || !p.held) && downNow) add(Phase::Up);
    // What the stage sees is exactly what a replay of the track gives it: the finger where its
    // last event put it, down from a down event to an up event.
    engine::Pointer fed;
    fed.position = track_.events.empty() ? glm::vec2(0.0f) : track_.events.back().position;
    for (std::size_t i = before; i < track_.events.size(); ++i) {
        fed.wentDown = fed.wentDown || track_.events[i].phase == Phase::Down;
        fed.wentUp = fed.wentUp || track_.events[i].phase == Phase::Up;
    }
    fed.held = !track_.events.empty() && track_.events.back().phase != Phase::Up;
    world_.pointer() = fed;
    track_.frames = static_cast<int>(frame_ + 1);
}

void PlaySession::setScript(const engine::PointerTrack& track) {
    script_ = std::make_unique<engine::PointerTrack>(track);
    scriptCursor_ = engine::TrackCursor(script_.get());
}

void PlaySession::step() {
    if (over_) return;
    world_.runFrame();
}

tools::Verdict PlaySession::verdict() const {
    if (decidedAtLeave_) return leftWith_;
    return tools::stageVerdict(world_);
}

}  // namespace editor
