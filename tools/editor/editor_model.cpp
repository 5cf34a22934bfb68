/*
 * Keeps one stage document and applies edits to it with undo and redo. A command returns early
 * when it is refused or would change nothing; otherwise it calls begin, which stores a copy of the
 * whole document, makes its edit, and ends with changed, which settles references and raises the
 * revision. Undo and redo exchange the current document for a stored one. The fields listed for a
 * piece combine what its own object sets with what its template supplies through PieceFacts.
 */
#include "tools/editor/editor_model.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace editor {

EditorModel::EditorModel(StageDocument document, PieceFacts& facts) : doc_(std::move(document)), facts_(facts) {}

// Rounds to the nearest multiple of 0.05, then to four decimals to drop the noise of the
// multiplication: 0.37 / 0.05 is 7.4, so 7 steps, 0.35.
float EditorModel::snap(float v) {
    const float s = std::round(v / kGrid) * kGrid;
    return std::round(s * 10000.0f) / 10000.0f;
}

std::string EditorModel::nameOf(const Piece& p) {
    const PieceKind& k = p.kind();
    return k.id == "custom" ? p.object.value("name", std::string("object")) : k.label;
}

// An id that names no piece clears the selection.
void EditorModel::select(int id) { selected_ = doc_.piece(id) ? id : 0; }

// Has to run after the last refusal and before the document is touched, since the copy it takes is
// what undo restores. The 501st step pushes out the oldest, and a new edit discards whatever could
// be redone.
void EditorModel::begin(const std::string& label) {
    undo_.push_back(Step{label, doc_, selected_});
    if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
    redo_.clear();
}

// Every edit, undo and redo ends here. The revision only grows, so undoing back to the saved state
// still counts as edited.
void EditorModel::changed(const std::string& message) {
    doc_.settleReferences();
    ++revision_;
    message_ = message;
}

int EditorModel::place(const std::string& kindId, glm::vec2 at) {
    const PieceKind* kind = kindById(kindId);
    if (!kind || kind->id == "custom") {
        message_ = "no piece \"" + kindId + "\" to place";
        return 0;
    }
    Json object = newPiece(*kind, snap(at));
    if (kind->id == "armed") {
        // A rule or an aim names it: keep its name its own.
        const auto taken = doc_.characterNames();
        std::string name = kind->objectName;
        // Counts up from 2 until a name is free: with the plain name and the one ending in 2 both
        // taken, the piece gets 3.
        for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n)
            name = kind->objectName + std::to_string(n);
        object["name"] = name;
    }
    begin("Place " + kind->label);
    const int id = doc_.add(kind->group, std::move(object));
    selected_ = id;
    changed("Placed " + kind->label);
    return id;
}

bool EditorModel::move(int id, glm::vec2 to) {
    Piece* p = doc_.piece(id);
    if (!p) return false;
    const glm::vec2 at = snap(to);
    // Compared after snapping, so a drag that snaps back to where the piece stands adds no undo
    // step.
    if (at == piecePosition(p->object)) return false;
    begin("Move " + nameOf(*p));
    setPiecePosition(doc_.piece(id)->object, at);
    selected_ = id;
    changed("Moved " + nameOf(*p));
    return true;
}

bool EditorModel::resize(int id, glm::vec2 lo, glm::vec2 hi) {
    Piece* p = doc_.piece(id);
    if (!p) return false;
    const PieceKind& kind = p->kind();
    if (!kind.resizable) {
        message_ = kind.label + " keeps its size";
        return false;
    }
    // The corners may come in any order. They land on the grid, but the centre worked out from
    // them may fall between steps: 0 to 0.05 has its centre at 0.025.
    glm::vec2 a = snap(glm::min(lo, hi)), b = snap(glm::max(lo, hi));
    // Never thinner than one grid step: a piece of no size cannot be seen, crossed or hit.
    b = glm::max(b, a + glm::vec2(kGrid));
    const glm::vec2 size = b - a, center = (a + b) * 0.5f;
    const glm::vec2 oldSize = pieceSize(kind, p->object);
    // The tolerance is far below a grid step, so rounding in a stored size does not pass for an
    // edit.
    if (glm::all(glm::lessThan(glm::abs(size - oldSize), glm::vec2(1e-4f))) && center == piecePosition(p->object))
        return false;
    begin("Resize " + nameOf(*p));
    Json& o = doc_.piece(id)->object;
    setPieceSize(kind, o, size);
    setPiecePosition(o, center);
    selected_ = id;
    changed("Resized " + nameOf(*p));
    return true;
}

bool EditorModel::remove(int id) {
    const Piece* p = doc_.piece(id);
    if (!p) return false;
    // Copied now, because the piece is gone by the time the closing message is made.
    const std::string name = nameOf(*p);
    begin("Delete " + name);
    doc_.remove(id);
    if (selected_ == id) selected_ = 0;
    changed("Deleted " + name);
    return true;
}

int EditorModel::duplicate(int id) {
    const Piece* p = doc_.piece(id);
    if (!p) return 0;
    Json copy = p->object;
    // Taken by value before add, which may move the pieces in memory and leave p dangling.
    const std::string group = p->group, name = nameOf(*p);
    setPiecePosition(copy, piecePosition(copy) + glm::vec2(4 * kGrid, 4 * kGrid));
    begin("Duplicate " + name);
    const int fresh = doc_.add(group, std::move(copy));
    selected_ = fresh;
    changed("Duplicated " + name);
    return fresh;
}

bool EditorModel::setField(int id, const game::SettableField& field, double value) {
    Piece* p = doc_.piece(id);
    if (!p) return false;
    if (std::string why = field.fault(value); !why.empty()) {
        message_ = field.label + ": " + field.describe(value) + " is refused; " + why;
        return false;
    }
    const auto classes = classesOf(*p);
    if (std::find(classes.begin(), classes.end(), field.cls) == classes.end()) {
        message_ = nameOf(*p) + " has no " + field.label;
        return false;
    }
    const std::string tmpl = p->object.value("template", "");
    // NaN equals nothing, so without a template the value is never taken for an inherited one and
    // is written to the piece.
    const double inherited = tmpl.empty() ? std::nan("") : facts_.templateValue(tmpl, field);
    const Json* here = pieceField(p->object, field.cls, field.name);
    const double now = here && here->is_number() ? here->get<double>() : inherited;
    // Nothing to do only when the value already holds and is stored where it belongs. If the
    // template gives 2 and the piece also writes 2, setting 2 goes on and erases the piece's own
    // copy.
    if (now == value && (here != nullptr) == (value != inherited)) return false;
    begin("Set " + field.label + " of " + nameOf(*p));
    // A choice is stored as a whole number, other kinds to four decimals, so 0.123456 becomes
    // 0.1235.
    Json& o = doc_.piece(id)->object;
    // A value the template already has is left to the template, so the file says only what differs.
    if (value == inherited) erasePieceField(o, field.cls, field.name);
    else if (field.kind == game::SettableField::Kind::Choice) setPieceField(o, field.cls, field.name, static_cast<int>(value));
    else setPieceField(o, field.cls, field.name, std::round(value * 10000.0) / 10000.0);
    selected_ = id;
    changed(field.label + ": " + field.describe(value));
    return true;
}

bool EditorModel::setTarget(int id, const std::string& cls, const std::string& field, const std::string& target) {
    Piece* p = doc_.piece(id);
    if (!p) return false;
    if (!target.empty()) {
        const auto names = doc_.characterNames();
        if (std::find(names.begin(), names.end(), target) == names.end()) {
            message_ = "no character named \"" + target + "\" in this stage";
            return false;
        }
    }
    if (this->target(id, cls, field) == target) return false;
    begin("Set the target of " + nameOf(*p));
    Json& o = doc_.piece(id)->object;
    // Clearing stores a null, where setField would erase the field.
    if (target.empty()) setPieceField(o, cls, field, nullptr);
    else setPieceField(o, cls, field, Json{{"ref", target}});
    selected_ = id;
    changed(target.empty() ? "No target" : "Target: " + target);
    return true;
}

bool EditorModel::setIdea(const std::string& idea) {
    const auto first = idea.find_first_not_of(" \t\n");
    // Trims both ends and keeps inner spaces: for " a b " the first kept index is 1 and the last
    // 3, so three characters are taken.
    const std::string tidy = first == std::string::npos ? "" : idea.substr(first, idea.find_last_not_of(" \t\n") - first + 1);
    if (tidy == doc_.idea()) return false;
    begin("Set the idea");
    doc_.setIdea(tidy);
    changed(tidy.empty() ? "No idea line" : "Idea: " + tidy);
    return true;
}

void EditorModel::replace(const std::string& label, StageDocument document) {
    begin(label);
    doc_ = std::move(document);
    // The old id could name a different piece in the new document.
    selected_ = 0;
    changed(label);
}

// The present state goes onto TO under the same label, so a step keeps its name as it passes back
// and forth between the two lists. The selection comes back with the document, or falls to 0 if
// its piece is not there.
bool EditorModel::step(std::vector<Step>& from, std::vector<Step>& to, const char* verb) {
    if (from.empty()) return false;
    Step s = std::move(from.back());
    from.pop_back();
    to.push_back(Step{s.label, doc_, selected_});
    doc_ = std::move(s.before);
    selected_ = doc_.piece(s.selected) ? s.selected : 0;
    changed(verb + s.label);
    return true;
}

bool EditorModel::undo() { return step(undo_, redo_, "Undid "); }

bool EditorModel::redo() { return step(redo_, undo_, "Redid "); }

// The template's classes come first, then those of the piece's own components not yet listed;
// entries without a class name are skipped.
std::vector<std::string> EditorModel::classesOf(const Piece& p) {
    std::vector<std::string> out;
    const std::string tmpl = p.object.value("template", "");
    if (!tmpl.empty()) out = facts_.classes(tmpl);
    if (auto comps = p.object.find("components"); comps != p.object.end() && comps->is_array())
        for (auto& c : *comps) {
            const std::string cls = c.is_object() ? c.value("class", "") : "";
            if (!cls.empty() && std::find(out.begin(), out.end(), cls) == out.end()) out.push_back(cls);
        }
    return out;
}

std::vector<FieldValue> EditorModel::fields(int id) {
    std::vector<FieldValue> out;
    const Piece* p = doc_.piece(id);
    if (!p) return out;
    const std::string tmpl = p->object.value("template", "");
    for (const std::string& cls : classesOf(*p))
        for (const game::SettableField* f : game::settableFieldsOf(cls)) {
            FieldValue v;
            v.field = f;
            const Json* here = pieceField(p->object, cls, f->name);
            // Only a number counts as set here; anything else falls back to the template's value,
            // or to 0 without a template.
            v.setHere = here && here->is_number();
            v.value = v.setHere ? here->get<double>() : tmpl.empty() ? 0.0 : facts_.templateValue(tmpl, *f);
            out.push_back(v);
        }
    // A field that matters only while another is set is left out while that one is 0. Decided
    // on the whole list, before anything is left out of it.
    auto matters = [&out](const FieldValue& v) {
        // The controlling field is looked for within the same class; when the list does not hold
        // it, the field is shown.
        if (v.field->mattersWhileSet.empty()) return true;
        for (const FieldValue& w : out)
            if (w.field->cls == v.field->cls && w.field->name == v.field->mattersWhileSet) return w.value != 0.0;
        return true;
    };
    std::vector<FieldValue> shown;
    for (const FieldValue& v : out)
        if (matters(v)) shown.push_back(v);
    return shown;
}

// Reads only the piece's own object, not its template. Anything but an object there, such as the
// null setTarget stores, reads as empty.
std::string EditorModel::target(int id, const std::string& cls, const std::string& field) const {
    const Piece* p = doc_.piece(id);
    if (!p) return {};
    const Json* v = pieceField(p->object, cls, field);
    if (!v || !v->is_object()) return {};
    return v->value("ref", "");
}

}  // namespace editor
