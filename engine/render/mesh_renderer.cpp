/*
 * Ties a mesh and its materials to an object and registers the component with the world's
 * RenderSystem while it is attached. Content supplies only a primitive's name; the mesh is fetched
 * in `onAttach`, through `setPrimitive`. A mesh can also be handed over directly with `setMesh`.
 */
#include "engine/render/mesh_renderer.h"

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

// Repeats the names `Mesh::makePrimitive` accepts, so a new primitive must be added in both
// places. The empty name means no primitive.
static bool knownPrimitive(const std::string& n) {
    return n.empty() || n == "box" || n == "cube" || n == "sphere" || n == "capsule" || n == "cylinder" ||
           n == "quad";
}

// Starts with one default material, so index 0 is valid from the outset.
MeshRenderer::MeshRenderer() : materials(1) {}

void MeshRenderer::describe(FieldSet<MeshRenderer>& f) {
    f.custom("mesh", "a primitive name: box, sphere, capsule, cylinder, quad",
             [](MeshRenderer& r, const nlohmann::json& j, BindContext&, std::string& err) {
                 if (!j.is_string()) return false;
                 std::string name = j.get<std::string>();
                 if (!knownPrimitive(name)) {
                     err = "unknown mesh \"" + name + "\" (box, sphere, capsule, cylinder, quad)";
                     return false;
                 }
                 // Stores the name only; no mesh is looked up here.
                 r.meshName = std::move(name);
                 return true;
             });
    f.field("materials", &MeshRenderer::materials);
    f.field("material", &MeshRenderer::materialIndex);
}

void MeshRenderer::setMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    shared_ = false;
}

// An unknown name leaves the present mesh, flag and name as they were.
bool MeshRenderer::setPrimitive(std::string_view name) {
    auto m = world().system<RenderSystem>().primitive(name);
    if (!m) return false;
    mesh_ = std::move(m);
    shared_ = true;
    meshName = std::string(name);
    return true;
}

bool MeshRenderer::setMaterial(int index) {
    if (index < 0 || index >= static_cast<int>(materials.size())) return false;
    materialIndex = index;
    return true;
}

// The list and index are public fields that can be set without `setMaterial`'s check, so both are
// tested here. An empty list gains a default material, so there is one to return.
Material& MeshRenderer::material() {
    if (materials.empty()) materials.emplace_back();
    if (materialIndex < 0 || materialIndex >= static_cast<int>(materials.size())) return materials.front();
    return materials[static_cast<std::size_t>(materialIndex)];
}

const Material& MeshRenderer::material() const { return const_cast<MeshRenderer*>(this)->material(); }

bool MeshRenderer::shown() const {
    return mesh_ && enabled() && alive() && object().activeInHierarchy() && !object().destroying();
}

void MeshRenderer::onAttach() {
    // A mesh set before attaching wins over the name from content.
    if (!meshName.empty() && !mesh_) setPrimitive(meshName);
    world().system<RenderSystem>().add(this);
}

// RenderSystem was given this raw pointer, so it must be taken back on detaching.
void MeshRenderer::onDetach() { world().system<RenderSystem>().remove(this); }

}  // namespace engine
