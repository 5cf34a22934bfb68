#pragma once
// One play of the stage being edited, from the edited state: a world of its own, started the way
// every play of a recorded track starts and stepped at the same fixed 1/60 s, with the pointer
// kept to the tenth of a pixel a track file holds. What the designer draws is recorded frame by
// frame, so the play, written as a track, replays to the same verdict.
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/backend.h"
#include "engine/core/world.h"
#include "engine/input/pointer_track.h"
#include "engine/input/track_player.h"
#include "engine/scene/content_library.h"
#include "engine/store/memory_store.h"
#include "tools/track_run.h"

namespace editor {

class PlaySession {
public:
    /// A play of TEXT as the scene NAME (stage STAGE of the loop, or 0), on a screen of SCREEN
    /// pixels. WINDOW, when given, shows it (the screen inset at INSET, window pixels from the
    /// bottom left) and gives the pointer; without one the pointer comes from `setPointer`.
    PlaySession(std::string name, int stage, const std::string& text, const std::string& contentDir,
                const engine::ComponentRegistry& registry, glm::ivec2 screen, engine::Backend* window = nullptr);
    ~PlaySession();

    /// Loads the entry scene and asks for the stage; false with the reason.
    bool start(std::string& error);
    /// Where the screen sits in the window (window pixels); the pointer is read relative to it.
    void setInset(glm::ivec2 origin) { inset_ = origin; }
    glm::ivec2 inset() const { return inset_; }
    /// The pointer for the next frame, in screen pixels (headless plays).
    void setPointer(const engine::Pointer& p) { scripted_ = p; }
    /// The stage's pointer comes from TRACK instead (a stroke shown, not drawn); the window's
    /// pointer still reaches the editor's own buttons.
    void setScript(const engine::PointerTrack& track);
    bool scripted() const { return script_ != nullptr; }
    /// Runs one frame.
    void step();
    /// The window's pointer in the last frame, in window pixels (for the editor's own buttons).
    const engine::Pointer& windowPointer() const { return windowPointer_; }

    engine::World& world() { return world_; }
    /// The stage's scene has been left (for the next stage, or for itself: a retry).
    bool over() const { return over_; }
    /// Left for the stage itself (the player asked to retry or lost and tapped on).
    bool retried() const { return retried_; }
    /// The stage's verdict now, or as it stood when its scene was left.
    tools::Verdict verdict() const;
    /// Frames of the stage run so far (0 before its scene is up).
    long frames() const { return frame_ + 1; }
    /// The play as a track: the pointer from the stage's first frame to now, or to when its
    /// scene was left.
    engine::PointerTrack track() const { return track_; }

private:
    class Backend;
    class Watcher;
    /// Takes in the pointer for this frame (screen pixels, held to a tenth of a pixel).
    void record(engine::Pointer p);

    std::string name_;
    int stage_ = 0;
    std::string contentDir_;
    engine::ContentLibrary library_;
    engine::MemoryStore store_;
    engine::World world_;
    std::unique_ptr<Backend> backend_;
    engine::Backend* window_ = nullptr;
    glm::ivec2 screen_;
    glm::ivec2 inset_{0};
    engine::Pointer scripted_;
    std::unique_ptr<engine::PointerTrack> script_;
    engine::TrackCursor scriptCursor_;
    engine::Pointer windowPointer_;
    engine::PointerTrack track_;
    long frame_ = -1;
    bool over_ = false;
    bool retried_ = false;
    bool decidedAtLeave_ = false;
    bool outsidePress_ = false;
    tools::Verdict leftWith_ = tools::Verdict::Undecided;
};

}  // namespace editor
