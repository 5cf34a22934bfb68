#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace engine {

/// A window onto taller content: its children are drawn and tapped only inside its rectangle,
/// and a vertical drag that starts on it moves CONTENT (an object with a RectTransform pinned to
/// the view's top, such as a fitted VerticalLayout) between its top and bottom ends. A drag past
/// a few pixels is a scroll, not a tap, so a button under it is not pressed.
class ScrollView : public Component {
public:
    Ref<Object> content;

    static void describe(FieldSet<ScrollView>& f) { f.field("content", &ScrollView::content); }

    /// Scroll offset in canvas units (0: top of the content at the top of the view).
    float offset() const;
    /// Moves the content to OFFSET, kept within its ends.
    void scrollTo(float offset);
    /// How far the content can move, in canvas units.
    float range() const;
};

}  // namespace engine
