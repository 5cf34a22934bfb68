/*
 * Gives scene text its content fields, the test for being drawn, and its registration. Attaching
 * puts a raw pointer into the render system's list, so detaching has to take it out before the
 * component dies.
 */
#include "engine/render/text_mesh.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

void TextMesh::describe(FieldSet<TextMesh>& f) {
    f.field("text", &TextMesh::text)
        .field("size", &TextMesh::size)
        .field("color", &TextMesh::color)
        .field("alignment", &TextMesh::alignment, Align::Right)
        .field("bold", &TextMesh::bold)
        .field("shadowColor", &TextMesh::shadowColor)
        .field("outlineColor", &TextMesh::outlineColor)
        .field("outlineWidth", &TextMesh::outlineWidth);
}

// An object marked for destruction stops showing at once, before it is detached.
bool TextMesh::shown() const {
    return !text.empty() && enabled() && alive() && object().activeInHierarchy() && !object().destroying();
}

void TextMesh::onAttach() { world().system<RenderSystem>().add(this); }
void TextMesh::onDetach() { world().system<RenderSystem>().remove(this); }

}  // namespace engine
