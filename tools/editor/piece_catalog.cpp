/*
 * Holds a fixed table of piece kinds and converts between its rows and the JSON objects of a
 * stage. newPiece writes an object from a row, and kindOf finds the row again from the object's
 * template, components and children, so the two must agree on what marks each kind. pieceSize and
 * setPieceSize need that row too, since a size is stored as a scale relative to the row's size.
 * The ledge is the exception: it has no template, and its size lives in its collider and its two
 * child boxes.
 */
#include "tools/editor/piece_catalog.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace editor {

namespace {

// Both parts of size must stay above zero, because setPieceSize divides by them. The alsoTemplates
// list is not a parameter; makeKinds fills it in afterwards.
PieceKind kind(const char* id, const char* label, const char* hint, const char* tmpl, const char* group,
               const char* name, glm::vec2 size, bool resizable, glm::vec4 color, Json fields = Json::object()) {
    PieceKind k;
    k.id = id;
    k.label = label;
    k.hint = hint;
    k.templateName = tmpl;
    k.group = group;
    k.objectName = name;
    k.size = size;
    k.resizable = resizable;
    k.color = color;
    k.fields = std::move(fields);
    return k;
}

std::vector<PieceKind> makeKinds() {
    // The colour called soil is the ledge's swatch and has the same numbers as the grass child in
    // ledgeObject, so change the two together.
    const glm::vec4 wood(0.62f, 0.45f, 0.28f, 1), steel(0.50f, 0.55f, 0.60f, 1), soil(0.45f, 0.70f, 0.40f, 1);
    std::vector<PieceKind> k;
    k.push_back(kind("block", "Block", "Breaks when the stroke crosses it", "block", "blocks", "block", {1, 1}, true, wood));
    // Template, group and object name are the same as the plain block's. Only the non-zero
    // PARAM_MOVE lets kindOf read a saved copy back as a slider.
    k.push_back(kind("slider", "Sliding block", "Slides to and fro between x = -3.5 and 3.5", "block", "blocks", "block",
                     {1, 1}, true, {0.80f, 0.58f, 0.30f, 1},
                     Json{{"BlockCode", Json{{"PARAM_MOVE", 2}, {"PARAM_MOVE_SPEED", 1.0}}}}));
    k.push_back(kind("spiked", "Spiked block", "Breaks like a block; knocks out whoever touches it",
                     "prop2_block_spiked", "blocks", "block", {1, 1}, true, {0.50f, 0.13f, 0.17f, 1}));
    k.push_back(kind("bombblock", "Bomb block", "Only a bomb's blast breaks it", "block_bomb", "blocks", "block_bomb",
                     {1, 1}, true, {0.85f, 0.55f, 0.20f, 1}));
    k.push_back(kind("bridge", "Bridge", "Breaks when the stroke crosses it", "bridge", "bridges", "bridge", {3, 0.3f},
                     true, steel));
    k.push_back(kind("ledge", "Ledge", "Grass over soil: solid ground", "", "", "ledge", {2, 1}, true, soil));
    k.push_back(kind("wall", "Wall", "Solid; stops walkers", "wall", "", "wall", {1, 1}, true, {0.60f, 0.58f, 0.55f, 1}));
    k.push_back(kind("stone", "Stone", "Solid; a post or a shelf", "stone", "", "stone", {1, 1}, true,
                     {0.62f, 0.62f, 0.66f, 1}));
    k.push_back(kind("water", "Water", "Characters drown, bats drop", "water", "", "water", {1, 1.3f}, true,
                     {0.25f, 0.55f, 0.90f, 1}));
    k.push_back(kind("trap", "Spikes", "Knocks out a character or a bear", "trap", "", "trap", {1, 0.3f}, true,
                     {0.78f, 0.80f, 0.84f, 1}));
    k.push_back(kind("goal", "Goal", "The player's character wins here", "goal", "", "goal", {1.2f, 0.2f}, false,
                     {0.35f, 0.78f, 0.40f, 1}));
    // back() is the row just pushed, so this must stay directly after the goal's push_back. New
    // goals are written with "goal"; these names only widen what kindOf accepts.
    k.back().alsoTemplates = {"goal_free", "goal_move_left", "goal_move_right"};
    k.push_back(kind("treasure", "Treasure", "Wins like the goal", "treasure", "", "treasure", {0.6f, 0.45f}, false,
                     {1.00f, 0.78f, 0.18f, 1}));
    k.push_back(kind("chara", "Character", "The player's character: keep it safe, bring it home", "chara", "", "chara",
                     {0.4f, 1.0f}, false, {0.98f, 0.80f, 0.62f, 1}, Json{{"CharaCode", Json{{"PARAM_WALK", 2}}}}));
    k.back().alsoTemplates = {"chara_walk_left", "chara_walk_right", "chara_lie", "chara_skin2", "chara_skin3",
                              "chara_skin4", "chara_skin5", "chara_skin6", "chara_skin7"};
    // The ref holds the same string as the object name in the "chara" row; if that name changes,
    // this row and the bear's must follow.
    k.push_back(kind("armed", "Armed character", "Shoots its target when level with it", "chara_armed", "", "enemy",
                     {0.4f, 1.0f}, false, {0.35f, 0.38f, 0.45f, 1}, Json{{"CharaCode", Json{{"targetChara", Json{{"ref", "chara"}}}}}}));
    k.push_back(kind("bat", "Bat", "Flies; knocks the character over; drops into water", "bat", "", "bat", {0.5f, 0.5f},
                     false, {0.45f, 0.30f, 0.55f, 1}, Json{{"BatCode", Json{{"walk", 1}}}}));
    k.push_back(kind("bear", "Bear", "Charges when its target is level with it", "bear", "", "bear", {0.7f, 1.6f}, false,
                     {0.55f, 0.36f, 0.22f, 1}, Json{{"BearCode", Json{{"targetChara", Json{{"ref", "chara"}}}}}}));
    k.push_back(kind("bomb", "Bomb", "Rolls; blows up characters, bears and bomb blocks", "bomb", "", "bomb",
                     {0.6f, 0.6f}, false, {0.20f, 0.20f, 0.24f, 1}));
    return k;
}

// Kept out of makeKinds, so a walk over pieceKinds does not meet it; kindById finds it by a
// separate test.
const PieceKind& customKind() {
    static const PieceKind k = kind("custom", "Object", "Written by hand; the editor moves it and keeps it as it is", "",
                                    "", "", {1, 1}, false, {0.7f, 0.7f, 0.7f, 1});
    return k;
}

bool hasChild(const Json& object, const char* name) {
    auto it = object.find("children");
    if (it == object.end() || !it->is_array()) return false;
    for (auto& c : *it)
        if (c.is_object() && c.value("name", "") == name) return true;
    return false;
}

// Gives the first match, or null when the components are missing, not an array, or hold no
// BoxCollider. The pointer leads into OBJECT itself, so writing through it edits the piece.
Json* boxCollider(Json& object) {
    auto it = object.find("components");
    if (it == object.end() || !it->is_array()) return nullptr;
    for (auto& c : *it)
        if (c.is_object() && c.value("class", "") == "BoxCollider") return &c;
    return nullptr;
}

// All three signs are needed besides the missing template; an object with soil and grass but no
// collider counts as custom. The const_cast only lets the shared lookup be used, and nothing is
// written through it.
bool isLedge(const Json& object) {
    return !object.contains("template") && hasChild(object, "soil") && hasChild(object, "grass") &&
           boxCollider(const_cast<Json&>(object)) != nullptr;
}

// Only a non-zero integer counts: PARAM_MOVE of 2 gives true, while 0, 2.0 or a missing field
// leaves the piece a plain block.
bool movesInFile(const Json& object) {
    auto comps = object.find("components");
    if (comps == object.end() || !comps->is_array()) return false;
    for (auto& c : *comps)
        if (c.is_object() && c.value("class", "") == "BlockCode") {
            auto m = c.find("PARAM_MOVE");
            if (m != c.end() && m->is_number_integer() && m->get<int>() != 0) return true;
        }
    return false;
}

// A single number scales all three axes, so 2 reads as (2, 2, 2). A missing scale, or an array
// that is not exactly three numbers, reads as 1.
glm::vec3 readScale(const Json& object) {
    auto it = object.find("scale");
    if (it == object.end()) return glm::vec3(1.0f);
    if (it->is_number()) return glm::vec3(it->get<float>());
    if (it->is_array() && it->size() == 3 && (*it)[0].is_number() && (*it)[1].is_number() && (*it)[2].is_number())
        return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    return glm::vec3(1.0f);
}

/// Rounded to 4 decimals, so that sizes on the grid read as written.
double tidy(double v) { return std::round(v * 10000.0) / 10000.0; }

// Floats widened to double carry noise, such as 0.3f becoming 0.3000000119; rounding each part
// here writes 0.3 to the file.
Json vec3(double x, double y, double z) { return Json::array({tidy(x), tidy(y), tidy(z)}); }

}  // namespace

// Built on the first call and not changed afterwards, so the pointers and references that kindById
// and kindOf hand out stay good while the program runs.
const std::vector<PieceKind>& pieceKinds() {
    static const std::vector<PieceKind> kinds = makeKinds();
    return kinds;
}

const PieceKind* kindById(const std::string& id) {
    for (auto& k : pieceKinds())
        if (k.id == id) return &k;
    if (id == "custom") return &customKind();
    return nullptr;
}

const PieceKind& kindOf(const Json& object, const std::string& group) {
    if (!object.is_object()) return customKind();
    // Ledges come first because they have no template and would otherwise fall out as custom at
    // the empty test below.
    if (isLedge(object)) return *kindById("ledge");
    const std::string tmpl = object.value("template", "");
    if (tmpl.empty()) return customKind();
    // Two rows share this template, so the movement field decides. The ids "ledge", "slider" and
    // "block" must stay in the table, as the results are dereferenced without a null check.
    if (tmpl == "block") return *kindById(movesInFile(object) ? "slider" : "block");
    for (auto& k : pieceKinds()) {
        // The same template in another group is not a match: "bridge" found under "blocks" ends as
        // custom, while "goal_move_left" at the root gives the goal.
        if (k.group != group) continue;
        if (k.templateName == tmpl) return k;
        for (auto& t : k.alsoTemplates)
            if (t == tmpl) return k;
    }
    return customKind();
}

// No scale is written for a templated piece, so readScale gives 1 and the piece starts at its
// kind's own size.
Json newPiece(const PieceKind& kind, glm::vec2 position) {
    if (kind.id == "ledge") return ledgeObject(kind.objectName, position, kind.size);
    Json o = Json::object();
    o["template"] = kind.templateName;
    o["name"] = kind.objectName;
    o["position"] = vec3(position.x, position.y, 0.0);
    if (!kind.fields.empty()) {
        Json comps = Json::array();
        // Each entry becomes one component with its fields beside the class: the slider gives
        // {"class": "BlockCode", "PARAM_MOVE": 2, "PARAM_MOVE_SPEED": 1.0}.
        for (auto& [cls, fields] : kind.fields.items()) {
            Json c = Json::object();
            c["class"] = cls;
            for (auto& [f, v] : fields.items()) c[f] = v;
            comps.push_back(c);
        }
        o["components"] = comps;
    }
    return o;
}

glm::vec2 pieceSize(const PieceKind& kind, const Json& object) {
    if (kind.id == "ledge") {
        if (const Json* box = boxCollider(const_cast<Json&>(object)))
            if (auto s = box->find("size"); s != box->end() && s->is_array() && s->size() == 3)
                return {(*s)[0].get<float>(), (*s)[1].get<float>()};
        return kind.size;
    }
    const glm::vec3 s = readScale(object);
    return {kind.size.x * s.x, kind.size.y * s.y};
}

// Does not look at the kind's resizable flag; that check is left to the caller.
void setPieceSize(const PieceKind& kind, Json& object, glm::vec2 size) {
    if (kind.id == "ledge") {
        const float w = size.x, h = size.y;
        float depth = 1.04f;
        if (Json* box = boxCollider(object)) {
            // The depth already in the file is kept and reused for both children, so resizing in
            // the plane leaves it alone; 1.04 serves only when none can be read.
            if (auto s = box->find("size"); s != box->end() && s->is_array() && s->size() == 3) depth = (*s)[2].get<float>();
            (*box)["size"] = vec3(w, h, depth);
        }
        // The grass keeps its thickness on top; the soil fills the rest.
        const float grass = std::min(0.3f, h * 0.4f);
        // Positions are measured from the ledge's centre. At height 1 the grass is 0.3 thick: soil
        // is 0.7 high at y -0.15, spanning -0.5 to 0.2, and grass at 0.35 spans 0.2 to 0.5. Below
        // height 0.75 the 40 percent share takes over, so at 0.5 the grass is 0.2. Children with
        // other names are left as they are.
        for (auto& c : object["children"]) {
            const std::string n = c.value("name", "");
            if (n == "soil") {
                c["position"] = vec3(0, -grass / 2, 0);
                c["scale"] = vec3(w, h - grass, depth);
            } else if (n == "grass") {
                c["position"] = vec3(0, h / 2 - grass / 2, 0);
                c["scale"] = vec3(w, grass, depth);
            }
        }
        return;
    }
    const glm::vec3 s = readScale(object);
    // Widening a 3 by 0.3 bridge to 6 gives scale (2, 1, z). Rounding can shift the size slightly:
    // water set 2 high stores 2 / 1.3 as 1.5385, which reads back as 2.00005.
    object["scale"] = vec3(size.x / kind.size.x, size.y / kind.size.y, s.z);
}

Json ledgeObject(const std::string& name, glm::vec2 position, glm::vec2 size) {
    auto box = [](const char* child, const Json& color) {
        Json c = Json::object();
        c["name"] = child;
        c["components"] = Json::array({Json{{"class", "MeshRenderer"}, {"mesh", "box"},
                                            {"materials", Json::array({Json{{"color", color}}})}}});
        return c;
    };
    Json o = Json::object();
    o["name"] = name;
    o["position"] = vec3(position.x, position.y, 0.0);
    o["components"] = Json::array({Json{{"class", "BoxCollider"}, {"size", vec3(size.x, size.y, 1.04)}}});
    o["children"] = Json::array({box("soil", Json::array({0.55, 0.4, 0.28})), box("grass", Json::array({0.45, 0.7, 0.4}))});
    // The children have no position or scale until this call, which lays them out by the same rule
    // as a later resize. It looks up the finished table, so makeKinds must not call ledgeObject.
    setPieceSize(*kindById("ledge"), o, size);
    return o;
}

}  // namespace editor
