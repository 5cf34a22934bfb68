#pragma once
// The pieces a stage is built from, as the editor's palette offers them: which template (or
// generated object) each is, where in the scene it goes, the name the game knows it by, and
// whether it can be resized. A piece read from a stage file is told apart by the same table.
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

namespace editor {

using Json = nlohmann::ordered_json;

struct PieceKind {
    std::string id;     ///< "block", "slider", ... ("custom" for an object the table does not know)
    std::string label;  ///< what the palette and the inspector show
    std::string hint;   ///< one line on what it does in play
    /// The template a copy is made of; empty for a generated object (a ledge).
    std::string templateName;
    /// Templates read as this kind too (a goal that starts moving is still a goal).
    std::vector<std::string> alsoTemplates;
    std::string group;       ///< "blocks", "bridges" or "" (a root of the scene)
    std::string objectName;  ///< the name the game's rules know it by
    glm::vec2 size{1.0f};    ///< its size at scale 1, in world units
    bool resizable = false;
    glm::vec4 color{1.0f};  ///< the palette's swatch
    /// Component fields set on a new copy ({"BlockCode": {"PARAM_MOVE": 2}}).
    Json fields = Json::object();
};

/// Every kind the palette offers, in the palette's order.
const std::vector<PieceKind>& pieceKinds();
/// The kind with that id, or null.
const PieceKind* kindById(const std::string& id);
/// The kind of the object OBJECT (as written in a stage file) found in GROUP; the "custom" kind
/// for one the table does not know.
const PieceKind& kindOf(const Json& object, const std::string& group);

/// A new piece of KIND at POSITION: its JSON as a stage file holds it.
Json newPiece(const PieceKind& kind, glm::vec2 position);

/// The size in world units of OBJECT, a piece of KIND: its kind's size times its scale, or for
/// a generated ledge its collider's size.
glm::vec2 pieceSize(const PieceKind& kind, const Json& object);
/// Sets the size of OBJECT, a piece of KIND, to SIZE (world units).
void setPieceSize(const PieceKind& kind, Json& object, glm::vec2 size);

/// The ledge object (grass over soil) of SIZE, named NAME, at POSITION.
Json ledgeObject(const std::string& name, glm::vec2 position, glm::vec2 size);

}  // namespace editor
