/*
 * Holds the table of content fields that may be set, with their allowed values, and checks loaded
 * object trees against it. checkSettableFields() visits each object, finds the rows for a
 * component by its class name, reads the value through the row's reader and lets fault() judge it.
 * An empty string from fault() means the value is allowed. The table is built once and then only
 * read, so pointers to its rows can be handed out.
 */
#include "game/actors/settable_fields.h"

#include <cmath>
#include <cstdio>

#include "engine/core/object.h"
#include "game/actors/bat_code.h"
#include "game/actors/bear_code.h"
#include "game/actors/block_code.h"
#include "game/actors/bomb_code.h"
#include "game/actors/bridge_code.h"
#include "game/actors/chara_code.h"
#include "game/actors/goal_code.h"

namespace game {

namespace {

using Kind = SettableField::Kind;

/// A field read from a member of class C.
template <class C, class T>
std::function<double(const engine::Component&)> member(T C::*m) {
    // The downcast is unchecked: the component must really be a C. The check keeps to this by
    // using only rows whose cls equals the component's class name, so cls and the member's class
    // must match in each row.
    return [m](const engine::Component& c) { return static_cast<double>(static_cast<const C&>(c).*m); };
}

template <class C, class T>
SettableField choice(const char* cls, const char* name, const char* label, T C::*m,
                     std::vector<std::pair<int, std::string>> choices) {
    SettableField f;
    f.cls = cls;
    f.name = name;
    f.label = label;
    f.kind = Kind::Choice;
    f.choices = std::move(choices);
    f.read = member(m);
    return f;
}

template <class C, class T>
SettableField number(const char* cls, const char* name, const char* label, T C::*m, float min, float max, float step) {
    SettableField f;
    f.cls = cls;
    f.name = name;
    f.label = label;
    f.kind = Kind::Number;
    f.min = min;
    f.max = max;
    f.step = step;
    f.read = member(m);
    return f;
}

// Walk and move orders share one scheme; a mover faster than this goes through what it meets.
const std::vector<std::pair<int, std::string>> kOrder = {{0, "none"}, {1, "toward -x"}, {2, "toward +x"}};
constexpr float kFastestMover = 4.0f;

// Row order is also the order in which faults of one component are reported. The rows copy kOrder,
// a global, so the first call has to come after the globals here are built.
std::vector<SettableField> makeTable() {
    std::vector<SettableField> t;
    t.push_back(choice("CharaCode", "PARAM_SKIN", "Model", &CharaCode::PARAM_SKIN,
                       {{0, "player"}, {1, "armed"}, {2, "model 2"}, {3, "model 3"}, {4, "model 4"}, {5, "model 5"},
                        {6, "model 6"}, {7, "model 7"}}));
    t.push_back(choice("CharaCode", "PARAM_WALK", "Walks", &CharaCode::PARAM_WALK, kOrder));
    t.push_back(choice("CharaCode", "PARAM_LIE", "Lies down", &CharaCode::PARAM_LIE, {{0, "no"}, {1, "yes"}}));
    t.push_back(choice("CharaCode", "PARAM_GUN_RIGHT_STOP", "Gun pose", &CharaCode::PARAM_GUN_RIGHT_STOP,
                       {{0, "no"}, {1, "yes"}}));
    t.push_back(choice("BatCode", "walk", "Flies", &BatCode::walk, kOrder));
    t.push_back(choice("BearCode", "walk", "Walks", &BearCode::walk, kOrder));
    t.push_back(choice("BlockCode", "PARAM_DAMAGE", "Damaging", &BlockCode::PARAM_DAMAGE, {{0, "no"}, {1, "yes"}}));
    t.push_back(choice("BlockCode", "PARAM_MOVE", "Slides", &BlockCode::PARAM_MOVE, kOrder));
    t.push_back(number("BlockCode", "PARAM_MOVE_SPEED", "Speed", &BlockCode::PARAM_MOVE_SPEED, 0.0f, kFastestMover, 0.1f));
    // Applies to the row just added, so it must directly follow that push_back. fault() does not
    // look at it: a speed out of range is reported even when PARAM_MOVE is 0.
    t.back().mattersWhileSet = "PARAM_MOVE";
    t.push_back(choice("BridgeCode", "PARAM_DAMAGE", "Damaging", &BridgeCode::PARAM_DAMAGE, {{0, "no"}, {1, "yes"}}));
    t.push_back(choice("GoalCode", "PARAM_MOVE", "Slides", &GoalCode::PARAM_MOVE, kOrder));
    t.push_back(number("GoalCode", "PARAM_MOVE_SPEED", "Speed", &GoalCode::PARAM_MOVE_SPEED, 0.0f, kFastestMover, 0.1f));
    t.back().mattersWhileSet = "PARAM_MOVE";
    t.push_back(choice("GoalCode", "PARAM_FREE", "Loose", &GoalCode::PARAM_FREE, {{0, "no"}, {1, "yes"}}));
    t.push_back(choice("BombCode", "PARAM_NON_ROLL", "Rolls", &BombCode::PARAM_NON_ROLL, {{0, "rolls"}, {1, "slides upright"}}));
    return t;
}

std::string number(double v) {
    char buf[32];
    // Six significant digits hide the float's rounding: 0.1f widened to double prints as 0.1.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string pathOf(const engine::Object& o) {
    // Climbs to the root first, so the names read from the top down, as in
    // "stage/blocks/block_bomb".
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

}  // namespace

std::string SettableField::fault(double value) const {
    // Must come before the range test: NaN compares false with both bounds and would pass as
    // allowed.
    if (!std::isfinite(value)) return "not a number";
    if (kind == Kind::Number) {
        // Both bounds are allowed values: 4 passes for a speed, and 4.5 gives "outside 0 to 4".
        // The step is not tested.
        if (value < min || value > max) return "outside " + number(min) + " to " + number(max);
        return {};
    }
    // The integer is compared as a double, so 1.5 matches no choice instead of being cut to 1.
    for (auto& [v, what] : choices)
        if (v == value) return {};
    std::string allowed;
    // For the three orders this gives "0 (none), 1 (toward -x) or 2 (toward +x)". The first entry
    // is tested first, so a single choice gets no "or".
    for (std::size_t i = 0; i < choices.size(); ++i)
        allowed += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + std::to_string(choices[i].first) + " (" +
                   choices[i].second + ")";
    return "the game knows only " + allowed;
}

std::string SettableField::describe(double value) const {
    if (kind == Kind::Choice)
        for (auto& [v, what] : choices)
            if (v == value) return what;
    // Also reached by a choice value that is not in the list, which is then shown as its bare
    // number.
    return number(value);
}

const std::vector<SettableField>& settableFields() {
    // Built on the first call and never changed afterwards, which keeps the pointers from
    // settableFieldsOf() valid.
    static const std::vector<SettableField> table = makeTable();
    return table;
}

std::vector<const SettableField*> settableFieldsOf(const std::string& cls) {
    std::vector<const SettableField*> out;
    for (auto& f : settableFields())
        if (f.cls == cls) out.push_back(&f);
    return out;
}

std::vector<std::string> checkSettableFields(const std::string& file,
                                             const std::vector<std::unique_ptr<engine::Object>>& roots) {
    std::vector<std::string> faults;
    // A std::function because the lambda has to call itself. A parent's faults come before those
    // of its children, and a class without rows gives an empty list and is passed over.
    std::function<void(const engine::Object&)> walk = [&](const engine::Object& o) {
        for (auto& c : o.components())
            for (const SettableField* f : settableFieldsOf(c->className())) {
                const double v = f->read(*c);
                // A goal speed of 5 in file "s1" yields "s1: stage/goal: GoalCode.PARAM_MOVE_SPEED
                // is 5; outside 0 to 4". Checking goes on after a fault, so one run reports them
                // all.
                if (std::string why = f->fault(v); !why.empty())
                    faults.push_back(file + ": " + pathOf(o) + ": " + f->cls + "." + f->name + " is " + number(v) + "; " +
                                     why);
            }
        for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i));
    };
    // Roots are dereferenced untested, so the list must hold no null pointer.
    for (auto& r : roots) walk(*r);
    return faults;
}

}  // namespace game
