#pragma once
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/registry.h"

namespace engine {

/// Surface properties of a collider. A collider without one uses the engine's default
/// (friction 0.6, no bounce). Pairs combine by the average of their two values.
struct PhysicsMaterial {
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
};

/// A shared, immutable material; null means "the engine's default".
using PhysicsMaterialRef = std::shared_ptr<const PhysicsMaterial>;

/// Content form: {"dynamicFriction": f, "staticFriction": f, "bounciness": f} (each optional,
/// "friction" sets both frictions), or null for the default.
template <>
struct FieldCodec<PhysicsMaterialRef> {
    static bool read(const nlohmann::json& j, PhysicsMaterialRef& out, BindContext& ctx, std::string& err);
    static const char* typeName() { return "physics material"; }
};

}  // namespace engine
