#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace engine {

/// Makes its own element (pinned vertically: equal anchors in y) as tall as CONTENT's vertical
/// layout needs plus EXTRA canvas units for what surrounds it, but at least MIN_HEIGHT and at
/// most its parent's height less MARGIN: a dialog that hugs a short text and scrolls a long one.
/// Applied every frame after the layouts.
class FitHeight : public Component {
public:
    Ref<Object> content;
    float extra = 0.0f;
    float minHeight = 0.0f;
    float margin = 0.0f;

    static void describe(FieldSet<FitHeight>& f) {
        f.field("content", &FitHeight::content)
            .field("extra", &FitHeight::extra)
            .field("minHeight", &FitHeight::minHeight)
            .field("margin", &FitHeight::margin);
    }

    /// Sets the height now; false when it cannot (not on a shown canvas, no layout to fit).
    bool apply();

    void onAttach() override;
    void onDetach() override;
};

}  // namespace engine
