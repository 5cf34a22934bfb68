/*
 * Draws the editor window and turns pointer and keys into model edits, session calls and pending
 * requests to play, stop or watch. Each paint rebuilds the list of clickable widgets, and the next
 * input tests the pointer against that list, so painting and input depend on each other across
 * frames. Dragging shows a piece's new place in the preview only; the document changes once, on
 * release. The canvas maps between window pixels and world units by center_ and halfHeight_, which
 * the overlays, the picking and the preview's camera share. While a play runs, playInput and
 * paintPlay stand in for input and paint.
 */
#include "tools/editor/editor_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/painter.h"
#include "engine/render/render_system.h"
#include "game/flow/fix_aspect_for_2d_camera.h"
#include "tools/editor/editor_session.h"
#include "tools/editor/piece_catalog.h"

namespace editor {

using engine::Rect;
using glm::vec2;
using glm::vec3;
using glm::vec4;

namespace {

// The look: dark panels that leave the colourful stage the brightest thing on screen.
namespace theme {
const vec4 backdrop(0.075f, 0.082f, 0.098f, 1);
const vec4 panel(0.118f, 0.129f, 0.153f, 1);
const vec4 card(0.161f, 0.176f, 0.208f, 1);
const vec4 cardHover(0.204f, 0.224f, 0.263f, 1);
const vec4 line(0.231f, 0.251f, 0.294f, 1);
const vec4 text(0.925f, 0.933f, 0.953f, 1);
const vec4 dim(0.604f, 0.631f, 0.682f, 1);
const vec4 faint(0.420f, 0.443f, 0.494f, 1);
const vec4 accent(0.302f, 0.620f, 1.0f, 1);
const vec4 play(0.263f, 0.741f, 0.424f, 1);
const vec4 record(0.925f, 0.322f, 0.322f, 1);
const vec4 warn(1.0f, 0.741f, 0.286f, 1);
const vec4 bad(1.0f, 0.420f, 0.420f, 1);
}  // namespace theme

// Bar and panel sizes are in window pixels, with y growing upwards, so the status bar starts at 0
// and the top bar ends at the window's height.
constexpr float kTop = 54.0f, kStatus = 30.0f, kLeft = 244.0f, kRight = 336.0f;
// These two are in world units, unlike the panel sizes above.
constexpr float kPatrol = 3.5f, kFallLine = -9.0f;

// Multiplies the colour's own opacity instead of replacing it: a colour at 0.5 given 0.5 comes out
// at 0.25.
vec4 alpha(vec4 c, float a) { return {c.r, c.g, c.b, c.a * a}; }

Rect rectFrom(vec2 min, vec2 size) { return Rect{min, min + size}; }

// Painter::rect takes a centre and half sizes, while the layout here works with corner rectangles;
// this converts between them.
void fill(engine::Painter& p, const Rect& r, const vec4& c, float radius = 0.0f) {
    p.rect(r.center(), r.size() * 0.5f, c, radius);
}

// The strips lie inside R. The side strips are shortened by W at both ends so that no corner is
// painted twice, which would show with a translucent colour: at 100 high and W = 2 they are 96
// long.
void outline(engine::Painter& p, const Rect& r, const vec4& c, float w) {
    p.rect({r.center().x, r.max.y - w / 2}, {r.size().x / 2, w / 2}, c);
    p.rect({r.center().x, r.min.y + w / 2}, {r.size().x / 2, w / 2}, c);
    p.rect({r.min.x + w / 2, r.center().y}, {w / 2, r.size().y / 2 - w}, c);
    p.rect({r.max.x - w / 2, r.center().y}, {w / 2, r.size().y / 2 - w}, c);
}

void dashed(engine::Painter& p, vec2 a, vec2 b, const vec4& c, float w, float dash = 8.0f) {
    const vec2 d = b - a;
    const float len = glm::length(d);
    // Dropping lines under a pixel also keeps the division below away from zero.
    if (len < 1.0f) return;
    const vec2 u = d / len;
    const float angle = std::atan2(u.y, u.x);
    // A gap is as long as a dash, and the last dash is cut at the end: for len 20 and dash 8 the
    // dashes run 0 to 8 and 16 to 20.
    for (float t = 0.0f; t < len; t += dash * 2.0f) {
        const float e = std::min(len, t + dash);
        p.rect(a + u * ((t + e) * 0.5f), {(e - t) * 0.5f, w * 0.5f}, c, 0.0f, 0.0f, angle);
    }
}

std::string num(float v, int decimals = 2) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    std::string s = buf;
    // A tiny negative rounds to a zero with a sign: -0.001 prints as "-0.00" and is shown as
    // "0.00". Only one and two decimals are covered, the two forms used here.
    if (s == "-0.00" || s == "-0.0") s = s.substr(1);
    return s;
}

/// Half the width and the half heights of the view a phone of each shape shows of the stage.
struct PhoneFrame {
    float halfWidth;
    float halfHeight;
    const char* label;
};
PhoneFrame phoneFrame(bool tall) {
    const float aspect = tall ? 9.0f / 19.5f : 9.0f / 16.0f;
    // The height comes from the game's own camera rule, so the frame drawn in the editor follows
    // any change to it. The width follows from the height and the aspect.
    const float h = game::FixAspectFor2DCamera::fittedSize(aspect, 5.0f);
    return {h * aspect, h, tall ? "9:19.5" : "9:16"};
}

}  // namespace

EditorView::EditorView(EditorSession& session) : session_(session) {}

void EditorView::layout(glm::ivec2 size) {
    // An empty canvas marks the first layout. Only that one fits the view; later resizes keep the
    // designer's centre and zoom.
    const bool first = canvas_.size().x <= 0.0f;
    // The floor keeps the canvas from vanishing between the panels: at 900 by 600 it is still 900
    // - 244 - 336 = 320 wide and 600 - 54 - 30 = 516 high.
    size_ = glm::max(size, glm::ivec2(900, 600));
    const float w = float(size_.x), h = float(size_.y);
    top_ = Rect{{0, h - kTop}, {w, h}};
    status_ = Rect{{0, 0}, {w, kStatus}};
    left_ = Rect{{0, kStatus}, {kLeft, h - kTop}};
    right_ = Rect{{w - kRight, kStatus}, {w, h - kTop}};
    canvas_ = Rect{{kLeft, kStatus}, {w - kRight, h - kTop}};
    if (first) fit();
}

vec2 EditorView::toWorld(vec2 p) const {
    // Pixels per world unit, the same on both axes. A canvas 600 high with halfHeight_ 5 gives 60,
    // so a point 120 pixels right of the canvas centre lies 2 units right of center_.
    const float ppu = canvas_.size().y / (2.0f * halfHeight_);
    return center_ + (p - canvas_.center()) / ppu;
}

// The exact inverse of toWorld. The two must change together, or pieces would be picked beside
// where their outlines are drawn.
vec2 EditorView::toWindow(vec2 w) const {
    const float ppu = canvas_.size().y / (2.0f * halfHeight_);
    return canvas_.center() + (w - center_) * ppu;
}

void EditorView::fit() {
    const PhoneFrame tall = phoneFrame(true);
    const float aspect = std::max(0.2f, canvas_.size().x / std::max(1.0f, canvas_.size().y));
    center_ = vec2(0.0f);
    // The larger of two needs: the tall phone's height with 0.6 to spare, and a half width of 3.5
    // + 0.9 = 4.4 that shows both patrol lines. Half the width is halfHeight_ * aspect, so at
    // aspect 0.5 the second asks for 8.8.
    halfHeight_ = std::max(tall.halfHeight + 0.6f, (kPatrol + 0.9f) / aspect);
}

// Gives the preview the same centre and half height that toWindow uses, which is what makes the
// outlines and handles land on the pieces. It has to follow any change of either value.
void EditorView::frameCamera() { session_.preview().frame(center_, halfHeight_); }

// A factor below 1 zooms in. The world point under AROUND is taken before and after the change and
// the centre moves by the difference, so that point stays put: 4 units right of the centre at half
// height 10 becomes 2 at half height 5, and the centre moves 2 to the right.
void EditorView::zoom(float factor, vec2 around) {
    const vec2 w = toWorld(around);
    halfHeight_ = std::clamp(halfHeight_ * factor, 1.5f, 40.0f);
    center_ += w - toWorld(around);
}

Rect EditorView::phoneScreen() const {
    const glm::ivec2 s = playSize();
    const vec2 c = canvas_.center();
    // Only the lower corner is rounded down and the size is then added, so the rectangle sits on
    // whole pixels and measures exactly playSize.
    return Rect{glm::floor(c - vec2(s) * 0.5f), glm::floor(c - vec2(s) * 0.5f) + vec2(s)};
}

glm::ivec2 EditorView::playSize() const {
    const float aspect = tall_ ? 9.0f / 19.5f : 9.0f / 16.0f;
    // The 90 pixels leave room above and below for the phone's body. A canvas 990 high gives a
    // screen 900 high and, at 9:16, 506.25 wide, cut to 506.
    const float h = std::floor(canvas_.size().y - 90.0f);
    const float w = std::floor(h * aspect);
    return {int(w), int(h)};
}

bool EditorView::mayClose() {
    // An idea being typed counts as typed.
    if (editingIdea_) {
        session_.model().setIdea(ideaText_);
        editingIdea_ = false;
    }
    // The first request with unsaved edits is refused, and paintStatus then shows the warning; the
    // second is granted. The session's destructor still writes a recovery copy when there is a
    // data folder.
    if (!session_.model().dirty() || closeAsked_) return true;
    closeAsked_ = true;
    return false;
}

bool EditorView::pieceBox(int id, Box& out) { return session_.preview().bounds(id, out); }

// Returns 0 when nothing is hit, which the selection also uses for no piece.
int EditorView::pick(vec2 w) {
    int best = 0;
    float bestArea = 1e30f;
    for (const Piece& p : session_.model().document().pieces()) {
        Box b;
        if (!pieceBox(p.id, b)) continue;
        // A little grace around thin pieces, so a bridge is easy to take.
        const vec2 grow = glm::max(vec2(0.0f), vec2(0.12f) - b.size() * 0.5f);
        // Each half size is brought up to at least 0.12: a piece of 2.0 by 0.1 grows by 0.07 above
        // and below and can be hit over a height of 0.24, while its width stays.
        Box g{b.min - grow, b.max + grow};
        if (!g.contains(w)) continue;
        // The smallest box wins, so a small piece in front of a large one can still be picked. The
        // area is that of the box before growing, and of two equal ones the earlier in the
        // document stays.
        if (b.area() < bestArea) {
            bestArea = b.area();
            best = p.id;
        }
    }
    return best;
}

// Gives the index of the handle under a window point, or -1 when there is none, including when the
// selected piece cannot be resized. The reach is 9 pixels in the window, so handles are as easy to
// take at any zoom.
int EditorView::handleAt(vec2 p) {
    const Piece* piece = session_.model().selectedPiece();
    if (!piece || !piece->kind().resizable) return -1;
    Box b;
    if (!pieceBox(piece->id, b)) return -1;
    const vec2 lo = toWindow(b.min), hi = toWindow(b.max), mid = (lo + hi) * 0.5f;
    // The order is part of a contract: canvasDrag decides by index which edges move, and
    // paintCanvas draws the handles from the same list. It starts at the bottom left and runs
    // along the bottom, up the right side and back.
    const vec2 spots[8] = {{lo.x, lo.y}, {mid.x, lo.y}, {hi.x, lo.y}, {hi.x, mid.y},
                           {hi.x, hi.y}, {mid.x, hi.y}, {lo.x, hi.y}, {lo.x, mid.y}};
    for (int i = 0; i < 8; ++i)
        if (glm::length(p - spots[i]) <= 9.0f) return i;
    return -1;
}

// --- input ---------------------------------------------------------------------------------

void EditorView::input(const engine::Pointer& pointer, const engine::DesktopInput& keys) {
    EditorModel& model = session_.model();
    pointer_ = pointer.position;
    pointerInCanvas_ = canvas_.contains(pointer_);
    hoverWidget_.clear();
    // Walked from the last painted to the first, so where two widgets overlap the one drawn on top
    // takes the pointer. The list is that of the last paint.
    for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it)
        if (it->rect.contains(pointer_)) {
            hoverWidget_ = it->id;
            break;
        }
    // While the idea is being typed its editor takes the whole frame's keys, so letters such as p
    // or g do not also start a play or switch the grid.
    if (!typeIdea(pointer, keys))
        for (const auto& k : keys.pressed) key(k);
    if (keys.wheel != 0.0f) {
        // One notch of +1 multiplies the half height by 0.88, so 10 becomes 8.8; -1 divides by it.
        // Opposite notches cancel out unless the zoom limits step in.
        if (pointerInCanvas_) zoom(std::pow(0.88f, keys.wheel), pointer_);
        else if (left_.contains(pointer_)) paletteScroll_ = std::max(0.0f, paletteScroll_ - keys.wheel * 40.0f);
        else if (right_.contains(pointer_)) inspectorScroll_ = std::max(0.0f, inspectorScroll_ - keys.wheel * 40.0f);
    }
    // Panning with the right or middle button, wherever the press began.
    if (keys.secondaryHeld && (panning_ || pointerInCanvas_)) {
        // Both points are converted with the same centre, so their difference is purely the
        // pointer's travel in world units. Moving the centre against it keeps the grabbed spot
        // under the pointer.
        if (panning_) center_ -= toWorld(pointer_) - toWorld(lastPan_);
        panning_ = true;
        lastPan_ = pointer_;
    } else {
        panning_ = false;
    }

    if (pointer.wentDown) {
        pressAt_ = pointer_;
        // Remembered so that a click counts only when press and release fall on the same widget;
        // sliding off before letting go cancels it.
        pressedWidget_ = hoverWidget_;
        // Palette cards carry no click handler. Their id is enough to start a drag here, and
        // canvasRelease decides whether it was a drop or a plain click.
        if (pressedWidget_.rfind("kind:", 0) == 0) {
            drag_ = Drag::Palette;
            dragKind_ = pressedWidget_.substr(5);
            dragMoved_ = false;
        } else if (pressedWidget_.empty() && pointerInCanvas_) {
            canvasPress(pointer_, keys);
        }
    }
    // Press, drag and release are handled in this order, so events that arrive together in one
    // frame still run through their steps.
    if (pointer.held && drag_ != Drag::None) canvasDrag(pointer_);
    if (pointer.wentUp) {
        if (drag_ != Drag::None) {
            canvasRelease(pointer_);
        } else if (!pressedWidget_.empty() && pressedWidget_ == hoverWidget_) {
            for (auto& w : widgets_)
                if (w.id == pressedWidget_ && w.enabled && w.click) {
                    auto click = w.click;  // the handler may rebuild the widgets
                    click();
                    break;
                }
        }
        // Cleared only after canvasRelease, which compares it with hoverWidget_ to recognise a
        // click on a palette card.
        pressedWidget_.clear();
    }
    // Nothing is marked as hovered during a drag or under a widget, where a press would not pick
    // the piece anyway.
    hoverPiece_ = pointerInCanvas_ && drag_ == Drag::None && hoverWidget_.empty() ? pick(toWorld(pointer_)) : 0;
    (void)model;
}

namespace {

/// Puts TYPED into TEXT at byte CARET (moved past it) a whole character at a time, dropping
/// control characters and malformed bytes (the file must stay valid UTF-8), up to a line's worth.
void insertTyped(std::string& text, std::size_t& caret, const std::string& typed) {
    constexpr std::size_t kLongest = 200;
    std::size_t pos = 0;
    while (pos < typed.size()) {
        const std::size_t start = pos;
        const char32_t c = engine::Font::nextCodepoint(typed, pos);
        const std::string_view bytes(typed.data() + start, pos - start);
        // The fewest bytes UTF-8 needs for this character: 1 below 0x80, then 2, 3 and 4. A longer
        // encoding of the same character is malformed, and the size comparison below catches it.
        const std::size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // A question mark decoded from anything but a question mark is taken as the decoder's
        // answer to bytes it could not read. Surrogates and values past 0x10FFFF are no characters
        // either.
        const bool malformed = (c == U'?' && bytes != "?") || bytes.size() != shortest || (c >= 0xD800 && c <= 0xDFFF) ||
                               c > 0x10FFFF;
        if (malformed || c < 0x20 || c == 0x7F) continue;
        // The limit counts bytes, not characters: at 199 bytes a two-byte letter no longer fits.
        // The loop ends there instead of skipping it, so later, shorter characters do not slip in
        // out of context.
        if (text.size() + bytes.size() > kLongest) break;
        text.insert(caret, bytes);
        caret += bytes.size();
    }
}

/// The byte where the character before (BACK) or after POS in UTF-8 TEXT begins.
std::size_t stepChar(const std::string& text, std::size_t pos, bool back) {
    // In UTF-8 every byte after a character's first has the form 10xxxxxx. Stepping over those
    // lands on a first byte: in the bytes 61 C3 A9, going back from 3 passes A9 and stops at 1.
    auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    if (back) {
        if (pos == 0) return 0;
        do --pos;
        while (pos > 0 && continuation(pos));
        return pos;
    }
    if (pos >= text.size()) return text.size();
    do ++pos;
    while (pos < text.size() && continuation(pos));
    return pos;
}

}  // namespace

// Answers true for the whole frame in which editing ends, too, so the Enter or Escape that ended
// it is not handled again as a shortcut by key.
bool EditorView::typeIdea(const engine::Pointer& pointer, const engine::DesktopInput& keys) {
    if (!editingIdea_) return false;
    EditorModel& model = session_.model();
    auto finish = [&](bool keep) {
        if (keep) model.setIdea(ideaText_);
        editingIdea_ = false;
    };
    // The frame's text goes in where it was typed among the keys.
    std::size_t typed = 0;
    auto typeUpTo = [&](std::size_t end) {
        // The end is cut to the text's length and typed only moves forward, so each byte is
        // inserted at most once however the keys' positions repeat.
        end = std::min(end, keys.text.size());
        if (end <= typed) return;
        insertTyped(ideaText_, ideaCaret_, keys.text.substr(typed, end - typed));
        typed = end;
    };
    // A press anywhere else ends the editing and keeps the text.
    if (pointer.wentDown && hoverWidget_ != "idea") finish(true);
    for (const auto& k : keys.pressed) {
        // Once a key has ended the editing, the rest of the frame's keys and text are dropped.
        if (!editingIdea_) break;
        // Keeps text and keys in the order they were typed. With the text "ab" and a Backspace
        // after its first byte, "a" goes in, is erased again, and "b" follows after the loop,
        // leaving "b".
        typeUpTo(k.textBefore);
        if (k.code == engine::key::Enter) finish(true);
        else if (k.code == engine::key::Escape) finish(false);
        else if (k.code == 's' && k.ctrl) {
            // The idea must reach the model before the save, as the file is written from the
            // model.
            finish(true);
            session_.save();
        } else if (k.code == engine::key::Backspace) {
            // One character, however many bytes it takes.
            const std::size_t from = stepChar(ideaText_, ideaCaret_, true);
            ideaText_.erase(from, ideaCaret_ - from);
            ideaCaret_ = from;
        } else if (k.code == engine::key::Delete) {
            // At the end of the text stepChar returns the length itself, so the count is 0 and
            // nothing is erased.
            ideaText_.erase(ideaCaret_, stepChar(ideaText_, ideaCaret_, false) - ideaCaret_);
        } else if (k.code == engine::key::Left || k.code == engine::key::Right) {
            ideaCaret_ = stepChar(ideaText_, ideaCaret_, k.code == engine::key::Left);
        } else if (k.code == engine::key::Home || k.code == engine::key::Up) {
            ideaCaret_ = 0;
        } else if (k.code == engine::key::End || k.code == engine::key::Down) {
            ideaCaret_ = ideaText_.size();
        }
    }
    // What was typed after the last key of the frame, or all of it when no key was pressed.
    if (editingIdea_) typeUpTo(keys.text.size());
    return true;
}

void EditorView::key(const engine::DesktopInput::KeyPress& keys) {
    EditorModel& model = session_.model();
    const int code = keys.code;
    const int sel = model.selected();
    const float step = keys.shift ? EditorModel::kGrid * 10 : EditorModel::kGrid;
    // Every Ctrl combination ends in this block, known or not, so Ctrl+R or Ctrl+P never falls
    // through to the plain letters below.
    if (keys.ctrl) {
        switch (code) {
            case 'z':
                if (keys.shift) model.redo();
                else model.undo();
                return;
            case 'y': model.redo(); return;
            case 's': session_.save(); return;
            case 'd':
                if (sel) model.duplicate(sel);
                return;
            case '0': fit(); return;
            default: return;
        }
    }
    switch (code) {
        case engine::key::Delete:
        case engine::key::Backspace:
            if (sel) model.remove(sel);
            break;
        case engine::key::Escape: model.select(0); break;
        case engine::key::Left:
        case engine::key::Right:
        case engine::key::Up:
        case engine::key::Down:
            if (const Piece* p = model.selectedPiece()) {
                vec2 d(0.0f);
                if (code == engine::key::Left) d.x = -step;
                if (code == engine::key::Right) d.x = step;
                if (code == engine::key::Up) d.y = step;
                if (code == engine::key::Down) d.y = -step;
                // The new place is counted from the document's position at each press, so several
                // arrow presses in one frame add up.
                model.move(p->id, piecePosition(p->object) + d);
            }
            break;
        case engine::key::Tab: {
            const auto& pieces = model.document().pieces();
            if (pieces.empty()) break;
            std::size_t i = 0;
            while (i < pieces.size() && pieces[i].id != sel) ++i;
            // The remainder wraps round: with three pieces and the last one selected, (2 + 1) % 3
            // = 0 selects the first.
            model.select(pieces[(i + 1) % pieces.size()].id);
            break;
        }
        case 'p':
        case engine::key::F1 + 4:  // F5
            // Only a request for the owner of the view: 1 asks for a play and 2 for a recorded
            // one, the same values the Play and Record buttons set.
            pendingPlay = 1;
            break;
        case 'r': pendingPlay = 2; break;
        case 'g': grid_ = !grid_; break;
        case 'f': tall_ = !tall_; break;
        case '=':
        // The steps of plus and minus are each other's inverse, so one of each restores the zoom
        // unless a limit cut one short.
        case '+': zoom(0.85f, canvas_.center()); break;
        case '-': zoom(1.0f / 0.85f, canvas_.center()); break;
        default: break;
    }
}

void EditorView::canvasPress(vec2 at, const engine::DesktopInput& keys) {
    (void)keys;
    EditorModel& model = session_.model();
    dragMoved_ = false;
    // Handles are tried before pieces, because they reach past the selected piece's box and may
    // lie over a neighbour, which would otherwise be selected instead.
    const int h = handleAt(at);
    if (h >= 0) {
        drag_ = Drag::Resize;
        handle_ = h;
        dragId_ = model.selected();
        pieceBox(dragId_, dragBox_);
        const Piece* p = model.selectedPiece();
        // Taken from the document, not from the preview's bounds: a piece's picture may be larger
        // or smaller than the size its resize works with.
        const vec2 size = pieceSize(p->kind(), p->object), pos = piecePosition(p->object);
        dragLo_ = pos - size * 0.5f;
        dragHi_ = pos + size * 0.5f;
        return;
    }
    const vec2 w = toWorld(at);
    const int id = pick(w);
    // A press on empty stage gives 0 and so clears the selection.
    model.select(id);
    if (id) {
        drag_ = Drag::Move;
        dragId_ = id;
        dragPosition_ = piecePosition(model.document().piece(id)->object);
        // Keeps the piece from jumping its centre to the pointer: a piece at x = 1 grabbed at x =
        // 1.3 has an offset of -0.3, which is added back at every drag step.
        grabOffset_ = dragPosition_ - w;
    } else {
        drag_ = Drag::Pan;
        // For a pan the same field holds the world point that was grabbed instead of an offset.
        grabOffset_ = w;
    }
}

void EditorView::canvasDrag(vec2 at) {
    // Three pixels of slack let a click select without nudging the piece. Once passed, the flag
    // stays set, so dragging back near the start remains a drag.
    if (glm::length(at - pressAt_) > 3.0f) dragMoved_ = true;
    if (!dragMoved_) return;
    EditorModel& model = session_.model();
    const vec2 w = toWorld(at);
    switch (drag_) {
        case Drag::Move:
            // Snapped after the offset is added, so that the piece's own position lands on the
            // grid and not the point it was grabbed at. The document stays untouched until
            // release, which makes the drag one edit.
            dragPosition_ = EditorModel::snap(w + grabOffset_);
            session_.preview().showAt(dragId_, dragPosition_, vec2(1.0f));
            break;
        case Drag::Resize: {
            const Piece* p = model.document().piece(dragId_);
            if (!p) break;
            // Both edges are worked out afresh from the unchanged document at each step, so edges
            // the handle does not move stay exact and no error builds up along the drag.
            const vec2 size = pieceSize(p->kind(), p->object), pos = piecePosition(p->object);
            vec2 lo = pos - size * 0.5f, hi = pos + size * 0.5f;
            const vec2 s = EditorModel::snap(w);
            const float g = EditorModel::kGrid;
            // Handles go round from the bottom left: corners move two edges, sides one.
            if (handle_ == 0 || handle_ == 6 || handle_ == 7) lo.x = std::min(s.x, hi.x - g);
            // A dragged edge stops one grid step short of the opposite one, so a size never turns
            // zero or negative: with lo.x = 1, pulling the right edge to 0 leaves hi.x at 1 + g.
            if (handle_ == 2 || handle_ == 3 || handle_ == 4) hi.x = std::max(s.x, lo.x + g);
            if (handle_ == 0 || handle_ == 1 || handle_ == 2) lo.y = std::min(s.y, hi.y - g);
            if (handle_ == 4 || handle_ == 5 || handle_ == 6) hi.y = std::max(s.y, lo.y + g);
            dragLo_ = lo;
            dragHi_ = hi;
            // The preview takes a scale relative to the document's size, so a width going from 2
            // to 3 is shown at 1.5. The lower bound keeps a size of zero from dividing.
            session_.preview().showAt(dragId_, (lo + hi) * 0.5f, (hi - lo) / glm::max(size, vec2(1e-3f)));
            break;
        }
        // w is read through the centre as already moved, so it differs from the grabbed point only
        // by what is still to be made up. Subtracting that brings the grabbed point back under the
        // pointer.
        case Drag::Pan: center_ -= w - grabOffset_; break;
        default: break;
    }
}

void EditorView::canvasRelease(vec2 at) {
    EditorModel& model = session_.model();
    const Drag d = drag_;
    drag_ = Drag::None;
    switch (d) {
        case Drag::Move:
            // A press without movement only selects; writing the position anyway could add a step
            // to undo.
            if (dragMoved_) model.move(dragId_, dragPosition_);
            break;
        case Drag::Resize:
            if (dragMoved_) model.resize(dragId_, dragLo_, dragHi_);
            break;
        case Drag::Palette:
            // A drop outside the canvas places nothing. A card that was clicked without dragging
            // puts its piece in the middle of the current view.
            if (canvas_.contains(at) && dragMoved_) placeFromPalette(dragKind_, toWorld(at));
            else if (!dragMoved_ && pressedWidget_ == hoverWidget_) placeFromPalette(dragKind_, center_);
            break;
        default: break;
    }
    // The preview shows the document again (a drag that changed nothing leaves no trace).
    if ((d == Drag::Move || d == Drag::Resize) && dragMoved_) session_.forceRefresh();
    session_.refresh();
}

void EditorView::placeFromPalette(const std::string& kind, vec2 at) {
    // An id the catalogue does not know is ignored.
    const PieceKind* k = kindById(kind);
    if (!k) return;
    session_.model().place(kind, at);
}

// Handles only the play view's own widgets and Escape. Stopping is left as the pendingStop flag,
// so the play is not torn down from within its own input handling.
void EditorView::playInput(const engine::Pointer& pointer, const engine::DesktopInput& keys) {
    pointer_ = pointer.position;
    hoverWidget_.clear();
    for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it)
        if (it->rect.contains(pointer_)) {
            hoverWidget_ = it->id;
            break;
        }
    if (keys.pressedKey(engine::key::Escape)) pendingStop = true;
    if (pointer.wentDown) pressedWidget_ = hoverWidget_;
    if (pointer.wentUp) {
        if (!pressedWidget_.empty() && pressedWidget_ == hoverWidget_)
            for (auto& w : widgets_)
                if (w.id == pressedWidget_ && w.click) {
                    // Copied before the call for the same reason as in input: the entry in the
                    // list may not outlive its handler.
                    auto click = w.click;
                    click();
                    break;
                }
        pressedWidget_.clear();
    }
}

// --- painting ------------------------------------------------------------------------------

float EditorView::text(engine::Painter& p, engine::RenderSystem& r, const std::string& s, vec2 at, float size,
                       const vec4& color, vec2 align, bool bold) {
    const engine::Font* f = r.font(bold);
    if (!f || s.empty()) return 0.0f;
    // Returns the width of the painted text, or 0 with no font or no text, so callers can lay
    // things out beside it.
    return p.text(*f, s, at, size, color, align).x;
}

// Paints downwards from TOPLEFT and returns the height used, which callers take off their y to
// place what follows.
float EditorView::paragraph(engine::Painter& p, engine::RenderSystem& r, const std::string& s, vec2 topLeft,
                            float width, float size, const vec4& color) {
    const engine::Font* f = r.font(false);
    if (!f || s.empty()) return 0.0f;
    // Breaks at spaces so that each line fits WIDTH.
    std::vector<std::string> lines;
    std::string line, word;
    auto flush = [&] {
        if (word.empty()) return;
        const std::string tryLine = line.empty() ? word : line + " " + word;
        // A line is broken before the word that would overflow it. A single word wider than WIDTH
        // is kept whole on a line of its own, since an empty line takes whatever comes.
        if (!line.empty() && f->measure(tryLine, size) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = tryLine;
        }
        word.clear();
    };
    for (char c : s) {
        if (c == ' ') flush();
        else if (c == '\n') {
            flush();
            // The line is added even when empty, so two line breaks in a row leave a blank line.
            lines.push_back(line);
            line.clear();
        } else {
            word += c;
        }
    }
    flush();
    if (!line.empty()) lines.push_back(line);
    // The text is aligned on its vertical middle, hence the half line below. At size 12.5 a line
    // takes 16.25, so two lines are centred 8.125 and 24.375 below the top and the result is 32.5.
    const float lh = size * 1.3f;
    for (std::size_t i = 0; i < lines.size(); ++i)
        p.text(*f, lines[i], {topLeft.x, topLeft.y - lh * (float(i) + 0.5f)}, size, color, {0.0f, 0.5f});
    return lh * float(lines.size());
}

void EditorView::scrollBar(engine::Painter& p, const Rect& panel, float scroll, float overflow) {
    if (overflow <= 0.0f) return;
    // The thumb is to the panel as the panel is to the content. A span of 600 with an overflow of
    // 200 shows 0.75, so the thumb is 450 long before its margins, and a scroll of 100 puts its
    // top 150 * 0.5 = 75 below the panel's.
    const float span = panel.size().y, shown = span / (span + overflow);
    const float top = panel.max.y - (span - span * shown) * (scroll / overflow);
    fill(p, Rect{{panel.max.x - 7, top - span * shown + 4}, {panel.max.x - 4, top - 4}}, alpha(theme::dim, 0.5f), 1.5f);
}

Rect EditorView::clipped(const Rect& rect) const {
    // An empty clip means none is set. Otherwise the clickable area is cut to the panel, so the
    // part of a button scrolled out of sight takes no clicks from the bar drawn over it.
    if (widgetClip_.size().x <= 0.0f) return rect;
    return Rect{glm::max(rect.min, widgetClip_.min), glm::min(rect.max, widgetClip_.max)};
}

Rect EditorView::button(engine::Painter& p, engine::RenderSystem& r, const Rect& rect, const std::string& label,
                        const std::string& id, std::function<void()> click, int style, bool enabled, const char* icon) {
    // The handler runs later, from input or playInput, so it must not hold references to a
    // painting function's plain locals. Handlers are looked up by id, which therefore has to be
    // unique within a frame.
    widgets_.push_back(Widget{clipped(rect), id, std::move(click), enabled});
    const bool hot = enabled && hovered(id);
    const bool down = hot && pressedWidget_ == id;
    vec4 bg = hot ? theme::cardHover : theme::card, fg = theme::text;
    // Styles: 0 is a plain card, 1 the accent, 2 play, 3 record, and 4 marks the chosen one of
    // several options. A disabled button looks the same in every style.
    if (style == 1) bg = hot ? vec4(0.40f, 0.69f, 1.0f, 1) : theme::accent;
    if (style == 2) bg = hot ? vec4(0.33f, 0.80f, 0.49f, 1) : theme::play;
    if (style == 3) bg = hot ? vec4(0.96f, 0.42f, 0.42f, 1) : theme::record;
    if (style == 4) bg = hot ? vec4(0.26f, 0.36f, 0.52f, 1) : vec4(0.22f, 0.31f, 0.46f, 1);
    if (style >= 1 && style <= 3) fg = vec4(1.0f);
    if (!enabled) {
        bg = alpha(theme::card, 0.6f);
        fg = theme::faint;
    }
    if (down) bg = alpha(bg, 0.8f);
    fill(p, rect, bg, 6.0f);
    float x = rect.center().x;
    const float textSize = 14.0f;
    const float textWidth = r.font(true) ? r.font(true)->measure(label, textSize) : 0.0f;
    const float iconSize = icon ? 16.0f : 0.0f;
    const float gap = icon && !label.empty() ? 7.0f : 0.0f;
    // Icon, gap and label are centred as one group: 16 + 7 + a label of 40 make 63, so the group
    // starts 31.5 left of the middle.
    float start = x - (iconSize + gap + textWidth) * 0.5f;
    if (icon) {
        if (const engine::AtlasRegion* reg = r.icons().find(icon)) {
            const vec2 c(start + iconSize * 0.5f, rect.center().y);
            p.sprite(*reg, c - vec2(iconSize * 0.5f), c + vec2(iconSize * 0.5f), fg);
        } else if (std::string(icon) == "dot") {
            // A name missing from the icon atlas still draws if it is "dot": a square of half size
            // 5.5 with a corner radius of 5.5 is a circle.
            p.rect({start + iconSize * 0.5f, rect.center().y}, vec2(5.5f), fg, 5.5f);
        }
    }
    text(p, r, label, {start + iconSize + gap, rect.center().y}, textSize, fg, {0.0f, 0.5f}, true);
    return rect;
}

void EditorView::paint(engine::Painter& p, engine::RenderSystem& r) {
    // The widgets are listed anew in painting order, which input reads backwards. The canvas comes
    // first so that the panels and bars cover whatever reaches over its edge.
    widgets_.clear();
    p.setLayer(engine::PaintLayer::Screen);
    paintCanvas(p, r);
    paintTopBar(p, r);
    paintPalette(p, r);
    paintInspector(p, r);
    paintStatus(p, r);
}

void EditorView::paintSwatch(engine::Painter& p, const PieceKind& k, const Rect& box, float a) {
    const vec2 c = box.center();
    // All shapes are scaled by the box's shorter side, so one drawing serves both the palette
    // cards and the 46 pixel swatch in the inspector.
    const float s = std::min(box.size().x, box.size().y);
    const vec4 col = alpha(k.color, a);
    const vec4 darker = alpha(vec4(vec3(k.color) * 0.7f, 1.0f), a);
    const std::string& id = k.id;
    if (id == "block" || id == "slider" || id == "bombblock") {
        p.rect(c, vec2(s * 0.32f), col, 4.0f);
        outline(p, Rect{c - vec2(s * 0.32f), c + vec2(s * 0.32f)}, darker, 2.0f);
        if (id == "slider") {
            p.rect(c + vec2(-s * 0.47f, 0), {s * 0.07f, s * 0.03f}, alpha(theme::text, a));
            p.rect(c + vec2(s * 0.47f, 0), {s * 0.07f, s * 0.03f}, alpha(theme::text, a));
        }
        if (id == "bombblock") p.rect(c, vec2(s * 0.1f), alpha(vec4(0.2f, 0.2f, 0.22f, 1), a), s * 0.1f);
    } else if (id == "spiked") {
        p.rect(c, vec2(s * 0.28f), col, 3.0f);
        for (int i = -1; i <= 1; ++i) {
            // 0.785 radians is an eighth of a turn, which stands a small square on its corner, so
            // the half outside the body reads as a spike.
            p.rect(c + vec2(i * s * 0.2f, s * 0.3f), vec2(s * 0.07f), alpha(theme::dim, a), 0.0f, 0.0f, 0.785f);
            p.rect(c + vec2(i * s * 0.2f, -s * 0.3f), vec2(s * 0.07f), alpha(theme::dim, a), 0.0f, 0.0f, 0.785f);
        }
    } else if (id == "bridge") {
        p.rect(c, {s * 0.48f, s * 0.07f}, col, 2.0f);
        for (int i = -2; i <= 2; ++i) p.rect(c + vec2(i * s * 0.19f, 0), {1.0f, s * 0.07f}, darker);
    } else if (id == "ledge") {
        p.rect(c + vec2(0, -s * 0.06f), {s * 0.45f, s * 0.22f}, alpha(vec4(0.55f, 0.4f, 0.28f, 1), a), 3.0f);
        p.rect(c + vec2(0, s * 0.19f), {s * 0.45f, s * 0.06f}, col, 3.0f);
    } else if (id == "wall" || id == "stone") {
        const vec2 half = id == "wall" ? vec2(s * 0.12f, s * 0.36f) : vec2(s * 0.3f, s * 0.2f);
        p.rect(c, half, col, 3.0f);
    } else if (id == "water") {
        p.rect(c + vec2(0, -s * 0.05f), {s * 0.45f, s * 0.25f}, col, 4.0f);
        p.rect(c + vec2(0, s * 0.18f), {s * 0.45f, s * 0.04f}, alpha(vec4(0.75f, 0.9f, 1, 1), a), 2.0f);
    } else if (id == "trap") {
        p.rect(c + vec2(0, -s * 0.12f), {s * 0.42f, s * 0.06f}, alpha(vec4(0.3f, 0.3f, 0.34f, 1), a));
        for (int i = 0; i < 4; ++i)
            p.rect(c + vec2((i - 1.5f) * s * 0.2f, -s * 0.03f), vec2(s * 0.075f), col, 0.0f, 0.0f, 0.785f);
    } else if (id == "goal") {
        p.rect(c + vec2(0, -s * 0.2f), {s * 0.4f, s * 0.06f}, col, 2.0f);
        p.rect(c + vec2(s * 0.25f, s * 0.05f), {1.5f, s * 0.22f}, alpha(vec4(0.9f, 0.9f, 0.92f, 1), a));
        p.rect(c + vec2(s * 0.13f, s * 0.18f), {s * 0.11f, s * 0.08f}, alpha(vec4(0.95f, 0.25f, 0.25f, 1), a));
    } else if (id == "treasure") {
        p.rect(c, {s * 0.3f, s * 0.22f}, alpha(vec4(0.6f, 0.38f, 0.18f, 1), a), 3.0f);
        p.rect(c + vec2(0, s * 0.05f), {s * 0.3f, s * 0.04f}, col);
        p.rect(c, vec2(s * 0.05f), col, 2.0f);
    } else if (id == "chara" || id == "armed") {
        p.rect(c + vec2(0, s * 0.2f), vec2(s * 0.14f), alpha(vec4(0.98f, 0.8f, 0.62f, 1), a), s * 0.14f);
        p.rect(c + vec2(0, -s * 0.1f), {s * 0.13f, s * 0.18f}, id == "chara" ? alpha(theme::accent, a) : col, 4.0f);
        if (id == "armed") p.rect(c + vec2(s * 0.2f, -s * 0.06f), {s * 0.12f, s * 0.035f}, alpha(vec4(0.1f, 0.1f, 0.1f, 1), a));
    } else if (id == "bat") {
        p.rect(c, vec2(s * 0.13f), col, s * 0.13f);
        p.rect(c + vec2(-s * 0.22f, s * 0.04f), {s * 0.15f, s * 0.05f}, col, 3.0f, 0.0f, 0.4f);
        p.rect(c + vec2(s * 0.22f, s * 0.04f), {s * 0.15f, s * 0.05f}, col, 3.0f, 0.0f, -0.4f);
    } else if (id == "bear") {
        p.rect(c + vec2(0, -s * 0.08f), {s * 0.28f, s * 0.2f}, col, s * 0.16f);
        p.rect(c + vec2(s * 0.2f, s * 0.14f), vec2(s * 0.13f), col, s * 0.13f);
    } else if (id == "bomb") {
        // A pale rim: a black ball on a dark card is hard to see.
        p.rect(c + vec2(0, -s * 0.04f), vec2(s * 0.245f), alpha(vec4(0.62f, 0.66f, 0.72f, 1), a), s * 0.245f);
        p.rect(c + vec2(0, -s * 0.04f), vec2(s * 0.22f), col, s * 0.22f);
        p.rect(c + vec2(s * 0.12f, s * 0.24f), {s * 0.03f, s * 0.08f}, alpha(vec4(0.8f, 0.7f, 0.5f, 1), a), 0.0f, 0.0f, -0.5f);
        p.rect(c + vec2(s * 0.17f, s * 0.33f), vec2(s * 0.05f), alpha(theme::warn, a), s * 0.05f);
    } else {
        // A kind without a drawing of its own gets a plain square in its colour, so new kinds can
        // be added to the catalogue first.
        p.rect(c, vec2(s * 0.3f), col, 4.0f);
    }
}

void EditorView::paintCanvas(engine::Painter& p, engine::RenderSystem& r) {
    EditorModel& model = session_.model();
    p.setClip(canvas_.min, canvas_.max);
    const vec2 wlo = toWorld(canvas_.min);


    // What the chosen phone shows; outside it, dimmed.
    const PhoneFrame active = phoneFrame(tall_), other = phoneFrame(!tall_);
    // Placed around the world's origin and not around center_, so it moves with the stage when the
    // view is panned.
    const Rect frame{toWindow({-active.halfWidth, -active.halfHeight}), toWindow({active.halfWidth, active.halfHeight})};
    const vec4 shade(0.02f, 0.03f, 0.05f, 0.46f);
    // The left and right shades run the full height, and the top and bottom ones only span the
    // frame between them, so the translucent corners are not darkened twice.
    fill(p, Rect{canvas_.min, {frame.min.x, canvas_.max.y}}, shade);
    fill(p, Rect{{frame.max.x, canvas_.min.y}, canvas_.max}, shade);
    fill(p, Rect{{frame.min.x, frame.max.y}, {frame.max.x, canvas_.max.y}}, shade);
    fill(p, Rect{{frame.min.x, canvas_.min.y}, {frame.max.x, frame.min.y}}, shade);
    const Rect otherFrame{toWindow({-other.halfWidth, -other.halfHeight}), toWindow({other.halfWidth, other.halfHeight})};
    const vec4 otherColor(1, 1, 1, 0.45f);
    dashed(p, {otherFrame.min.x, otherFrame.max.y}, {otherFrame.max.x, otherFrame.max.y}, otherColor, 1.5f);
    dashed(p, {otherFrame.min.x, otherFrame.min.y}, {otherFrame.max.x, otherFrame.min.y}, otherColor, 1.5f);
    text(p, r, other.label, {otherFrame.min.x + 6, (other.halfHeight > active.halfHeight ? otherFrame.max.y : otherFrame.min.y) +
                                                         (other.halfHeight > active.halfHeight ? 10.0f : -10.0f)},
         12.0f, alpha(theme::text, 0.7f));
    outline(p, Rect{frame.min - vec2(1.5f), frame.max + vec2(1.5f)}, vec4(1, 1, 1, 0.9f), 2.0f);
    {
        const std::string label = std::string(active.label) + " phone";
        const float w = r.font(true) ? r.font(true)->measure(label, 12.0f) + 14.0f : 60.0f;
        const Rect chip = rectFrom({frame.min.x, frame.max.y + 4.0f}, {w, 20.0f});
        fill(p, chip, vec4(1, 1, 1, 0.9f), 5.0f);
        text(p, r, label, chip.center(), 12.0f, vec4(0.1f, 0.12f, 0.16f, 1), {0.5f, 0.5f}, true);
    }

    // Movers turn back beyond the patrol band; a character below the fall line is lost.
    for (float x : {-kPatrol, kPatrol}) {
        // A world position turned into a window column; the line then runs the canvas's full
        // height whatever part of the stage is in view.
        const float px = toWindow({x, 0}).x;
        dashed(p, {px, canvas_.min.y}, {px, canvas_.max.y}, alpha(theme::warn, 0.75f), 2.0f, 10.0f);
    }
    // The literal is split after the escape because a hexadecimal escape takes every hex digit
    // that follows, and the 3 would become part of it. The number is written out, so it has to
    // change along with kPatrol.
    text(p, r, "patrol turns at x = \xC2\xB1" "3.5", {toWindow({kPatrol, 0}).x + 6.0f, canvas_.max.y - 14.0f}, 12.0f,
         alpha(theme::warn, 0.95f));
    // Painted only when the view reaches down to the line, with half a unit to spare: the lower
    // edge must lie below -8.5.
    if (wlo.y < kFallLine + 0.5f) {
        const float py = toWindow({0, kFallLine}).y;
        dashed(p, {canvas_.min.x, py}, {canvas_.max.x, py}, alpha(theme::bad, 0.8f), 2.0f, 10.0f);
        text(p, r, "below y = -9 a character is lost", {canvas_.min.x + 10.0f, py - 12.0f}, 12.0f, alpha(theme::bad, 0.95f));
    }

    // Hover, selection, handles.
    if (hoverPiece_ && hoverPiece_ != model.selected()) {
        Box b;
        if (pieceBox(hoverPiece_, b)) outline(p, Rect{toWindow(b.min) - vec2(2), toWindow(b.max) + vec2(2)}, alpha(theme::accent, 0.6f), 1.5f);
    }
    if (const Piece* sel = model.selectedPiece()) {
        Box b;
        if (pieceBox(sel->id, b)) {
            const Rect box{toWindow(b.min) - vec2(3), toWindow(b.max) + vec2(3)};
            outline(p, box, theme::accent, 2.0f);
            // Handles are left out while the piece is being moved, when they could not be used and
            // would hide its edges.
            if (sel->kind().resizable && drag_ != Drag::Move) {
                const vec2 lo = toWindow(b.min), hi = toWindow(b.max), mid = (lo + hi) * 0.5f;
                // Must list the points in the same order as handleAt, since both the highlight and
                // the drag go by index.
                const vec2 spots[8] = {{lo.x, lo.y}, {mid.x, lo.y}, {hi.x, lo.y}, {hi.x, mid.y},
                                       {hi.x, hi.y}, {mid.x, hi.y}, {lo.x, hi.y}, {lo.x, mid.y}};
                for (int i = 0; i < 8; ++i) {
                    // A handle being dragged stays lit by its index even when the pointer has run
                    // ahead of it, as it does when the piece has reached its smallest size.
                    const bool hot = handleAt(pointer_) == i || (drag_ == Drag::Resize && handle_ == i);
                    p.rect(spots[i], vec2(hot ? 6.0f : 5.0f), theme::accent, 2.0f);
                    p.rect(spots[i], vec2(hot ? 4.0f : 3.0f), vec4(1.0f), 1.5f);
                }
            }
            // What it is and where, above it, while it is moved, resized or pointed at: a chip
            // left up for good would hide what lies above it.
            const bool dragging = (drag_ == Drag::Move || drag_ == Drag::Resize) && dragMoved_;
            if (dragging || hoverPiece_ == sel->id || handleAt(pointer_) >= 0) {
                std::string label = sel->kind().label;
                // During a drag the document still holds the old values, so the chip reads the
                // drag's own fields to show where the piece would end up.
                vec2 pos = drag_ == Drag::Move && dragMoved_ ? dragPosition_ : piecePosition(sel->object);
                vec2 size = pieceSize(sel->kind(), sel->object);
                if (drag_ == Drag::Resize && dragMoved_) {
                    pos = (dragLo_ + dragHi_) * 0.5f;
                    size = dragHi_ - dragLo_;
                }
                label += "   " + num(pos.x) + ", " + num(pos.y);
                if (sel->kind().resizable) label += "   " + num(size.x) + " \xC3\x97 " + num(size.y);
                const float w = (r.font(false) ? r.font(false)->measure(label, 12.0f) : 100.0f) + 16.0f;
                const Rect chip = rectFrom({box.min.x, box.max.y + 6.0f}, {w, 22.0f});
                fill(p, chip, alpha(theme::backdrop, 0.88f), 5.0f);
                text(p, r, label, chip.center(), 12.0f, theme::text, {0.5f, 0.5f});
            }
        }
    }
    if (drag_ == Drag::Palette && dragMoved_ && canvas_.contains(pointer_)) {
        if (const PieceKind* k = kindById(dragKind_)) {
            const vec2 at = EditorModel::snap(toWorld(pointer_));
            // Drawn at the kind's default size around the snapped point, as there is no piece in
            // the document yet whose bounds could be asked for.
            const Rect ghost{toWindow(at - k->size * 0.5f), toWindow(at + k->size * 0.5f)};
            fill(p, ghost, alpha(k->color, 0.45f), 3.0f);
            outline(p, ghost, vec4(1, 1, 1, 0.9f), 1.5f);
            const std::string label = k->label + "   " + num(at.x) + ", " + num(at.y);
            const float w = (r.font(false) ? r.font(false)->measure(label, 12.0f) : 100.0f) + 16.0f;
            const Rect chip = rectFrom({ghost.min.x, ghost.max.y + 6.0f}, {w, 22.0f});
            fill(p, chip, alpha(theme::backdrop, 0.88f), 5.0f);
            text(p, r, label, chip.center(), 12.0f, theme::text, {0.5f, 0.5f});
        }
    }
    p.clearClip();

    if (model.document().pieces().empty()) {
        const Rect hint = rectFrom(canvas_.center() - vec2(210, 34), {420, 68});
        fill(p, hint, alpha(theme::backdrop, 0.86f), 10.0f);
        text(p, r, "Drag pieces from the left onto the stage", hint.center() + vec2(0, 10), 16.0f, theme::text, {0.5f, 0.5f}, true);
        text(p, r, "start with a character, some ground and a goal", hint.center() - vec2(0, 14), 13.0f, theme::dim, {0.5f, 0.5f});
    }
    // The stage behind the bar is the last state that did build, which the preview keeps, so the
    // bar is what tells the designer that the picture lags.
    if (!session_.buildError().empty()) {
        const Rect bar = rectFrom({canvas_.min.x + 12, canvas_.max.y - 46}, {canvas_.size().x - 24, 34});
        fill(p, bar, vec4(0.45f, 0.12f, 0.12f, 0.95f), 6.0f);
        text(p, r, "This edit does not build: " + session_.buildError(), {bar.min.x + 12, bar.center().y}, 13.0f, theme::text);
    }
}

void EditorView::paintTopBar(engine::Painter& p, engine::RenderSystem& r) {
    EditorModel& model = session_.model();
    fill(p, top_, theme::panel);
    fill(p, Rect{{top_.min.x, top_.min.y}, {top_.max.x, top_.min.y + 1}}, theme::line);
    const float cy = top_.center().y;
    float x = 18.0f;
    x += text(p, r, "Stage editor", {x, cy + 8}, 12.0f, theme::dim) * 0.0f;
    text(p, r, session_.scene() + (model.dirty() ? "  \xE2\x80\xA2" : ""), {x, cy - 8}, 17.0f,
         model.dirty() ? theme::warn : theme::text, {0.0f, 0.5f}, true);
    x = kLeft + 8.0f;
    const float h = 34.0f, y = cy - h / 2;
    // Hands out rectangles from left to right, moving x on by the width and a gap of 8, so the
    // order of the calls is the order on the bar.
    auto place = [&](float w) {
        const Rect rc = rectFrom({x, y}, {w, h});
        x += w + 8.0f;
        return rc;
    };
    button(p, r, place(80), "Undo", "undo", [&] { model.undo(); }, 0, model.canUndo());
    button(p, r, place(80), "Redo", "redo", [&] { model.redo(); }, 0, model.canRedo());
    x += 12.0f;
    button(p, r, place(92), "Play", "play", [&] { pendingPlay = 1; }, 2, true, "play");
    button(p, r, place(104), "Record", "record", [&] { pendingPlay = 2; }, 3, true, "dot");
    button(p, r, place(92), "Check", "check", [&] { session_.check(); }, 0, true, "check");
    x += 12.0f;
    // Drawn in the accent colour only while there is something to save.
    button(p, r, place(86), "Save", "save", [&] { session_.save(); }, model.dirty() ? 1 : 0, true);

    // The group on the right starts 268 pixels from the window's edge. Its last button ends 182 +
    // 56 = 238 further on, which leaves 30 free; a changed button width has to be carried into
    // this sum.
    x = top_.max.x - 16.0f - 88 - 64 - 60 - 16 - 8 * 3;
    button(p, r, rectFrom({x, y}, {44, h}), "9:16", "frame16", [&] { tall_ = false; }, tall_ ? 0 : 4);
    button(p, r, rectFrom({x + 46, y}, {58, h}), "9:19.5", "frame19", [&] { tall_ = true; }, tall_ ? 4 : 0);
    x += 104 + 10;
    button(p, r, rectFrom({x, y}, {60, h}), "Grid", "grid", [&] { grid_ = !grid_; }, grid_ ? 4 : 0);
    x += 68;
    button(p, r, rectFrom({x, y}, {56, h}), "Fit", "fit", [&] { fit(); });
}

void EditorView::paintPalette(engine::Painter& p, engine::RenderSystem& r) {
    fill(p, left_, theme::panel);
    fill(p, Rect{{left_.max.x - 1, left_.min.y}, {left_.max.x, left_.max.y}}, theme::line);
    p.setClip(left_.min, left_.max);
    // Set together with the painter's clip, so what can be clicked matches what can be seen. It
    // goes back to empty at the end, or the buttons of other panels would be cut to this one.
    widgetClip_ = left_;
    // Scrolling raises the starting point, and everything below is laid out down from it. Input
    // only keeps the scroll from going negative; its upper end is known once the cards have been
    // laid out.
    float y = left_.max.y - 16.0f + paletteScroll_;
    text(p, r, "Pieces", {16, y - 8}, 15.0f, theme::text, {0.0f, 0.5f}, true);
    text(p, r, "drag onto the stage", {16, y - 27}, 12.0f, theme::dim);
    y -= 44.0f;
    const struct {
        const char* title;
        std::vector<std::string> kinds;
    } sections[] = {{"Breakable", {"block", "slider", "spiked", "bombblock", "bridge"}},
                    {"Ground and hazards", {"ledge", "wall", "stone", "water", "trap"}},
                    {"Goals and actors", {"goal", "treasure", "chara", "armed", "bat", "bear", "bomb"}}};
    // Cards as tall as lets every one show at once, within reason; a short window scrolls.
    std::size_t rows = 0;
    // Two cards to a row, rounded up: sections of 5, 5 and 7 kinds take 3 + 3 + 4 = 10 rows.
    for (const auto& s : sections) rows += (s.kinds.size() + 1) / 2;
    const float room = left_.size().y - 44.0f - float(std::size(sections)) * 28.0f - 12.0f;
    // Each section uses 28 for its title and gaps, and each row 8 between cards. A panel 900 high
    // leaves 900 - 44 - 84 - 12 = 760, so ten rows get 76 - 8 = 68 each; at 516 the result is 29.6
    // and the floor of 56 makes the panel scroll.
    const float cardW = (kLeft - 16 * 2 - 8) / 2, cardH = std::clamp(room / float(rows) - 8.0f, 56.0f, 72.0f);
    for (const auto& s : sections) {
        text(p, r, s.title, {16, y - 8}, 11.5f, theme::faint, {0.0f, 0.5f}, true);
        y -= 20.0f;
        for (std::size_t i = 0; i < s.kinds.size(); ++i) {
            const PieceKind* k = kindById(s.kinds[i]);
            if (!k) continue;
            const float cx = 16 + float(i % 2) * (cardW + 8);
            const Rect card = rectFrom({cx, y - cardH}, {cardW, cardH});
            const std::string id = "kind:" + k->id;
            // Listed without a handler, since input starts the drag from the id's prefix alone.
            widgets_.push_back(Widget{clipped(card), id, {}, true});
            // Kept lit by the dragged kind as well, because the pointer leaves the card as soon as
            // the drag gets going.
            const bool hot = hovered(id) || (drag_ == Drag::Palette && dragKind_ == k->id);
            fill(p, card, hot ? theme::cardHover : theme::card, 8.0f);
            paintSwatch(p, *k, rectFrom({card.min.x, card.min.y + 22}, {cardW, cardH - 24}));
            text(p, r, k->label, {card.center().x, card.min.y + 14}, 12.0f, hot ? theme::text : theme::dim, {0.5f, 0.5f});
            // Goes down after the second card of a row, or after the last one when a section has
            // an odd number.
            if (i % 2 == 1 || i + 1 == s.kinds.size()) y -= cardH + 8;
        }
        y -= 8.0f;
    }
    // No scrolling past the last card.
    // (y is 16 below the last card, past its row's gap and its section's.)
    const float overflow = std::max(0.0f, left_.min.y + 8.0f - (y + 16.0f - paletteScroll_));
    // The overflow is measured with the scroll taken out of y, so it does not depend on how far
    // the panel is scrolled. When the window grows, it shrinks and pulls the scroll back with it.
    paletteScroll_ = std::min(paletteScroll_, overflow);
    scrollBar(p, left_, paletteScroll_, overflow);
    widgetClip_ = Rect{};
    // The hovered piece's line, beside its card over the stage.
    p.clearClip();
    if (hoverWidget_.rfind("kind:", 0) == 0 && drag_ == Drag::None)
        if (const PieceKind* k = kindById(hoverWidget_.substr(5)))
            for (const Widget& wdg : widgets_)
                if (wdg.id == hoverWidget_) {
                    const float tw = r.font(false) ? r.font(false)->measure(k->hint, 12.5f) + 24.0f : 200.0f;
                    const Rect tip = rectFrom({left_.max.x + 8, wdg.rect.center().y - 17}, {tw, 34});
                    fill(p, Rect{tip.min + vec2(0, -3), tip.max + vec2(0, -3)}, vec4(0, 0, 0, 0.25f), 8.0f);
                    fill(p, tip, theme::card, 8.0f);
                    text(p, r, k->hint, {tip.min.x + 12, tip.center().y}, 12.5f, theme::text);
                }
}

void EditorView::paintInspector(engine::Painter& p, engine::RenderSystem& r) {
    EditorModel& model = session_.model();
    fill(p, right_, theme::panel);
    fill(p, Rect{right_.min, {right_.min.x + 1, right_.max.y}}, theme::line);
    const float x0 = right_.min.x + 18, x1 = right_.max.x - 18, w = x1 - x0;
    const Piece* sel = model.selectedPiece();
    // Another piece's inspector starts at its top.
    if (model.selected() != inspected_) inspectorScroll_ = 0.0f;
    inspected_ = model.selected();
    p.setClip(right_.min, right_.max);
    widgetClip_ = right_;
    // The scroll lifts the content as in the palette, and paintCheck continues from the same y, so
    // both parts scroll as one.
    float y = right_.max.y - 18.0f + inspectorScroll_;
    auto row = [&](const std::string& label) {
        text(p, r, label, {x0, y - 14}, 13.0f, theme::dim);
    };
    // A minus button, the value and a plus button at the current y. CHANGE is copied into both
    // handlers and gets -1 or 1; the ids add ":-" and ":+" to keep the two apart.
    auto stepper = [&](const std::string& id, const std::string& value, float at, float width, std::function<void(int)> change) {
        const float h = 28.0f;
        button(p, r, rectFrom({at, y - h}, {28, h}), "-", id + ":-", [change] { change(-1); });
        const Rect mid = rectFrom({at + 30, y - h}, {width - 60, h});
        fill(p, mid, theme::backdrop, 5.0f);
        text(p, r, value, mid.center(), 13.0f, theme::text, {0.5f, 0.5f});
        button(p, r, rectFrom({at + width - 28, y - h}, {28, h}), "+", id + ":+", [change] { change(1); });
    };
    if (sel) {
        const PieceKind& k = sel->kind();
        const int id = sel->id;
        paintSwatch(p, k, rectFrom({x0 - 4, y - 46}, {46, 46}));
        text(p, r, k.label, {x0 + 50, y - 14}, 17.0f, theme::text, {0.0f, 0.5f}, true);
        text(p, r, "\"" + sel->object.value("name", std::string()) + "\"" + (sel->group.empty() ? "" : " in " + sel->group),
             {x0 + 50, y - 34}, 12.0f, theme::faint);
        y -= 56.0f;
        y -= paragraph(p, r, k.hint, {x0, y}, w, 12.5f, theme::dim) + 12.0f;
        fill(p, Rect{{x0, y}, {x1, y + 1}}, theme::line);
        y -= 12.0f;

        const vec2 pos = piecePosition(sel->object);
        const float g = EditorModel::kGrid;
        row("Position");
        y -= 24.0f;
        text(p, r, "x", {x0 + 2, y - 14}, 12.0f, theme::faint);
        // One click moves the piece by two grid steps. The handler holds the position by value as
        // it was painted, and the next paint replaces it with one that holds the new position.
        stepper("x", num(pos.x), x0 + 14, w / 2 - 20, [&model, id, pos, g](int d) { model.move(id, pos + vec2(d * g * 2, 0)); });
        text(p, r, "y", {x0 + w / 2 + 4, y - 14}, 12.0f, theme::faint);
        stepper("y", num(pos.y), x0 + w / 2 + 16, w / 2 - 16, [&model, id, pos, g](int d) { model.move(id, pos + vec2(0, d * g * 2)); });
        y -= 38.0f;
        if (k.resizable) {
            const vec2 size = pieceSize(k, sel->object);
            row("Size");
            y -= 24.0f;
            // The piece grows about its centre: a width of 1.00 at x = 2 becomes 1.10, from 1.45
            // to 2.55. Neither side goes below 0.05, however often minus is pressed.
            auto resize = [&model, id, pos](vec2 s) {
                model.resize(id, pos - glm::max(s, vec2(0.05f)) * 0.5f, pos + glm::max(s, vec2(0.05f)) * 0.5f);
            };
            text(p, r, "w", {x0 + 1, y - 14}, 12.0f, theme::faint);
            stepper("w", num(size.x), x0 + 14, w / 2 - 20, [resize, size](int d) { resize(size + vec2(d * 0.1f, 0)); });
            text(p, r, "h", {x0 + w / 2 + 4, y - 14}, 12.0f, theme::faint);
            stepper("h", num(size.y), x0 + w / 2 + 16, w / 2 - 16, [resize, size](int d) { resize(size + vec2(0, d * 0.1f)); });
            y -= 38.0f;
        }
        for (const FieldValue& v : model.fields(id)) {
            const game::SettableField& f = *v.field;
            row(f.label);
            // The piece has no value of its own for this field, so what is shown comes from its
            // template.
            if (!v.setHere) text(p, r, "as the template", {x1, y - 14}, 11.0f, theme::faint, {1.0f, 0.5f});
            y -= 24.0f;
            // Up to three choices are laid out as buttons to be seen at once; longer lists use a
            // stepper that goes round. With w = 300, three buttons get (300 - 8) / 3 = 97.3 each.
            if (f.kind == game::SettableField::Kind::Choice && f.choices.size() <= 3) {
                const float bw = (w - 4.0f * float(f.choices.size() - 1)) / float(f.choices.size());
                for (std::size_t i = 0; i < f.choices.size(); ++i) {
                    const int value = f.choices[i].first;
                    std::string label = f.choices[i].second;
                    if (label == "toward -x") label = "\xE2\x86\x90 left";
                    if (label == "toward +x") label = "right \xE2\x86\x92";
                    // The handlers keep a pointer to the field itself, because v ends with this
                    // loop while they run after the paint.
                    const game::SettableField* fp = &f;
                    button(p, r, rectFrom({x0 + float(i) * (bw + 4), y - 28}, {bw, 28}), label,
                           f.cls + "." + f.name + "=" + std::to_string(value), [&model, id, fp, value] { model.setField(id, *fp, value); },
                           v.value == value ? 4 : 0);
                }
            } else if (f.kind == game::SettableField::Kind::Choice) {
                const game::SettableField* fp = &f;
                const double now = v.value;
                stepper(f.cls + "." + f.name, f.describe(v.value), x0, w, [&model, id, fp, now](int d) {
                    const auto& c = fp->choices;
                    std::size_t i = 0;
                    while (i < c.size() && c[i].first != now) ++i;
                    const std::size_t n = c.size();
                    // Wraps at both ends: of four choices at index 0, d = -1 gives (0 + 4 + 3) % 4
                    // = 3. The count is added before the conversion because a negative number
                    // would turn into a huge unsigned one. A value that is not among the choices
                    // goes to the first.
                    const std::size_t next = i >= n ? 0 : (i + n + static_cast<std::size_t>(d + static_cast<int>(n))) % n;
                    model.setField(id, *fp, c[next].first);
                });
            } else {
                const game::SettableField* fp = &f;
                const double now = v.value;
                stepper(f.cls + "." + f.name, num(float(v.value), 1), x0, w, [&model, id, fp, now](int d) {
                    // Rounded to hundredths so that repeated steps of a fraction such as 0.1 do
                    // not gather floating point noise in the file, then held within the field's
                    // limits.
                    const double next = std::clamp(std::round((now + d * fp->step) * 100.0) / 100.0, double(fp->min), double(fp->max));
                    model.setField(id, *fp, next);
                });
            }
            y -= 38.0f;
        }
        // Whom an armed character or a bear watches.
        for (const std::string& cls : model.classesOf(*sel)) {
            if (cls != "CharaCode" && cls != "BearCode") continue;
            // Having the class is not enough for a character: only the armed kind gets the row.
            if (cls == "CharaCode" && sel->kind().id != "armed") continue;
            row(cls == "BearCode" ? "Watches" : "Aims at");
            y -= 24.0f;
            // The empty name comes first and is shown as "nobody"; choosing it passes an empty
            // target. The piece's own name is left out below, so it cannot be aimed at itself
            // here.
            std::vector<std::string> names{""};
            for (auto& n : model.document().characterNames())
                if (n != sel->object.value("name", std::string())) names.push_back(n);
            const std::string now = model.target(id, cls, "targetChara");
            // The buttons share the row evenly but stay at 96 or less, so two names do not stretch
            // across the panel.
            const float bw = std::min(96.0f, (w - 4.0f * float(names.size() - 1)) / float(names.size()));
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string n = names[i];
                button(p, r, rectFrom({x0 + float(i) * (bw + 4), y - 28}, {bw, 28}), n.empty() ? "nobody" : n,
                       "target=" + n, [&model, id, cls, n] { model.setTarget(id, cls, "targetChara", n); }, now == n ? 4 : 0);
            }
            y -= 38.0f;
        }
        y -= 6.0f;
        button(p, r, rectFrom({x0, y - 30}, {w / 2 - 4, 30}), "Duplicate", "duplicate", [&model, id] { model.duplicate(id); });
        button(p, r, rectFrom({x0 + w / 2 + 4, y - 30}, {w / 2 - 4, 30}), "Delete", "delete", [&model, id] { model.remove(id); });
        y -= 46.0f;
    } else {
        text(p, r, "Stage", {x0, y - 10}, 17.0f, theme::text, {0.0f, 0.5f}, true);
        y -= 32.0f;
        const int stage = session_.stage();
        const std::string where = stage > 0 ? "stage " + std::to_string(stage) + " of the loop" : "a stage outside the loop (bonus)";
        auto fact = [&](const std::string& k, const std::string& v) {
            text(p, r, k, {x0, y - 10}, 12.5f, theme::dim);
            text(p, r, v, {x0 + 92, y - 10}, 12.5f, theme::text);
            y -= 22.0f;
        };
        fact("Scene", "scenes/" + session_.scene() + ".json" + (session_.newStage() ? " (new)" : ""));
        fact("Plays as", where);
        std::size_t count = model.document().pieces().size();
        fact("Pieces", std::to_string(count));
        // The stage's one line on its idea, edited in place.
        y -= 4.0f;
        text(p, r, "Idea", {x0, y - 10}, 12.5f, theme::dim);
        if (!editingIdea_) text(p, r, "click to edit", {x1, y - 10}, 11.0f, theme::faint, {1.0f, 0.5f});
        y -= 22.0f;
        {
            // The caret is a bar put into the displayed copy only. ideaCaret_ sits at the start of
            // a character, so cutting the text there does not split one.
            const std::string shown =
                editingIdea_ ? ideaText_.substr(0, ideaCaret_) + "|" + ideaText_.substr(ideaCaret_) : model.document().idea();
            const std::string body = shown.empty() ? "What the player learns here, in one line" : shown;
            const engine::Font* f = r.font(false);
            // Its height: the wrapped text's, measured by painting it off to the side first.
            engine::Painter probe;
            // The box is painted behind the text, so its height is needed before the real text
            // goes in. Padding adds 18: one line gives 16.25 + 18 = 34.25 and two give 50.5.
            const float h = std::max(34.0f, (f ? paragraph(probe, r, body, {0, 0}, w - 20, 12.5f, theme::text) : 16.0f) + 18.0f);
            const Rect box = rectFrom({x0, y - h}, {w, h});
            widgets_.push_back(Widget{clipped(box), "idea", [this, &model] {
                                          // A click in the box while typing must not fetch the
                                          // document's idea again, which would discard what was
                                          // typed. The typing works on a copy, so Escape only has
                                          // to drop it.
                                          if (editingIdea_) return;
                                          editingIdea_ = true;
                                          ideaText_ = model.document().idea();
                                          ideaCaret_ = ideaText_.size();
                                      },
                                      true});
            fill(p, box, editingIdea_ ? theme::card : theme::backdrop, 6.0f);
            if (editingIdea_) outline(p, box, theme::accent, 1.5f);
            paragraph(p, r, body, {x0 + 10, y - 9}, w - 20, 12.5f, shown.empty() ? theme::faint : theme::text);
            y -= h;
        }
        y -= 12.0f;
        y -= paragraph(p, r,
                       "Click a piece to select it; drag to move it, drag its handles to resize. Arrow keys nudge, "
                       "Delete removes, Ctrl+D duplicates, Ctrl+Z undoes. Play tries the stage as a phone shows it; "
                       "Record keeps a won or lost play as its track.",
                       {x0, y}, w, 12.0f, theme::faint) +
             12.0f;
    }
    fill(p, Rect{{x0, y}, {x1, y + 1}}, theme::line);
    // The scroll is taken back out of the lower end, which gives the height the content would
    // reach unscrolled and keeps the overflow steady while scrolling.
    const float bottom = paintCheck(p, r, y - 12.0f) - inspectorScroll_;
    // Taller than the panel: the wheel scrolls it, as far as its end, and a bar shows where.
    const float overflow = std::max(0.0f, right_.min.y + 16.0f - bottom);
    inspectorScroll_ = std::min(inspectorScroll_, overflow);
    scrollBar(p, right_, inspectorScroll_, overflow);
    widgetClip_ = Rect{};
    p.clearClip();
}

float EditorView::paintCheck(engine::Painter& p, engine::RenderSystem& r, float top) {
    const float x0 = right_.min.x + 18, x1 = right_.max.x - 18, w = x1 - x0;
    float y = top;
    text(p, r, "Check", {x0, y - 10}, 15.0f, theme::text, {0.0f, 0.5f}, true);
    // One copy serves the whole section, so its lines agree with each other even if the check
    // moves on meanwhile.
    const CheckReport rep = session_.checker().report();
    // A negative revision means no check has been run yet, which cannot be out of date.
    const bool stale = rep.revision >= 0 && rep.revision != session_.model().revision();
    if (stale) text(p, r, "edited since", {x1, y - 10}, 11.0f, theme::warn, {1.0f, 0.5f});
    y -= 30.0f;
    if (rep.revision < 0) {
        y -= paragraph(p, r, "Check runs the content check on the stage as edited and lets the solver look for a winning stroke.",
                       {x0, y}, w, 12.0f, theme::dim);
        return y;
    }
    // With faults in the content the section ends after listing them, without a word from the
    // solver.
    if (!rep.faults.empty()) {
        text(p, r, std::to_string(rep.faults.size()) + (rep.faults.size() == 1 ? " fault" : " faults"), {x0, y - 9}, 13.0f,
             theme::bad, {0.0f, 0.5f}, true);
        y -= 22.0f;
        for (std::size_t i = 0; i < rep.faults.size(); ++i) {
            std::string f = rep.faults[i];
            const std::string file = "scenes/" + session_.scene() + ".json: ";
            // The scene's file name is dropped from the front of each fault, as it is the same for
            // all of them and the panel is narrow. A fault that starts differently is shown whole.
            if (f.rfind(file, 0) == 0) f = f.substr(file.size());
            y -= paragraph(p, r, f, {x0 + 10, y}, w - 10, 12.0f, theme::text) + 6.0f;
        }
        return y;
    }
    text(p, r, "Content: no faults", {x0, y - 9}, 13.0f, theme::play, {0.0f, 0.5f}, true);
    y -= 26.0f;
    if (rep.assessing) {
        const tools::SolveProgress& pr = rep.progress;
        char buf[128];
        std::snprintf(buf, sizeof buf, "Solving: %ld strokes played, %.0f s", pr.plays, pr.seconds);
        text(p, r, buf, {x0, y - 9}, 12.5f, theme::text);
        y -= 22.0f;
        const Rect bar = rectFrom({x0, y - 8}, {w, 8});
        fill(p, bar, theme::backdrop, 4.0f);
        // Phase 2 of 4 fills half the bar. The least share of 0.05 shows a sliver from the start,
        // also before the number of phases is known.
        const float share = pr.phases > 0 ? std::clamp(float(pr.phase) / float(pr.phases), 0.05f, 1.0f) : 0.05f;
        fill(p, rectFrom(bar.min, {w * share, 8}), theme::accent, 4.0f);
        return y;
    }
    const tools::StageAssessment& a = rep.assessment;
    if (!a.error.empty()) {
        y -= paragraph(p, r, "The solver could not judge it: " + a.error, {x0, y}, w, 12.5f, theme::warn);
        return y;
    }
    if (!a.solved) {
        text(p, r, "Unsolved: no winning stroke found", {x0, y - 9}, 13.0f, theme::bad, {0.0f, 0.5f}, true);
        y -= 22.0f;
    } else {
        text(p, r, "Solved", {x0, y - 9}, 13.0f, theme::play, {0.0f, 0.5f}, true);
        y -= 22.0f;
        char buf[160];
        std::snprintf(buf, sizeof buf, "The best stroke still wins drawn %d frames early, %d late, or %d px off.", a.earlier,
                      a.later, a.place);
        y -= paragraph(p, r, buf, {x0, y}, w, 12.5f, theme::text) + 4.0f;
        // Disabled once the stage was edited after the check, since the stroke was found on
        // another state and may no longer win.
        button(p, r, rectFrom({x0, y - 30}, {w, 30}), "Watch the solver's stroke", "watch", [&] { pendingWatch = true; },
               0, !stale, "play");
        y -= 40.0f;
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "Random strokes through the pieces win %d of %d (%.0f %%).", a.randomWins, a.randomPlays,
                  100.0 * a.winRate());
    y -= paragraph(p, r, buf, {x0, y}, w, 12.5f, theme::dim);
    return y;
}

void EditorView::paintStatus(engine::Painter& p, engine::RenderSystem& r) {
    EditorModel& model = session_.model();
    fill(p, status_, theme::panel);
    fill(p, Rect{{0, status_.max.y - 1}, {status_.max.x, status_.max.y}}, theme::line);
    // Two sources share one line, and the one that changed last is shown: a new revision hands it
    // to the model's message, a changed session status takes it back. When both change in the same
    // frame, the session wins because it is tested second.
    if (model.revision() != seenRevision_) {
        seenRevision_ = model.revision();
        preferStatus_ = false;
    }
    if (session_.status() != seenStatus_) {
        seenStatus_ = session_.status();
        preferStatus_ = true;
    }
    std::string message = model.message();
    if (!session_.status().empty() && (message.empty() || preferStatus_)) message = session_.status();
    // Outranks both messages for as long as unsaved edits remain after a refused close.
    if (closeAsked_ && model.dirty()) message = "Unsaved edits: Ctrl+S saves them; close again to quit (they are kept for next time)";
    text(p, r, message, {14, status_.center().y}, 12.5f, closeAsked_ && model.dirty() ? theme::warn : theme::dim);
    std::string right;
    if (pointerInCanvas_) {
        // Snapped like a drop or a move, so the reading is the grid point a piece would take
        // there.
        const vec2 w = EditorModel::snap(toWorld(pointer_));
        right = "x " + num(w.x) + "   y " + num(w.y) + "      ";
    }
    right += std::to_string(model.document().pieces().size()) + " pieces      " + (model.dirty() ? "unsaved" : "saved");
    text(p, r, right, {status_.max.x - 14, status_.center().y}, 12.5f, theme::dim, {1.0f, 0.5f});
}

void EditorView::paintPlay(engine::Painter& p, engine::RenderSystem& r) {
    widgets_.clear();
    p.setLayer(engine::PaintLayer::Screen);
    const Rect screen = phoneScreen();
    // The four fills below leave the phone's screen free, so this painting does not cover the
    // running stage.
    const Rect win{{0, 0}, vec2(size_)};
    // The room around the phone.
    fill(p, Rect{win.min, {screen.min.x, win.max.y}}, theme::backdrop);
    fill(p, Rect{{screen.max.x, win.min.y}, win.max}, theme::backdrop);
    fill(p, Rect{{screen.min.x, screen.max.y}, {screen.max.x, win.max.y}}, theme::backdrop);
    fill(p, Rect{{screen.min.x, win.min.y}, {screen.max.x, screen.min.y}}, theme::backdrop);
    // The phone's body, round the screen only.
    const Rect body{screen.min - vec2(14.0f), screen.max + vec2(14.0f)};
    // The rounded body is painted once per band, each time clipped to it. This gives a whole
    // outline with round corners while the screen in the middle is never drawn over.
    const Rect around[4] = {Rect{body.min, {screen.min.x, body.max.y}}, Rect{{screen.max.x, body.min.y}, body.max},
                            Rect{{screen.min.x, screen.max.y}, {screen.max.x, body.max.y}},
                            Rect{{screen.min.x, body.min.y}, {screen.max.x, screen.min.y}}};
    for (const Rect& a : around) {
        p.setClip(a.min, a.max);
        fill(p, body, vec4(0.03f, 0.03f, 0.04f, 1), 30.0f);
        outline(p, body, vec4(0.25f, 0.27f, 0.31f, 1), 1.5f);
    }
    p.clearClip();

    PlaySession* play = session_.play();
    const float cy = float(size_.y) - kTop * 0.5f;
    text(p, r, (session_.watching() ? "The solver's stroke on " : "Playing ") + session_.scene(), {24, cy}, 17.0f,
         theme::text, {0.0f, 0.5f}, true);
    if (session_.recording()) {
        // The badge follows the title, which starts at 24, with a gap of 16. Measuring the
        // "Playing" form is enough, because watch starts its play without recording.
        const float x = 40 + (r.font(true) ? r.font(true)->measure("Playing " + session_.scene(), 17.0f) : 120.0f);
        const Rect badge = rectFrom({x, cy - 12}, {66, 24});
        fill(p, badge, theme::record, 12.0f);
        p.rect({badge.min.x + 14, badge.center().y}, vec2(4.5f), vec4(1.0f), 4.5f);
        text(p, r, "REC", {badge.min.x + 26, badge.center().y}, 12.0f, vec4(1.0f), {0.0f, 0.5f}, true);
    }
    button(p, r, rectFrom({float(size_.x) - 230, cy - 17}, {206, 34}), "Back to the editor", "stop", [&] { pendingStop = true; }, 0,
           true, "close");

    const float sideX = screen.max.x + 48.0f;
    float y = screen.max.y - 10.0f;
    text(p, r, tallFrame() ? "9:19.5 phone" : "9:16 phone", {sideX, y}, 13.0f, theme::dim, {0.0f, 0.5f}, true);
    y -= 24.0f;
    y -= paragraph(p, r,
                   "Draw across the pieces with the mouse and let go: what the stroke crossed breaks. The stage runs "
                   "as it will on a phone, from the edited state.",
                   {sideX, y}, 300.0f, 13.0f, theme::faint);
    if (play) {
        const tools::Verdict v = play->verdict();
        y -= 30.0f;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f s into the stage", double(play->frames()) / 60.0 * 1.25);
        text(p, r, buf, {sideX, y}, 13.0f, theme::dim);
        if (v != tools::Verdict::Undecided) {
            y -= 46.0f;
            const bool won = v == tools::Verdict::Won;
            text(p, r, won ? "Won" : "Lost", {sideX, y}, 34.0f, won ? theme::play : theme::bad, {0.0f, 0.5f}, true);
            y -= 34.0f;
            // The suffix has to match the name writeTrack builds. The track is still dropped at
            // the end if its replay comes to another verdict.
            const std::string after = session_.recording()
                                          ? std::string("This play will be kept as ") + session_.scene() + (won ? "-win.json" : "-lose.json")
                                          : "Play again with Retry, or go back to the editor";
            paragraph(p, r, after, {sideX, y}, 300.0f, 13.0f, theme::text);
        }
    }
    text(p, r, "Esc returns to the editor; the stage comes back exactly as it was.", {24, kStatus * 0.5f + 4}, 12.5f, theme::faint);
}

void EditorView::paintGrid(engine::Painter& p, const engine::Camera& camera) {
    if (!grid_) return;
    // Just in front of the stage's background, so that every piece stands over it.
    constexpr float kDepth = 5.8f;
    const vec2 wlo = toWorld(canvas_.min), whi = toWorld(canvas_.max);
    const float ppu = canvas_.size().y / (2.0f * halfHeight_);
    // Half-unit lines appear only when they are more than 22.5 pixels apart: a canvas 900 high
    // with half height 10 gives 45 pixels per unit and whole steps, half height 9 gives 50 and
    // half steps.
    const float step = ppu > 45.0f ? 0.5f : 1.0f;
    p.setLayer(engine::PaintLayer::World);
    auto line = [&](vec2 a, vec2 b, float alphaValue) {
        const glm::vec3 pa = camera.worldToPaintPoint({a, kDepth}), pb = camera.worldToPaintPoint({b, kDepth});
        // A grid line has no thickness in the world, so its half size across is raised to 0.5,
        // which makes it one unit wide in paint space.
        const vec2 mid = (vec2(pa) + vec2(pb)) * 0.5f, half = glm::max(glm::abs(vec2(pb) - vec2(pa)) * 0.5f, vec2(0.5f));
        p.rect(mid, half, vec4(0.35f, 0.25f, 0.15f, alphaValue), 0.0f, 0.0f, 0.0f, pa.z);
    };
    // Starts on the last multiple of the step at or left of the view, so lines stay fixed to the
    // stage when it is panned: from -3.3 with step 0.5 the first is at -3.5. Whole units are drawn
    // stronger, with a small tolerance for the error that adding steps builds up.
    for (float x = std::floor(wlo.x / step) * step; x <= whi.x; x += step)
        line({x, wlo.y}, {x, whi.y}, std::fabs(x - std::round(x)) < 1e-3f ? 0.22f : 0.1f);
    for (float y = std::floor(wlo.y / step) * step; y <= whi.y; y += step)
        line({wlo.x, y}, {whi.x, y}, std::fabs(y - std::round(y)) < 1e-3f ? 0.22f : 0.1f);
    // Puts back the layer that the rest of the view paints on.
    p.setLayer(engine::PaintLayer::Screen);
}

// The grid belongs to editing, so a running play is shown without it.
void EditorPainter::paintWorld(engine::Painter& painter, const engine::Camera& camera) {
    if (!play_) view_.paintGrid(painter, camera);
}

// Picks the play view or the editor. Each of them clears and refills the widget list, so the input
// method called for the next frame has to be the one that matches.
void EditorPainter::paintWindow(engine::Painter& painter) {
    if (play_) view_.paintPlay(painter, fonts_);
    else view_.paint(painter, fonts_);
}

}  // namespace editor
