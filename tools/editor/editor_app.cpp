/*
 * Opens the editor's window and alternates between two worlds that draw in it: the still preview
 * of the stage being edited, and a play session while one is running. In preview frames a backend
 * wrapper hands the window's input to the view and confines the stage to the view's canvas. The
 * view raises pending flags, and the loop acts on them between frames by starting, watching or
 * stopping a play. On the way out a running play is ended and unsaved edits are kept for recovery.
 */
#include "tools/editor/editor_app.h"

#include <iostream>
#include <memory>

#include "engine/platform/sdl2/sdl_backend.h"
#include "engine/render/render_system.h"
#include "game/game_components.h"
#include "tools/editor/editor_view.h"

namespace editor {

namespace {

/// The window's frame for the still preview: the view takes the pointer and the keys, and the
/// stage is drawn in the view's canvas; the game itself sees no input.
class EditBackend : public engine::Backend {
public:
    EditBackend(engine::SdlBackend& window, EditorView& view) : window_(window), view_(view) {}
    // The order matters: the view lays itself out at the window's current size before it handles
    // input, and the camera is framed once the screen has the canvas's bounds. The step is a fixed
    // 1/60 s, whatever the window's own beginFrame returned.
    double beginFrame(engine::World& world) override {
        window_.beginFrame(world);
        const glm::ivec2 size = window_.drawableSize();
        view_.layout(size);
        view_.input(world.pointer(), world.desktopInput());
        engine::Screen& s = world.screen();
        const engine::Rect c = view_.canvas();
        s.windowWidth = size.x;
        s.windowHeight = size.y;
        s.windowX = int(c.min.x);
        s.windowY = int(c.min.y);
        s.width = std::max(1, int(c.size().x));
        s.height = std::max(1, int(c.size().y));
        // Cleared after the view has read it, so the preview does not react to clicks meant for
        // the editor.
        world.pointer() = engine::Pointer{};
        view_.frameCamera();
        return 1.0 / 60.0;
    }
    void endFrame(engine::World& world) override { window_.endFrame(world); }
    bool headless() const override { return false; }

private:
    engine::SdlBackend& window_;
    EditorView& view_;
};

}  // namespace

int runEditor(const EditorWindowOptions& options) {
    engine::ComponentRegistry registry;
    game::registerAllComponents(registry);
    EditorSession session(options.session, registry);
    std::string error;
    if (!session.open(error)) {
        std::cerr << "strokefall: " << error << "\n";
        return 1;
    }
    engine::SdlBackend window;
    engine::SdlWindowOptions wo;
    wo.title = "Strokefall stage editor: " + session.scene();
    wo.width = options.width;
    wo.height = options.height;
    wo.fitDisplay = wo.needsDisplay = options.screenshot.empty();
    if (!window.open(wo, error)) {
        std::cerr << "strokefall: " << error << "\n";
        return 1;
    }
    window.setKeepLastFrame(!options.screenshot.empty());

    EditorView view(session);
    EditBackend editBackend(window, view);
    // Taken once and used for the whole run, so a refresh has to rebuild the stage inside this
    // same world.
    engine::World& still = session.preview().world();
    still.setBackend(&editBackend);
    auto& stillRender = still.system<engine::RenderSystem>();
    EditorPainter stillPainter(view, stillRender, false);
    stillRender.addHook(&stillPainter);
    std::unique_ptr<EditorPainter> playPainter;
    engine::World* hooked = nullptr;

    // A negative count runs until the window is closed; otherwise frames of either mode count, so
    // 3 gives frames 0, 1 and 2.
    for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        if (PlaySession* play = session.play()) {
            // A new play brings its own world, which needs a painter hooked to its own render
            // system.
            if (&play->world() != hooked) {
                hooked = &play->world();
                auto& rs = hooked->system<engine::RenderSystem>();
                playPainter = std::make_unique<EditorPainter>(view, rs, true);
                rs.addHook(playPainter.get());
            }
            view.layout(window.drawableSize());
            play->setInset(glm::ivec2(view.phoneScreen().min));
            session.stepPlay();
            bool quit = false;
            // Asked again because stepPlay may have ended the play.
            if (PlaySession* still_playing = session.play()) {
                view.playInput(still_playing->windowPointer(), still_playing->world().desktopInput());
                quit = still_playing->world().quitRequested();
                if (view.pendingStop || quit) session.endPlay();
            }
            view.pendingStop = false;
            if (!session.play()) {
                // Forgetting the world makes the next play get a painter even if its world lands
                // at the same address.
                hooked = nullptr;
                playPainter.reset();
                session.forceRefresh();
            }
            // Quitting during a play ends the play first; if mayClose then refuses, the loop goes
            // on with the preview.
            if (quit && view.mayClose()) break;
            continue;
        }
        session.refresh();
        still.runFrame();
        session.keepRecovery();
        if (view.pendingWatch) {
            view.pendingWatch = false;
            const CheckReport rep = session.checker().report();
            if (rep.assessed && rep.assessment.solved &&
                session.watch(rep.assessment.best.track, view.playSize(), &window))
                session.play()->setInset(glm::ivec2(view.phoneScreen().min));
        }
        if (view.pendingPlay) {
            const bool record = view.pendingPlay == 2;
            view.pendingPlay = 0;
            if (session.startPlay(view.playSize(), &window, record))
                session.play()->setInset(glm::ivec2(view.phoneScreen().min));
        }
        if (still.quitRequested()) {
            // Withdrawn before asking, so a refused close is not asked about again on the next
            // frame.
            still.clearQuitRequest();
            if (view.mayClose()) break;
        }
    }
    if (!options.screenshot.empty() && !window.saveScreenshot(options.screenshot))
        std::cerr << "strokefall: could not write " << options.screenshot << "\n";
    session.endPlay();
    if (session.model().dirty()) {
        session.keepRecovery(true);
        if (!session.recoveryPath().empty())
            std::cerr << "strokefall: the unsaved edits of " << session.scene() << " are kept in " << session.recoveryPath()
                      << "; they come back when you open it again\n";
    }
    // The world belongs to the session, which outlives the backend declared after it, so the
    // pointer must not stay behind.
    still.setBackend(nullptr);
    return 0;
}

}  // namespace editor
