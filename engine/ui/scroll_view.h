#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace engine {

/// A window onto taller content: its children are drawn and tapped only inside its rectangle,
/// and a vertical drag that starts on it moves CONTENT (an object with a RectTransform pinned to
/// the view's top, such as a fitted VerticalLayout) between its top and bottom ends. A drag past
/// a few pixels is a scroll, not a tap, so a button under it is not pressed. SCROLLBAR, when
/// set, is a thumb (a child of the view pinned to its top) sized and moved to show how much of
/// the content is in view and where; it is hidden while everything fits.
class ScrollView : public Component {
public:
    Ref<Object> content;
    Ref<Object> scrollbar;

    static void describe(FieldSet<ScrollView>& f) {
        f.field("content", &ScrollView::content).field("scrollbar", &ScrollView::scrollbar);
    }

    void onAttach() override;
    void onDetach() override;
    /// Sizes and places the scrollbar's thumb for the current offset (the overlay does it every
    /// frame after the layouts).
    void placeScrollbar();

    /// Scroll offset in canvas units (0: top of the content at the top of the view).
    float offset() const;
    /// Moves the content to OFFSET, kept within its ends.
    void scrollTo(float offset);
    /// How far the content can move, in canvas units.
    float range() const;
};

}  // namespace engine
