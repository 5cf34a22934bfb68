#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/registry.h"

namespace engine {

/// Draws a mesh with its object's transform: a shared primitive named in content ("box",
/// "sphere", "capsule", "cylinder", "quad") or a mesh handed over at run time. Holds a list of
/// materials of which one is current (a block switches to its second when marked).
class MeshRenderer : public Component {
public:
    MeshRenderer();

    /// Content: primitive name, material list, index of the current material.
    std::string meshName;
    std::vector<Material> materials;
    int materialIndex = 0;

    static void describe(FieldSet<MeshRenderer>& f);

    /// Shows MESH (null shows nothing). Cheap: only the pointer changes; the renderer uploads
    /// again when the mesh's revision differs from what it last drew.
    void setMesh(std::shared_ptr<Mesh> mesh);
    /// Shows the world's shared primitive of that name; false for an unknown name.
    bool setPrimitive(std::string_view name);
    /// The mesh drawn, or null.
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    /// True while the mesh is a shared primitive.
    bool sharedMesh() const { return shared_; }
    /// Makes material INDEX current; an index outside the list is ignored (false).
    bool setMaterial(int index);
    /// The current material (the first when the index is out of range).
    Material& material();
    /// The current material, read-only.
    const Material& material() const;
    /// Drawn this frame: enabled, its object shown, and a mesh to draw.
    bool shown() const;

    void onAttach() override;
    void onDetach() override;

    /// The renderer's own GPU buffer slot for a run-time mesh (-1: none yet).
    int gpuSlot = -1;
    std::uint64_t uploadedRevision = 0;

private:
    std::shared_ptr<Mesh> mesh_;
    bool shared_ = false;
};

}  // namespace engine
