/*
 * Splits a stage's JSON into ordered root slots, a flat list of pieces and the remaining top-level
 * keys, and joins them again as text. A root piece has both a slot and an entry in the piece list,
 * tied by id, while a grouped piece is found through its group's name; adding and removing keep
 * the two lists in step. Neither touches references between objects, so settleReferences has to be
 * run after an edit that adds, removes or renames. The free functions at the end work on one
 * piece's JSON alone.
 */
#include "tools/editor/stage_document.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace editor {

namespace {

bool isGroupName(const std::string& n) { return n == "blocks" || n == "bridges"; }

bool isCharacter(const Json& object) {
    const std::string t = object.value("template", "");
    return t.rfind("chara", 0) == 0;
}

}  // namespace

bool StageDocument::parse(const std::string& text, const std::vector<std::string>& baseObjects, StageDocument& out,
                          std::string& error) {
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) {
        error = "$.objects: expected an array of objects";
        return false;
    }
    // Everything is gathered in a local document and moved to OUT at the end, so a failed parse
    // leaves OUT as it was.
    StageDocument d;
    d.baseObjects_ = baseObjects;
    for (auto& [k, v] : doc.items()) {
        if (k == "objects") continue;
        if (k == "base") {
            if (!v.is_string()) {
                error = "$.base: expected the base's name";
                return false;
            }
            d.base_ = v.get<std::string>();
            continue;
        }
        d.head_[k] = v;
    }
    auto isBaseObject = [&](const std::string& n) {
        return std::find(baseObjects.begin(), baseObjects.end(), n) != baseObjects.end();
    };
    for (std::size_t i = 0; i < objects->size(); ++i) {
        const Json& o = (*objects)[i];
        if (!o.is_object()) {
            error = "$.objects[" + std::to_string(i) + "]: expected an object";
            return false;
        }
        const std::string name = o.value("name", "");
        Slot slot;
        // This test comes before the base one, so a group that the base also has still gets its
        // children split into pieces. An entry named "blocks" that has a template is no group and
        // falls to the cases below.
        if (isGroupName(name) && !o.contains("template")) {
            // The group's own entry: its children are pieces, anything else stays as written.
            slot.kind = Slot::Kind::Group;
            slot.group = name;
            slot.object = o;
            slot.object.erase("children");
            if (auto ch = o.find("children"); ch != o.end()) {
                if (!ch->is_array()) {
                    error = "$.objects[" + std::to_string(i) + "].children: expected an array";
                    return false;
                }
                for (auto& c : *ch) {
                    if (!c.is_object()) {
                        error = "$.objects[" + std::to_string(i) + "].children: expected objects";
                        return false;
                    }
                    d.pieces_.push_back(Piece{d.nextId_++, name, c});
                }
            }
        } else if (isBaseObject(name) || (o.contains("components") && !o.contains("template") &&
                                              !o.contains("children") && !o.contains("position"))) {
            // Extensions of the base and objects that only carry behaviours (the stage's rule).
            slot.object = o;
        } else {
            slot.kind = Slot::Kind::Piece;
            slot.piece = d.nextId_;
            d.pieces_.push_back(Piece{d.nextId_++, "", o});
        }
        d.slots_.push_back(std::move(slot));
    }
    out = std::move(d);
    return true;
}

StageDocument StageDocument::fresh(const std::string& base, const std::string& ruleClass,
                                   const std::vector<std::string>& baseObjects) {
    StageDocument d;
    d.base_ = base;
    d.baseObjects_ = baseObjects;
    Slot rule;
    rule.object = Json{{"name", ruleClass},
                       {"components", Json::array({Json{{"class", ruleClass}, {"objectChara", nullptr}}})}};
    d.slots_.push_back(std::move(rule));
    return d;
}

std::string StageDocument::format(const FieldRank& rank) const {
    Json doc = Json::object();
    if (!base_.empty()) doc["base"] = base_;
    for (auto& [k, v] : head_.items()) doc[k] = v;
    Json list = Json::array();
    for (const Slot& s : slots_) {
        switch (s.kind) {
            case Slot::Kind::Piece:
                if (const Piece* p = piece(s.piece)) list.push_back(p->object);
                break;
            case Slot::Kind::Group: {
                Json g = s.object;
                Json children = Json::array();
                for (const Piece& p : pieces_)
                    if (p.group == s.group) children.push_back(p.object);
                // A group with no pieces whose own entry holds just its name is left out. One with
                // a further key, such as {"name": "blocks", "position": [0, 1, 0]}, has size 2 and
                // is written with an empty children array.
                if (children.empty() && g.size() <= 1) break;  // nothing left in it
                g["children"] = children;
                list.push_back(g);
                break;
            }
            case Slot::Kind::Other: list.push_back(s.object); break;
        }
    }
    doc["objects"] = list;
    return formatScene(doc, rank);
}

// The pointer leads into a vector, so a later add or remove can leave it dangling; keep the id and
// look it up again.
Piece* StageDocument::piece(int id) {
    for (auto& p : pieces_)
        if (p.id == id) return &p;
    return nullptr;
}

const Piece* StageDocument::piece(int id) const { return const_cast<StageDocument*>(this)->piece(id); }

void StageDocument::ensureGroup(const std::string& group) {
    for (const Slot& s : slots_)
        if (s.kind == Slot::Kind::Group && s.group == group) return;
    Slot g;
    g.kind = Slot::Kind::Group;
    g.group = group;
    g.object = Json{{"name", group}};
    // Groups open the file, bridges before blocks, as the stage files write them.
    auto at = slots_.begin();
    while (at != slots_.end() && at->kind == Slot::Kind::Group && group == "blocks") ++at;
    // For "blocks" the position is past the leading groups, so [bridges, piece, rule] becomes
    // [bridges, blocks, piece, rule]; "bridges" goes to the very front.
    slots_.insert(at, std::move(g));
}

int StageDocument::add(const std::string& group, Json object) {
    const int id = nextId_++;
    if (!group.empty()) {
        ensureGroup(group);
        pieces_.push_back(Piece{id, group, std::move(object)});
        return id;
    }
    // After the last root piece (before the rule and the base's extensions that close the file).
    std::size_t at = 0;
    // Finds the index after the last slot that is a piece or a group. With [blocks, piece, rule]
    // that is 2, so the new piece lands before the rule; with only other entries it stays 0.
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].kind != Slot::Kind::Other) at = i + 1;
    Slot s;
    s.kind = Slot::Kind::Piece;
    s.piece = id;
    slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
    pieces_.push_back(Piece{id, "", std::move(object)});
    return id;
}

bool StageDocument::remove(int id) {
    auto it = std::find_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.id == id; });
    if (it == pieces_.end()) return false;
    // Only a root piece has a slot of its own. Left behind, that slot would still make addedRoots
    // report the removed id.
    if (it->group.empty())
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                                    [&](const Slot& s) { return s.kind == Slot::Kind::Piece && s.piece == id; }),
                     slots_.end());
    pieces_.erase(it);
    return true;
}

std::vector<std::string> StageDocument::characterNames() const {
    std::vector<std::string> names;
    for (const Piece& p : pieces_) {
        if (!p.group.empty() || !isCharacter(p.object)) continue;
        const std::string n = p.object.value("name", "");
        if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    return names;
}

std::vector<int> StageDocument::addedRoots() const {
    std::vector<int> out;
    auto inBase = [&](const std::string& n) {
        return std::find(baseObjects_.begin(), baseObjects_.end(), n) != baseObjects_.end();
    };
    // The result has to line up with the roots the scene builds, so an added entry without a piece
    // still takes a place, as 0; piece ids start at 1, so the two cannot clash. An entry that
    // extends a base object adds no root and is left out.
    for (const Slot& s : slots_) {
        if (s.kind == Slot::Kind::Piece) out.push_back(s.piece);
        // Without a base every entry is a root of its own.
        else if (base_.empty() || !inBase(s.kind == Slot::Kind::Group ? s.group : s.object.value("name", "")))
            out.push_back(0);
    }
    return out;
}

void StageDocument::settleReferences() {
    std::vector<std::string> names = baseObjects_;
    for (const Piece& p : pieces_)
        if (p.group.empty()) names.push_back(p.object.value("name", ""));
    for (const Slot& s : slots_)
        if (s.kind == Slot::Kind::Other) names.push_back(s.object.value("name", ""));
    // Only the first part of a path is checked: "chara/head" is known if "chara" is. Without a
    // slash, find gives npos and substr keeps the whole string.
    auto known = [&](const std::string& path) {
        return std::find(names.begin(), names.end(), path.substr(0, path.find('/'))) != names.end();
    };
    std::function<void(Json&)> settle = [&](Json& j) {
        if (j.is_array())
            for (auto& e : j) settle(e);
        if (!j.is_object()) return;
        for (auto& [k, v] : j.items()) {
            // A member counts as a reference only if "ref" is its single key and holds a string;
            // other values are searched further down. Replacing the value does not disturb the
            // iteration, since no key is added or removed.
            if (v.is_object() && v.size() == 1 && v.contains("ref") && v["ref"].is_string()) {
                if (!known(v["ref"].get<std::string>())) v = nullptr;
            } else {
                settle(v);
            }
        }
    };
    const bool haveChara = std::find(names.begin(), names.end(), "chara") != names.end();
    for (Piece& p : pieces_) settle(p.object);
    for (Slot& s : slots_) {
        if (s.kind != Slot::Kind::Other) continue;
        settle(s.object);
        // This comes after settling, so a character reference just cleared can point to "chara" in
        // the same pass. Without such an object the null stays, ready for a later call.
        if (!haveChara || !s.object.contains("components") || !s.object["components"].is_array()) continue;
        for (auto& c : s.object["components"])
            if (c.is_object() && c.contains("objectChara") && c["objectChara"].is_null()) c["objectChara"] = Json{{"ref", "chara"}};
    }
}

void StageDocument::setIdea(const std::string& idea) {
    if (idea.empty()) head_.erase("idea");
    else head_["idea"] = idea;
}

std::string StageDocument::idea() const {
    auto it = head_.find("idea");
    return it != head_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// --- a piece's values ----------------------------------------------------------------------

glm::vec2 piecePosition(const Json& object) {
    auto it = object.find("position");
    if (it == object.end() || !it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return glm::vec2(0.0f);
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

void setPiecePosition(Json& object, glm::vec2 position) {
    Json z = 0;
    if (auto it = object.find("position"); it != object.end() && it->is_array() && it->size() == 3) z = (*it)[2];
    // Rounds to four decimals in double, so that the file gets short numbers: 0.1f widened is
    // slightly above 0.1, times 10000 it rounds to 1000, and 1000 / 10000 gives 0.1.
    auto tidy = [](float v) { return std::round(double(v) * 10000.0) / 10000.0; };
    object["position"] = Json::array({tidy(position.x), tidy(position.y), z});
}

// Searches on past an entry of the class that lacks the field. The pointer leads into OBJECT and
// must not be kept across a change to it.
const Json* pieceField(const Json& object, const std::string& cls, const std::string& field) {
    auto comps = object.find("components");
    if (comps == object.end() || !comps->is_array()) return nullptr;
    for (auto& c : *comps)
        if (c.is_object() && c.value("class", "") == cls)
            if (auto f = c.find(field); f != c.end()) return &*f;
    return nullptr;
}

void setPieceField(Json& object, const std::string& cls, const std::string& field, const Json& value) {
    Json& comps = object["components"];
    if (!comps.is_array()) comps = Json::array();
    for (auto& c : comps)
        if (c.is_object() && c.value("class", "") == cls) {
            c[field] = value;
            return;
        }
    comps.push_back(Json{{"class", cls}, {field, value}});
}

void erasePieceField(Json& object, const std::string& cls, const std::string& field) {
    auto comps = object.find("components");
    if (comps == object.end() || !comps->is_array()) return;
    for (std::size_t i = 0; i < comps->size(); ++i) {
        Json& c = (*comps)[i];
        if (!c.is_object() || c.value("class", "") != cls) continue;
        c.erase(field);
        // A single remaining key is the "class" itself, so the entry sets nothing more and goes.
        // After the erase C no longer refers to this entry and later ones move down, which is why
        // the loop ends here.
        if (c.size() == 1) comps->erase(i);
        break;
    }
    if (comps->empty()) object.erase("components");
}

}  // namespace editor
