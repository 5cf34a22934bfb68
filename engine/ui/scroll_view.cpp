/*
 * Scrolls a content object inside a view and fits the scrollbar thumb to it. The offset is not
 * stored here: it is the content's anchored y, read and written through its RectTransform. Sizes
 * come from the overlay system in pixels and are divided by the view's unit to give canvas units.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

float ScrollView::offset() const {
    Object* c = content.get();
    RectTransform* rt = c ? c->getComponent<RectTransform>() : nullptr;
    return rt ? rt->anchoredPosition.y : 0.0f;
}

// Without a place on a shown canvas the range is 0, so scrollTo then puts the content at the top.
float ScrollView::range() const {
    Object* c = content.get();
    RectTransform* rt = c ? c->getComponent<RectTransform>() : nullptr;
    if (!rt) return 0.0f;
    Rect view, inner;
    float unit = 1.0f, innerUnit = 1.0f;
    UiSystem& ui = world().system<UiSystem>();
    if (!ui.placeOf(object(), view, unit) || !ui.placeOf(*c, inner, innerUnit) || unit <= 0.0f) return 0.0f;
    return std::max(0.0f, (inner.size().y - view.size().y) / unit);
}

void ScrollView::scrollTo(float to) {
    Object* c = content.get();
    RectTransform* rt = c ? c->getComponent<RectTransform>() : nullptr;
    if (!rt) return;
    rt->anchoredPosition.y = std::clamp(to, 0.0f, range());
}

void ScrollView::onAttach() { world().system<UiSystem>().add(this); }
void ScrollView::onDetach() { world().system<UiSystem>().remove(this); }

void ScrollView::placeScrollbar() {
    Object* thumb = scrollbar.get();
    Object* c = content.get();
    if (!thumb || !c) return;
    RectTransform* bar = thumb->getComponent<RectTransform>();
    Rect view, inner;
    float unit = 1.0f, innerUnit = 1.0f;
    UiSystem& ui = world().system<UiSystem>();
    if (!bar || !ui.placeOf(object(), view, unit) || !ui.placeOf(*c, inner, innerUnit) || unit <= 0.0f) return;
    const float viewH = view.size().y / unit, contentH = inner.size().y / unit;
    const bool fits = contentH <= viewH + 0.5f;
    if (thumb->activeSelf() == fits) thumb->setActive(!fits);
    if (fits) return;
    const float thumbH = std::max(viewH * viewH / contentH, std::min(viewH, 48.0f));
    const float range = contentH - viewH;
    bar->sizeDelta.y = thumbH;
    // For a view of 400 and content of 1600, the thumb is 100 high and the range 1200; offset 600
    // places it at -150, halfway down its 300 of travel.
    bar->anchoredPosition.y = -(std::clamp(offset(), 0.0f, range) / range) * (viewH - thumbH);
}

}  // namespace engine
