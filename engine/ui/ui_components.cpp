/*
 * Enters the overlay's component types into the scene's component registry, each under the name of
 * its class. The name is the key given to the registry, so renaming one changes the key, and a
 * type added here needs its header included above.
 */
#include "engine/scene/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/fit_height.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/vertical_layout.h"

namespace engine {

void registerUiComponents(ComponentRegistry& registry) {
    registry.add<Canvas>("Canvas");
    registry.add<RectTransform>("RectTransform");
    registry.add<Image>("Image");
    registry.add<Text>("Text");
    registry.add<Button>("Button");
    registry.add<CanvasGroup>("CanvasGroup");
    registry.add<RichText>("RichText");
    registry.add<VerticalLayout>("VerticalLayout");
    registry.add<ScrollView>("ScrollView");
    registry.add<FitHeight>("FitHeight");
}

}  // namespace engine
