#pragma once
// The values a stage designer sets on a piece (the PARAM_ fields, the walk and move orders) and
// the values the game gives a meaning to. One table serves the content check, which reports a
// value outside them, and the stage editor, which offers only them.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Component;
class Object;
}  // namespace engine

namespace game {

struct SettableField {
    enum class Kind { Choice, Number };
    std::string cls;    ///< the behaviour class ("CharaCode")
    std::string name;   ///< the field as content names it ("PARAM_WALK")
    std::string label;  ///< what a designer reads ("Walks")
    Kind kind = Kind::Choice;
    /// Choice: the meaningful values with what each means.
    std::vector<std::pair<int, std::string>> choices;
    /// Number: the range and the step an editor moves it by.
    float min = 0.0f, max = 0.0f, step = 0.1f;
    /// The field's value on a component of class `cls`.
    std::function<double(const engine::Component&)> read;
    /// When set, the field of the same class that must be other than 0 for this one to matter
    /// (a slide's speed while it slides at all); an editor shows it only then.
    std::string mattersWhileSet;

    /// Why VALUE is no value of this field, or empty when it is one.
    std::string fault(double value) const;
    /// What VALUE means ("toward +x"), or the number itself.
    std::string describe(double value) const;
};

/// Every settable field, class by class in a fixed order.
const std::vector<SettableField>& settableFields();
/// The settable fields of the class named CLS (none for most classes).
std::vector<const SettableField*> settableFieldsOf(const std::string& cls);

/// Checks the settable fields of every behaviour in the trees ROOTS; each fault reads
/// "FILE: path/of/object: Class.FIELD is V; REASON".
std::vector<std::string> checkSettableFields(const std::string& file,
                                             const std::vector<std::unique_ptr<engine::Object>>& roots);

}  // namespace game
