#pragma once
// The editor's window: the palette on the left, the stage in the middle framed as the phones
// show it, the inspector and the check on the right, the tools on top and a status line below.
// It paints with the engine's painter around the stage's inset screen and turns the mouse and
// the keys into the session's commands. It reads input and paints through plain calls, so a
// test can drive it headless with a scripted pointer.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/backend.h"
#include "engine/render/render_hook.h"
#include "engine/ui/rect.h"
#include "tools/editor/stage_preview.h"

namespace engine {
class Camera;
class Painter;
class RenderSystem;
}  // namespace engine

namespace editor {

class EditorSession;
struct PieceKind;

class EditorView {
public:
    explicit EditorView(EditorSession& session);

    /// Lays the window of SIZE pixels out (call before input and painting in each frame).
    void layout(glm::ivec2 size);
    /// Takes the frame's pointer (window pixels) and keys while editing.
    void input(const engine::Pointer& pointer, const engine::DesktopInput& keys);
    /// Takes the frame's pointer and keys while a play runs (stop, leave).
    void playInput(const engine::Pointer& pointer, const engine::DesktopInput& keys);
    /// Paints the editing view around the stage (window pixels) with FONTS' fonts and icons.
    void paint(engine::Painter& painter, engine::RenderSystem& fonts);
    /// Paints the play's frame around the phone's screen.
    void paintPlay(engine::Painter& painter, engine::RenderSystem& fonts);
    /// Paints the grid among the stage's meshes, behind its pieces, for CAMERA.
    void paintGrid(engine::Painter& painter, const engine::Camera& camera);

    /// Where the stage is drawn while editing, and the phone's screen while playing.
    const engine::Rect& canvas() const { return canvas_; }
    engine::Rect phoneScreen() const;
    /// The phone's screen size in pixels for a play (the chosen frame, as large as fits).
    glm::ivec2 playSize() const;
    /// The world point under window pixel P, and back.
    glm::vec2 toWorld(glm::vec2 p) const;
    glm::vec2 toWindow(glm::vec2 w) const;
    /// Shows the whole working area again (both phone frames and the patrol band).
    void fit();
    /// Frames the camera of the preview to the view (each frame, before drawing).
    void frameCamera();

    /// The window was asked to close: true when it may (nothing unsaved, or asked twice).
    bool mayClose();
    bool tallFrame() const { return tall_; }

    /// The widget under the pointer in the last frame ("undo", "kind:block"), or empty.
    const std::string& hoveredWidget() const { return hoverWidget_; }
    /// The centre of the widget ID as last painted (0, 0 when there is none).
    glm::vec2 buttonCenter(const std::string& id) const {
        for (const Widget& w : widgets_)
            if (w.id == id) return w.rect.center();
        return glm::vec2(0.0f);
    }

    /// What the view asks of the window's loop: 1 play, 2 play and record (then 0 again).
    int pendingPlay = 0;
    /// The play is to end (Esc, or the button).
    bool pendingStop = false;
    /// The solver's stroke is to be shown.
    bool pendingWatch = false;

private:
    struct Widget {
        engine::Rect rect;
        std::string id;
        std::function<void()> click;
        bool enabled = true;
    };
    enum class Drag { None, Move, Resize, Palette, Pan };

    // painting parts
    void paintCanvas(engine::Painter& p, engine::RenderSystem& r);
    void paintTopBar(engine::Painter& p, engine::RenderSystem& r);
    void paintPalette(engine::Painter& p, engine::RenderSystem& r);
    void paintInspector(engine::Painter& p, engine::RenderSystem& r);
    /// Paints the check from TOP down; where it ends.
    float paintCheck(engine::Painter& p, engine::RenderSystem& r, float top);
    /// RECT cut to the panel being painted, so that a widget scrolled out of it takes no clicks.
    engine::Rect clipped(const engine::Rect& rect) const;
    /// A thin bar at PANEL's right edge showing how far a panel taller than its room is scrolled.
    static void scrollBar(engine::Painter& p, const engine::Rect& panel, float scroll, float overflow);
    void paintStatus(engine::Painter& p, engine::RenderSystem& r);
    void paintSwatch(engine::Painter& p, const PieceKind& kind, const engine::Rect& box, float alpha = 1.0f);
    /// A button; returns its rect. STYLE: 0 plain, 1 accent, 2 play, 3 record, 4 toggled on.
    engine::Rect button(engine::Painter& p, engine::RenderSystem& r, const engine::Rect& rect, const std::string& label,
                        const std::string& id, std::function<void()> click, int style = 0, bool enabled = true,
                        const char* icon = nullptr);
    float text(engine::Painter& p, engine::RenderSystem& r, const std::string& s, glm::vec2 at, float size,
               const glm::vec4& color, glm::vec2 align = {0.0f, 0.5f}, bool bold = false);
    /// Wrapped text in WIDTH from TOP down; returns the height used.
    float paragraph(engine::Painter& p, engine::RenderSystem& r, const std::string& s, glm::vec2 topLeft, float width,
                    float size, const glm::vec4& color);
    bool hovered(const std::string& id) const { return hoverWidget_ == id; }

    // input parts
    void key(const engine::DesktopInput::KeyPress& keys);
    void canvasPress(glm::vec2 at, const engine::DesktopInput& keys);
    void canvasDrag(glm::vec2 at);
    void canvasRelease(glm::vec2 at);
    /// The piece under world point W (the smallest that holds it), or 0.
    int pick(glm::vec2 w);
    /// Which resize handle of the selected piece is under window pixel P (-1: none).
    int handleAt(glm::vec2 p);
    bool pieceBox(int id, Box& out);
    void placeFromPalette(const std::string& kind, glm::vec2 at);
    void zoom(float factor, glm::vec2 around);

    EditorSession& session_;
    glm::ivec2 size_{1600, 1000};
    engine::Rect top_, left_, right_, status_, canvas_;
    std::vector<Widget> widgets_;
    std::string pressedWidget_;
    std::string hoverWidget_;
    glm::vec2 pointer_{0.0f};
    bool pointerInCanvas_ = false;
    float paletteScroll_ = 0.0f;
    float inspectorScroll_ = 0.0f;
    int inspected_ = 0;
    engine::Rect widgetClip_{};

    glm::vec2 center_{0.0f, 0.0f};
    float halfHeight_ = 6.8f;
    bool tall_ = false;
    bool grid_ = true;

    Drag drag_ = Drag::None;
    int dragId_ = 0;
    int handle_ = -1;
    std::string dragKind_;
    glm::vec2 pressAt_{0.0f};      ///< window pixels
    glm::vec2 grabOffset_{0.0f};   ///< piece position minus the world point grabbed
    Box dragBox_;                  ///< the piece's box when the drag began
    glm::vec2 dragPosition_{0.0f};
    glm::vec2 dragLo_{0.0f}, dragHi_{0.0f};
    bool dragMoved_ = false;
    int hoverPiece_ = 0;
    bool closeAsked_ = false;
    bool editingIdea_ = false;
    std::string ideaText_;
    std::size_t ideaCaret_ = 0;  ///< a byte of ideaText_ at a character's start
    /// Takes typing into the idea's field; true when the keys were its.
    bool typeIdea(const engine::Pointer& pointer, const engine::DesktopInput& keys);
    bool panning_ = false;
    glm::vec2 lastPan_{0.0f};
    // The status line shows whichever spoke last: the model or the session.
    bool preferStatus_ = false;
    long seenRevision_ = -1;
    std::string seenStatus_;
};

/// Paints the view into the window around the world's inset screen.
class EditorPainter : public engine::RenderHook {
public:
    EditorPainter(EditorView& view, engine::RenderSystem& fonts, bool play) : view_(view), fonts_(fonts), play_(play) {}
    void paintWindow(engine::Painter& painter) override;
    void paintWorld(engine::Painter& painter, const engine::Camera& camera) override;

private:
    EditorView& view_;
    engine::RenderSystem& fonts_;
    bool play_;
};

}  // namespace editor
