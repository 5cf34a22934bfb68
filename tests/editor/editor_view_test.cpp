// The editor's window, driven headless with a scripted mouse: pieces dragged from the palette,
// moved and resized with the handles, the tools' buttons pressed. The painter draws into memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editor_fixture.h"
#include "engine/render/painter.h"
#include "engine/render/render_system.h"
#include "tools/editor/editor_session.h"
#include "tools/editor/editor_view.h"

namespace {

namespace fs = std::filesystem;

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("strokefall-editor-view-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        editor::EditorOptions o;
        o.scene = "view_test_stage";
        // A copy of the content, so that a save never writes the repository's.
        fs::copy(STROKEFALL_SOURCE_DIR "/content", dir / "content", fs::copy_options::recursive);
        o.contentDir = (dir / "content").string();
        o.dataDir = (dir / "data").string();
        session = std::make_unique<editor::EditorSession>(o, editor_testing::registry());
        std::string error;
        ASSERT_TRUE(session->open(error)) << error;
        view = std::make_unique<editor::EditorView>(*session);
        frame();
    }
    void TearDown() override {
        view.reset();
        session.reset();
        fs::remove_all(dir);
    }
    /// One frame of the window: layout, the mouse, the session's refresh, the picture.
    void frame(engine::Pointer p = {}, engine::DesktopInput keys = {}) {
        view->layout(size);
        view->input(p, keys);
        session->refresh();
        painter.clear();
        view->paint(painter, session->preview().world().system<engine::RenderSystem>());
        last = p.position;
    }
    void press(glm::vec2 at) {
        engine::Pointer p;
        p.position = at;
        p.wentDown = p.held = true;
        frame(p);
    }
    void dragTo(glm::vec2 to, int steps = 6) {
        const glm::vec2 from = last;
        for (int i = 1; i <= steps; ++i) {
            engine::Pointer p;
            p.position = from + (to - from) * (float(i) / float(steps));
            p.held = true;
            frame(p);
        }
    }
    void release() {
        engine::Pointer p;
        p.position = last;
        p.wentUp = true;
        frame(p);
    }
    void click(glm::vec2 at) {
        press(at);
        release();
    }
    /// The centre of the palette card of KIND (found by walking the palette's grid).
    glm::vec2 paletteCard(const std::string& kind) {
        // Hover every point of the palette until the view names the card under it.
        for (float y = 990; y > 40; y -= 6)
            for (float x = 30; x < 230; x += 50) {
                engine::Pointer p;
                p.position = {x, y};
                frame(p);
                if (hoverId() == "kind:" + kind) return {x, y};
            }
        ADD_FAILURE() << "no palette card for " << kind;
        return {};
    }
    std::string hoverId() {
        // The palette's hint at its foot shows only while a card is hovered: the simplest probe
        // is to ask the view where the pointer is.
        return view->hoveredWidget();
    }
    const editor::Piece* only(const std::string& kind) {
        const editor::Piece* found = nullptr;
        for (const auto& p : session->model().document().pieces())
            if (p.kind().id == kind) found = &p;
        return found;
    }

    glm::ivec2 size{1600, 1000};
    fs::path dir;
    std::unique_ptr<editor::EditorSession> session;
    std::unique_ptr<editor::EditorView> view;
    engine::Painter painter;
    glm::vec2 last{0.0f};
};

TEST_F(EditorWindow, APieceDraggedFromThePaletteLandsOnTheGridWhereItIsDropped) {
    const glm::vec2 card = paletteCard("ledge");
    press(card);
    const glm::vec2 drop = view->toWindow({1.03f, -2.02f});
    dragTo(drop);
    release();
    const editor::Piece* ledge = only("ledge");
    ASSERT_NE(ledge, nullptr) << session->model().message();
    EXPECT_EQ(editor::piecePosition(ledge->object), glm::vec2(1.05f, -2.0f));
    EXPECT_EQ(session->model().selected(), ledge->id);
    // A click on a card, without a drag, puts the piece in the middle of the view.
    click(paletteCard("goal"));
    ASSERT_NE(only("goal"), nullptr);
    EXPECT_EQ(session->model().document().pieces().size(), 2u);
}

TEST_F(EditorWindow, PiecesMoveByDraggingAndResizeByTheirHandles) {
    const int id = session->model().place("ledge", {0.0f, 0.0f});
    frame();
    // Drag the ledge by its middle one unit right and half a unit up.
    press(view->toWindow({0.1f, 0.1f}));
    dragTo(view->toWindow({1.1f, 0.6f}));
    release();
    EXPECT_EQ(editor::piecePosition(session->model().document().piece(id)->object), glm::vec2(1.0f, 0.5f));
    EXPECT_EQ(session->model().undoLabel(), "Move Ledge");
    // Its right-hand handle (the ledge is 2 wide, 1 high): drag it one unit further right.
    press(view->toWindow({2.0f, 0.5f}));
    dragTo(view->toWindow({3.0f, 0.5f}));
    release();
    const editor::Piece* p = session->model().document().piece(id);
    const glm::vec2 size = editor::pieceSize(p->kind(), p->object);
    EXPECT_NEAR(size.x, 3.0f, 0.06f);
    EXPECT_NEAR(size.y, 1.0f, 1e-4f);
    EXPECT_NEAR(editor::piecePosition(p->object).x - size.x / 2, 0.0f, 1e-4f) << "the left edge stays";
    // Undo from the tool bar, twice, brings it back where it was placed.
    click(view->buttonCenter("undo"));
    click(view->buttonCenter("undo"));
    EXPECT_EQ(editor::piecePosition(session->model().document().piece(id)->object), glm::vec2(0.0f, 0.0f));
}

TEST_F(EditorWindow, KeysNudgeDeleteAndUndo) {
    const int id = session->model().place("block", {0.0f, 0.0f});
    auto keys = [&](std::vector<int> codes, bool ctrl = false, bool shift = false) {
        engine::DesktopInput k;
        for (int c : codes) k.pressed.push_back({c, ctrl, shift, false, 0});
        frame({}, k);
    };
    keys({engine::key::Right, engine::key::Right, engine::key::Up});
    EXPECT_EQ(editor::piecePosition(session->model().document().piece(id)->object), glm::vec2(0.1f, 0.05f));
    keys({engine::key::Left}, false, true);
    EXPECT_EQ(editor::piecePosition(session->model().document().piece(id)->object), glm::vec2(-0.4f, 0.05f));
    keys({engine::key::Delete});
    EXPECT_EQ(session->model().document().piece(id), nullptr);
    keys({'z'}, true);
    EXPECT_NE(session->model().document().piece(id), nullptr);
    keys({'z'}, true, true);
    EXPECT_EQ(session->model().document().piece(id), nullptr);
}

TEST_F(EditorWindow, ClosingWithUnsavedEditsAsksOnce) {
    EXPECT_TRUE(view->mayClose());
    session->model().place("goal", {0.0f, 0.0f});
    EXPECT_FALSE(view->mayClose());
    EXPECT_TRUE(view->mayClose());
}

TEST_F(EditorWindow, TheIdeaIsTypedInTheInspectorWithoutFiringShortcutsAndIsSavedInItsPlace) {
    const int block = session->model().place("block", {0.0f, 0.0f});
    session->model().select(0);
    frame();
    // What a key gives: its press (the shortcuts') and, for a printable one, its text.
    auto type = [&](const std::string& text, std::vector<int> codes = {}, bool ctrl = false) {
        engine::DesktopInput k;
        for (int c : codes) k.pressed.push_back({c, ctrl, false, false, 0});
        k.text = text;
        frame({}, k);
    };
    auto idea = [&] { return session->model().document().idea(); };
    click(view->buttonCenter("idea"));
    // "p" plays, "g" hides the grid, Delete and Backspace remove, "d" with Ctrl duplicates:
    // none of it while typing. Bytes that are not UTF-8 and control characters are dropped.
    type("Drop pig", {'d', 'r', 'o', 'p', ' ', 'p', 'i', 'g'});
    type("", {engine::key::Backspace, engine::key::Backspace, engine::key::Backspace});
    type("bear\xff\xc3 na\xc3\xafve \xe2\x98\x83\t", {'b', 'e', 'a', 'r', ' ', 'g', engine::key::Tab});
    type("", {engine::key::Backspace});  // the snowman: three bytes, one character
    EXPECT_EQ(view->pendingPlay, 0);
    EXPECT_EQ(idea(), "") << "nothing is set before the typing ends";
    type("", {engine::key::Enter});
    EXPECT_EQ(idea(), "Drop bear na\xc3\xafve");
    EXPECT_EQ(session->model().undoLabel(), "Set the idea");
    EXPECT_NE(session->model().document().piece(block), nullptr);
    EXPECT_EQ(session->model().document().pieces().size(), 1u);

    // The caret steps over whole characters; Delete takes the one after it.
    click(view->buttonCenter("idea"));
    type("", {engine::key::Left, engine::key::Left, engine::key::Left, engine::key::Delete});
    type("i");
    type("", {engine::key::Home, engine::key::Delete});
    type("D", {'d'});
    type("", {engine::key::End, engine::key::Left, engine::key::Backspace});
    type("v", {'v'});
    type("", {engine::key::Enter});
    EXPECT_EQ(idea(), "Drop bear naive");

    // Escape leaves it as it was; a click elsewhere keeps what was typed.
    click(view->buttonCenter("idea"));
    type("!!", {'1', '1'});
    type("", {engine::key::Escape});
    EXPECT_EQ(idea(), "Drop bear naive");
    click(view->buttonCenter("idea"));
    type("", {engine::key::Backspace, engine::key::Backspace, engine::key::Backspace, engine::key::Backspace,
              engine::key::Backspace, engine::key::Backspace});
    type("  ");
    click(view->canvas().center());
    EXPECT_EQ(idea(), "Drop bear") << "surrounding spaces dropped";

    // Ctrl+S while typing keeps the text and saves; the idea is the file's second key.
    session->model().select(0);
    frame();
    click(view->buttonCenter("idea"));
    type(" first", {' ', 'f'});
    type("", {'s'}, true);
    EXPECT_FALSE(session->model().dirty());
    std::ifstream in(dir / "content" / "scenes" / "view_test_stage.json");
    std::string line1, line2, line3;
    std::getline(in, line1);
    std::getline(in, line2);
    std::getline(in, line3);
    EXPECT_EQ(line2, "  \"base\": \"stage\",");
    EXPECT_EQ(line3, "  \"idea\": \"Drop bear first\",");

    // Each ending is one step back.
    session->model().undo();
    EXPECT_EQ(idea(), "Drop bear");
    session->model().undo();
    EXPECT_EQ(idea(), "Drop bear naive");
    session->model().undo();
    session->model().undo();
    EXPECT_EQ(idea(), "");
    session->model().redo();
    EXPECT_EQ(idea(), "Drop bear na\xc3\xafve");

    // Text and keys of one frame count in the order they came: "x", "y", Left, Backspace.
    click(view->buttonCenter("idea"));
    engine::DesktopInput fast;
    fast.text = "xy";
    fast.pressed = {{'x', false, false, false, 0}, {'y', false, false, false, 1}, {engine::key::Left, false, false, false, 2},
                    {engine::key::Backspace, false, false, false, 2}, {engine::key::Enter, false, false, false, 2}};
    frame({}, fast);
    EXPECT_EQ(idea(), "Drop bear na\xc3\xafvey");
}

TEST_F(EditorWindow, AnInspectorTallerThanTheWindowScrollsAndWhatLeavesItTakesNoClicks) {
    size = {1280, 600};  // the smallest window the editor lays out
    const int armed = session->model().place("armed", {0.0f, 0.0f});
    frame();
    // The armed character's Delete sits across the panel's foot: the part below it is the
    // status line's, and takes no click.
    const glm::vec2 cut = view->buttonCenter("delete");
    ASSERT_GT(cut.y, 30.0f);
    ASSERT_LT(cut.y, 50.0f) << "Delete is no longer cut by the panel's foot; make the window shorter";
    click({cut.x, 27.0f});
    ASSERT_NE(session->model().document().piece(armed), nullptr);
    // The wheel over the panel scrolls it to its end, and no further; then Delete is whole.
    engine::Pointer over;
    over.position = {1100.0f, 300.0f};
    engine::DesktopInput wheel;
    wheel.wheel = -1.0f;
    for (int i = 0; i < 20; ++i) frame(over, wheel);
    frame(over);
    const glm::vec2 whole = view->buttonCenter("delete");
    EXPECT_GT(whole.y, 50.0f);
    EXPECT_LT(whole.y, 300.0f);
    click(whole);
    EXPECT_EQ(session->model().document().piece(armed), nullptr);
}

}  // namespace
