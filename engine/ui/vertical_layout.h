#pragma once
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// Stacks the shown children that have a RectTransform from the top down, each stretched across
/// the width less PADDING (left, right, top, bottom, canvas units) and SPACING apart. With
/// CHILDREN_FIT_TEXT a child holding a RichText or Text takes the height its text needs; with
/// FIT_CONTENT the layout's own height becomes its content's. Rebuilt every frame after the
/// updates, or at once with `rebuild()`.
class VerticalLayout : public Component {
public:
    float spacing = 0.0f;
    glm::vec4 padding{0.0f};
    bool childrenFitText = true;
    bool fitContent = true;

    static void describe(FieldSet<VerticalLayout>& f);

    /// Places the children now (false when the layout is not on a shown canvas).
    bool rebuild();
    /// Height of the content in canvas units, as last built.
    float contentHeight() const { return contentHeight_; }

    void onAttach() override;
    void onDetach() override;

private:
    float contentHeight_ = 0.0f;
};

}  // namespace engine
