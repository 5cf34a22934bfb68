/*
 * Registers the overlay text's fields by name. The two alignment fields also pass the last value
 * of their enum, Right and Top, which are both 2.
 */
#include "engine/ui/text.h"

namespace engine {

void Text::describe(FieldSet<Text>& f) {
    f.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment, Align::Right)
        .field("verticalAlignment", &Text::verticalAlignment, VAlign::Top)
        .field("bold", &Text::bold)
        .field("shrinkToFit", &Text::shrinkToFit)
        .field("raycastTarget", &Text::raycastTarget)
        .field("outlineColor", &Text::outlineColor)
        .field("outlineWidth", &Text::outlineWidth);
}

}  // namespace engine
