/*
 * Reads a surface material from JSON: null gives a null reference, and an object gives a new
 * shared material that starts from the struct's defaults and takes over the values named. The
 * output is assigned only on success, so a wrong type, an unknown key or a bad number leaves it as
 * it was.
 */
#include "engine/physics/physics_material.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace engine {

bool FieldCodec<PhysicsMaterialRef>::read(const nlohmann::json& j, PhysicsMaterialRef& out, BindContext&,
                                          std::string& err) {
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    if (!j.is_object()) {
        err = "expected a physics material object or null";
        return false;
    }
    PhysicsMaterial m;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it->is_number()) {
            err = "physics material value \"" + it.key() + "\" must be a number";
            return false;
        }
        const float v = it->get<float>();
        // Tested after conversion to float, because a number such as 1e300 is finite as a double
        // but not as a float.
        if (!std::isfinite(v) || v < 0.0f) {
            err = "physics material value \"" + it.key() + "\" must be a finite number >= 0";
            return false;
        }
        if (it.key() == "friction") m.dynamicFriction = m.staticFriction = v;
        else if (it.key() == "dynamicFriction") m.dynamicFriction = v;
        else if (it.key() == "staticFriction") m.staticFriction = v;
        else if (it.key() == "bounciness") m.bounciness = v;
        else {
            err = "unknown physics material value \"" + it.key() + "\"";
            return false;
        }
    }
    out = std::make_shared<const PhysicsMaterial>(m);
    return true;
}

}  // namespace engine
