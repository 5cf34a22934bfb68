/*
 * Registers the layout fields by name and computes an element's pixel rectangle from its parent's.
 */
#include "engine/ui/rect_transform.h"

namespace engine {

void RectTransform::describe(FieldSet<RectTransform>& f) {
    f.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

Rect RectTransform::place(const Rect& parent, float unit, glm::vec2 scale, glm::vec2 extraOffset,
                          glm::vec2 ownScale) const {
    const glm::vec2 psize = parent.size();
    const glm::vec2 aMin = parent.min + anchorMin * psize;
    const glm::vec2 aMax = parent.min + anchorMax * psize;
    glm::vec2 size = (aMax - aMin) + sizeDelta * unit * scale;
    const glm::vec2 pivotAt = aMin + (aMax - aMin) * pivot + (anchoredPosition + extraOffset) * unit * scale;
    // The pivot point is fixed before the own scale applies, so scaling grows the element about
    // its pivot: 100 wide, pivot 0.5 at x 200 and scale 2 spans 100 to 300.
    size *= ownScale;
    Rect r;
    r.min = pivotAt - pivot * size;
    r.max = r.min + size;
    return r;
}

}  // namespace engine
