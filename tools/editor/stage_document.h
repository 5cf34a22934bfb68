#pragma once
// A stage file as the editor holds it: the pieces it places (each a JSON object as the file
// writes it, in the scene's root or in the "blocks" or "bridges" group) and everything else the
// file holds (its rule object, what it adds to the base's objects, keys such as "idea"), kept
// as it was and written back in its place, so that saving a stage changes only what was edited.
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "tools/editor/piece_catalog.h"
#include "tools/editor/scene_format.h"

namespace editor {

struct Piece {
    int id = 0;          ///< the document's own handle, stable while the document lives
    std::string group;   ///< "blocks", "bridges" or "" (a root of the scene)
    Json object;         ///< as the file writes it
    const PieceKind& kind() const { return kindOf(object, group); }
};

class StageDocument {
public:
    /// Reads a stage file's TEXT. BASE_OBJECTS names the objects of its base, which a file
    /// extends rather than places. False with the reason in ERROR.
    static bool parse(const std::string& text, const std::vector<std::string>& baseObjects, StageDocument& out,
                      std::string& error);
    /// A new stage on the base BASE holding only its rule object RULE_CLASS (its player's
    /// character to come: the rule names "chara").
    static StageDocument fresh(const std::string& base, const std::string& ruleClass,
                               const std::vector<std::string>& baseObjects);

    /// The file's text (see scene_format.h).
    std::string format(const FieldRank& rank = {}) const;

    const std::string& base() const { return base_; }
    /// The pieces; those of one group, and the roots, in the order the file lists them.
    const std::vector<Piece>& pieces() const { return pieces_; }
    Piece* piece(int id);
    const Piece* piece(int id) const;
    /// Adds OBJECT to GROUP (at the group's end, or after the last piece of the root); its id.
    int add(const std::string& group, Json object);
    /// Removes the piece; false when there is none with that id.
    bool remove(int id);
    /// The names of the scene's root objects that are characters (targets of an aim).
    std::vector<std::string> characterNames() const;
    /// Keeps the references whole after an edit: one to an object the stage no longer has is
    /// cleared (a scene with a reference to nothing does not build), and the stage rule's
    /// player's character, while unset, is the object named "chara" once there is one.
    void settleReferences();
    /// The file's one-line note on what the stage is about ("idea"), or empty.
    std::string idea() const;
    /// Sets the note (an empty one is dropped from the file).
    void setIdea(const std::string& idea);
    /// The root objects the file adds to its base's, in the order the scene builds them: for
    /// each, the id of its piece, or 0 for another object (the stage's rule).
    std::vector<int> addedRoots() const;

private:
    /// A root entry of the file's object list.
    struct Slot {
        enum class Kind { Piece, Group, Other } kind = Kind::Other;
        int piece = 0;        ///< Piece: its id
        std::string group;    ///< Group: "blocks" or "bridges"
        Json object;          ///< Group: the entry without its children; Other: the whole entry
    };
    void ensureGroup(const std::string& group);

    std::string base_;
    std::vector<std::string> baseObjects_;
    Json head_ = Json::object();  ///< keys besides "base" and "objects", in order
    std::vector<Slot> slots_;
    std::vector<Piece> pieces_;
    int nextId_ = 1;
};

// --- reading and writing a piece's values ---------------------------------------------------

glm::vec2 piecePosition(const Json& object);
void setPiecePosition(Json& object, glm::vec2 position);
/// The value the file sets for CLS.FIELD on OBJECT, or null.
const Json* pieceField(const Json& object, const std::string& cls, const std::string& field);
/// Sets CLS.FIELD on OBJECT (adding the component's entry when there is none).
void setPieceField(Json& object, const std::string& cls, const std::string& field, const Json& value);
/// Drops CLS.FIELD from OBJECT, and the component's entry when nothing else is left in it.
void erasePieceField(Json& object, const std::string& cls, const std::string& field);

}  // namespace editor
