/*
 * Turns a scene document into text with a stable layout. formatScene lays out the top level itself
 * and gives the values to Writer, which first renders a value on one line and breaks it into a
 * block only when that is too wide, then decides afresh for each child. A Context travels down
 * with the value and says which key order applies; where none does, keys stay as they stood in the
 * document.
 */
#include "tools/editor/scene_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace editor {

namespace {

using Json = nlohmann::ordered_json;

// Compared with the indent plus the value's own text, without the key before it or the comma after
// it: at indent 4, 106 characters stay on one line and 107 are broken up.
constexpr std::size_t kWidth = 110;

enum class Context { Document, Object, Component, Other };

// Keys not listed share rank 100, so they follow the known ones and are sorted by name among
// themselves. The 9 in the loop is the length of the list and must change with it.
int objectKeyRank(const std::string& k) {
    static const char* order[] = {"template", "name", "active", "layer", "position", "rotation", "scale", "components",
                                  "children"};
    for (int i = 0; i < 9; ++i)
        if (k == order[i]) return i;
    return 100;
}

// Keys of rank 100 tie, and the stable sort in formatScene keeps them in document order.
int documentKeyRank(const std::string& k) {
    if (k == "base") return 0;
    if (k == "idea") return 1;
    if (k == "objects") return 1000;  // last: the long part
    return 100;
}

// Integers are written as they are. Other numbers are rounded to four places and lose their
// trailing zeros: 1.250004 becomes 1.25, and 2.0 becomes 2 in an array but stays 2.0 as a field.
// JSON has no NaN or infinity, so these become 0.
std::string number(const Json& v, bool inArray) {
    if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
    double d = v.get<double>();
    if (!std::isfinite(d)) return "0";
    d = std::round(d * 10000.0) / 10000.0;
    if (d == 0.0) d = 0.0;  // no "-0"
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4f", d);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') {
        // A whole number: plain inside a vector, with ".0" as a field so it still reads as a number with a fraction.
        if (inArray) s.pop_back();
        else s += '0';
    }
    return s;
}

class Writer {
public:
    explicit Writer(const FieldRank& rank) : rank_(rank) {}

    std::string value(const Json& v, std::size_t indent, Context ctx, bool inArray = false) const {
        std::string flat = compact(v, ctx, inArray);
        // A plain or empty value has nothing to break at, so it stays on one line however wide it
        // is.
        if (indent + flat.size() <= kWidth || (!v.is_object() && !v.is_array()) || v.empty()) return flat;
        const std::string pad(indent + 2, ' '), close(indent, ' ');
        std::string out;
        if (v.is_array()) {
            const Context inner = innerOf(ctx);
            out = "[\n";
            for (std::size_t i = 0; i < v.size(); ++i)
                out += pad + value(v[i], indent + 2, elementContext(v[i], inner), true) + (i + 1 < v.size() ? ",\n" : "\n");
            return out + close + "]";
        }
        out = "{\n";
        const auto keys = orderedKeys(v, ctx);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Json& item = v[keys[i]];
            out += pad + Json(keys[i]).dump() + ": " + value(item, indent + 2, childContext(keys[i], ctx)) +
                   (i + 1 < keys.size() ? ",\n" : "\n");
        }
        return out + close + "}";
    }

private:
    /// The context of the elements of an array met in context CTX.
    static Context innerOf(Context ctx) {
        if (ctx == Context::Document || ctx == Context::Object) return Context::Object;
        return ctx == Context::Component ? Context::Component : Context::Other;
    }
    static Context elementContext(const Json& e, Context inner) {
        if (!e.is_object()) return Context::Other;
        return inner;
    }
    // What lies below a component's field is Other, so a key there that happens to be called
    // "children" does not bring in the object order.
    static Context childContext(const std::string& key, Context ctx) {
        if (ctx == Context::Document && key == "objects") return Context::Object;
        if (ctx == Context::Object && key == "children") return Context::Object;
        if (ctx == Context::Object && key == "components") return Context::Component;
        return Context::Other;
    }

    std::vector<std::string> orderedKeys(const Json& o, Context ctx) const {
        std::vector<std::string> keys;
        for (auto& [k, v] : o.items()) keys.push_back(k);
        const std::string cls = o.is_object() ? o.value("class", "") : "";
        auto rank = [&](const std::string& k) {
            switch (ctx) {
                case Context::Document: return documentKeyRank(k);
                case Context::Object: return objectKeyRank(k);
                case Context::Component:
                    // These two stay ahead of the other fields as long as the supplied ranks are 0
                    // or more.
                    if (k == "class") return -2;
                    if (k == "enabled") return -1;
                    return rank_ ? rank_(cls, k) : 0;
                default: return 0;
            }
        };
        // In Other all ranks are 0 and the comparison is false, so the stable sort leaves the
        // order untouched. Elsewhere ties go by name.
        std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
            const int ra = rank(a), rb = rank(b);
            return ra != rb ? ra < rb : (ctx == Context::Other ? false : a < b);
        });
        return keys;
    }

    // An object inside an array passes false on to its fields, so a whole float there still ends
    // in ".0".
    std::string compact(const Json& v, Context ctx, bool inArray) const {
        if (v.is_number()) return number(v, inArray);
        if (v.is_array()) {
            const Context inner = innerOf(ctx);
            std::string out = "[";
            for (std::size_t i = 0; i < v.size(); ++i)
                out += (i ? ", " : "") + compact(v[i], elementContext(v[i], inner), true);
            return out + "]";
        }
        if (v.is_object()) {
            std::string out = "{";
            const auto keys = orderedKeys(v, ctx);
            for (std::size_t i = 0; i < keys.size(); ++i)
                out += (i ? ", " : "") + Json(keys[i]).dump() + ": " + compact(v[keys[i]], childContext(keys[i], ctx), false);
            return out + "}";
        }
        return v.dump();
    }

    // Held by reference: the ranking must outlive the writer, as formatScene's argument does.
    const FieldRank& rank_;
};

}  // namespace

std::string formatScene(const nlohmann::ordered_json& doc, const FieldRank& rank) {
    Writer w(rank);
    // The document always opens as a block, and its objects each start a line.
    std::string out = "{\n";
    std::vector<std::string> keys;
    for (auto& [k, v] : doc.items()) keys.push_back(k);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::string& a, const std::string& b) { return documentKeyRank(a) < documentKeyRank(b); });
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Json& v = doc[keys[i]];
        out += "  " + Json(keys[i]).dump() + ": ";
        // An empty list goes through the other branch and comes out as [] on the key's line.
        if (keys[i] == "objects" && v.is_array() && !v.empty()) {
            out += "[\n";
            for (std::size_t k = 0; k < v.size(); ++k)
                out += "    " + w.value(v[k], 4, Context::Object, true) + (k + 1 < v.size() ? ",\n" : "\n");
            out += "  ]";
        } else {
            out += w.value(v, 2, Context::Other);
        }
        out += i + 1 < keys.size() ? ",\n" : "\n";
    }
    return out + "}\n";
}

}  // namespace editor
