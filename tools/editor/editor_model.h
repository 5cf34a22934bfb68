#pragma once
// The stage editor's model: one stage document, the selected piece, and every edit as a
// command that can be undone and redone. Positions and sizes land on the grid; values outside
// what the game gives a meaning to are refused with the content check's own words. Nothing
// here draws or reads input, so tests drive it headless exactly as the window does.
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "game/actors/settable_fields.h"
#include "tools/editor/stage_document.h"

namespace editor {

/// What the editor needs to know of the game's templates.
class PieceFacts {
public:
    virtual ~PieceFacts() = default;
    /// The classes of the components on the root of a copy of TEMPLATE_NAME.
    virtual std::vector<std::string> classes(const std::string& templateName) = 0;
    /// F's value on a fresh copy of TEMPLATE_NAME (its class's own default when the template does
    /// not set it).
    virtual double templateValue(const std::string& templateName, const game::SettableField& f) = 0;
};

/// A settable field of a piece as the inspector shows it.
struct FieldValue {
    const game::SettableField* field = nullptr;
    double value = 0.0;
    bool setHere = false;  ///< the stage file sets it (else the template's value holds)
};

class EditorModel {
public:
    /// The step of the grid positions and sizes snap to, and the smallest size.
    static constexpr float kGrid = 0.05f;
    /// Undo keeps this many steps.
    static constexpr std::size_t kUndoDepth = 500;

    EditorModel(StageDocument document, PieceFacts& facts);

    const StageDocument& document() const { return doc_; }
    /// Changes with every edit, undo and redo (a view rebuilds when it moves).
    long revision() const { return revision_; }
    /// Edited since the last save.
    bool dirty() const { return revision_ != savedRevision_; }
    void markSaved() { savedRevision_ = revision_; }
    /// What the last command did, or why it was refused, in a line for the status bar.
    const std::string& message() const { return message_; }

    // --- selection (not an edit: no undo step) ---------------------------------------------
    int selected() const { return selected_; }
    void select(int id);
    const Piece* selectedPiece() const { return doc_.piece(selected_); }

    // --- commands: each is one undo step; false (or 0) when nothing changed ----------------
    /// Places a new piece of kind KIND_ID centred at AT; its id (selected), or 0.
    int place(const std::string& kindId, glm::vec2 at);
    bool move(int id, glm::vec2 to);
    /// Gives a resizable piece the box LO..HI (its corners, each snapped to the grid).
    bool resize(int id, glm::vec2 lo, glm::vec2 hi);
    bool remove(int id);
    /// A copy of the piece one grid cell to the right and above; its id (selected), or 0.
    int duplicate(int id);
    /// Sets a settable field; refused (false, with the reason in `message`) outside its values.
    bool setField(int id, const game::SettableField& field, double value);
    /// Points the character reference CLS.FIELD (an aim, a bear's watch) at the character named
    /// TARGET, or clears it with an empty TARGET.
    bool setTarget(int id, const std::string& cls, const std::string& field, const std::string& target);

    /// Sets the stage's one-line note on its idea (surrounding spaces dropped).
    bool setIdea(const std::string& idea);
    /// Puts DOCUMENT in place of the stage as it stands (restoring edits kept from a session
    /// that ended without saving), as one step named LABEL.
    void replace(const std::string& label, StageDocument document);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    /// What undo or redo would take back or do again ("Move block").
    std::string undoLabel() const { return undo_.empty() ? std::string() : undo_.back().label; }
    std::string redoLabel() const { return redo_.empty() ? std::string() : redo_.back().label; }
    bool undo();
    bool redo();

    // --- reading ---------------------------------------------------------------------------
    /// The settable fields of the piece, with their values.
    std::vector<FieldValue> fields(int id);
    /// The behaviour classes on the piece's root (its template's and its own).
    std::vector<std::string> classesOf(const Piece& p);
    /// The name CLS.FIELD of the piece refers to, or empty.
    std::string target(int id, const std::string& cls, const std::string& field) const;
    static float snap(float v);
    static glm::vec2 snap(glm::vec2 v) { return {snap(v.x), snap(v.y)}; }

private:
    struct Step {
        std::string label;
        StageDocument before;
        int selected = 0;
    };
    /// Records the state before an edit named LABEL.
    void begin(const std::string& label);
    void changed(const std::string& message);
    /// Takes the last step off FROM, puts the state it replaces on TO.
    bool step(std::vector<Step>& from, std::vector<Step>& to, const char* verb);
    static std::string nameOf(const Piece& p);

    StageDocument doc_;
    PieceFacts& facts_;
    int selected_ = 0;
    long revision_ = 0;
    long savedRevision_ = 0;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    std::string message_;
};

}  // namespace editor
