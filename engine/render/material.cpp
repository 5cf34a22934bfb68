/*
 * Turns a JSON object into a Material and gives the text that describes the expected form. The
 * reader walks the keys the object holds, checks each value's type, and collects the results in a
 * local copy. The first bad value or unknown key ends the read with a message.
 */
#include "engine/render/material.h"

#include <nlohmann/json.hpp>

namespace engine {

bool FieldCodec<Material>::read(const nlohmann::json& j, Material& out, BindContext&, std::string& err) {
    // This refusal leaves `err` as it was; the checks below fill it in.
    if (!j.is_object()) return false;
    Material m;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& v = it.value();
        if (it.key() == "color") {
            if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
                err = "material color: expected [r, g, b] or [r, g, b, a]";
                return false;
            }
            // Three components leave alpha at its default: [1, 0, 0] reads as (1, 0, 0, 1).
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_number()) {
                    err = "material color: components must be numbers";
                    return false;
                }
                m.color[static_cast<int>(i)] = v[i].get<float>();
            }
        } else if (it.key() == "opacity") {
            if (!v.is_number()) {
                err = "material opacity: expected a number";
                return false;
            }
            m.opacity = v.get<float>();
        } else if (it.key() == "lit") {
            if (!v.is_boolean()) {
                err = "material lit: expected true or false";
                return false;
            }
            m.lit = v.get<bool>();
        } else if (it.key() == "outline") {
            if (!v.is_boolean()) {
                err = "material outline: expected true or false";
                return false;
            }
            m.outline = v.get<bool>();
        } else {
            err = "material: unknown key \"" + it.key() + "\" (known: color, opacity, lit, outline)";
            return false;
        }
    }
    // Assigned only once every key has passed, so a failed read leaves OUT untouched. Keys left
    // out take Material's defaults, not what OUT held before.
    out = m;
    return true;
}

const char* FieldCodec<Material>::typeName() { return "a material {\"color\", \"opacity\", \"lit\", \"outline\"}"; }

}  // namespace engine
