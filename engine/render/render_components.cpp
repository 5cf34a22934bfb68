/*
 * Makes the camera, mesh renderer and text components known to a registry under the class names
 * that content files use.
 */
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/scene/registry.h"

namespace engine {

void registerRenderComponents(ComponentRegistry& registry) {
    registry.add<Camera>("Camera");
    registry.add<MeshRenderer>("MeshRenderer");
    registry.add<TextMesh>("TextMesh");
}

}  // namespace engine
