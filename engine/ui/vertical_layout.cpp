/*
 * Stacks an object's children by writing their RectTransforms. UiSystem holds the layout from
 * onAttach to onDetach, and rebuild asks it for the layout's pixel rectangle, whose width it turns
 * into canvas units. One pass over the children then carries the depth reached below the top edge.
 * The final depth is kept for contentHeight and may become the layout's own height.
 */
#include "engine/ui/vertical_layout.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/font.h"
#include "engine/render/painter.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine {

void VerticalLayout::describe(FieldSet<VerticalLayout>& f) {
    f.field("spacing", &VerticalLayout::spacing)
        .field("padding", &VerticalLayout::padding)
        .field("childrenFitText", &VerticalLayout::childrenFitText)
        .field("fitContent", &VerticalLayout::fitContent);
}

bool VerticalLayout::rebuild() {
    Rect rect;
    float unit = 1.0f;
    if (!world().system<UiSystem>().placeOf(object(), rect, unit) || unit <= 0.0f) return false;
    const float width = rect.size().x / unit;
    const float inner = std::max(0.0f, width - padding.x - padding.y);
    float y = padding.z;
    bool any = false;
    for (auto& ch : object().children()) {
        if (!ch->activeSelf() || ch->destroying()) continue;
        RectTransform* rt = ch->getComponent<RectTransform>();
        if (!rt) continue;
        // Added before each placed child but the first, so skipped children leave no gap.
        if (any) y += spacing;
        any = true;
        float h = rt->sizeDelta.y;
        if (childrenFitText) {
            if (RichText* rich = ch->getComponent<RichText>(); rich && rich->enabled())
                h = rich->preferredHeight(inner);
            else if (Text* t = ch->getComponent<Text>(); t && t->enabled())
                h = float(Font::lineCount(t->text)) * t->fontSize * Painter::kLineSpacing;
        }
        rt->anchorMin = {0.0f, 1.0f};
        rt->anchorMax = {1.0f, 1.0f};
        rt->pivot = {0.5f, 1.0f};
        // The anchors span the parent's width, so the x size is a difference from it: padding of
        // 30 left and 10 right gives -40, and the centre then moves by +10.
        rt->sizeDelta = {-(padding.x + padding.y), h};
        rt->anchoredPosition = {(padding.x - padding.y) * 0.5f, -y};
        y += h;
    }
    contentHeight_ = y + padding.w;
    // Under vertically stretched anchors sizeDelta.y is not a plain height, so such a layout keeps
    // its size.
    if (fitContent)
        if (RectTransform* own = object().getComponent<RectTransform>(); own && own->anchorMin.y == own->anchorMax.y)
            own->sizeDelta.y = contentHeight_;
    return true;
}

void VerticalLayout::onAttach() { world().system<UiSystem>().add(this); }
void VerticalLayout::onDetach() { world().system<UiSystem>().remove(this); }

}  // namespace engine
