/*
 * Reads screen insets from scene JSON and applies the normal ones to the object's rectangle when
 * it starts. The three fields share one strict reader, which refuses a wrong member instead of
 * ignoring it. Only the top and bottom of `NormalOffset` reach the layout.
 */
#include "game/consent/adjust_resolution_rect.h"

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace game {

namespace {

/// Reads {"top": 0, "bottom": 0, "left": 0, "right": 0}; absent members stay 0.
bool readOffset(ViewAreaOffset& out, const nlohmann::json& j, std::string& err) {
    if (!j.is_object()) {
        err = "expected an object with top, bottom, left and right";
        return false;
    }
    // Members are written as they are met, so after a failure `out` may already hold some of them;
    // the false return is what counts.
    for (auto& [key, value] : j.items()) {
        int* field = key == "top" ? &out.top : key == "bottom" ? &out.bottom : key == "left" ? &out.left
                   : key == "right" ? &out.right : nullptr;
        if (!field) {
            err = "unknown member \"" + key + "\" (top, bottom, left, right)";
            return false;
        }
        // A fraction is refused, and so is 40.0, which JSON parsing keeps as a floating-point
        // number.
        if (!value.is_number_integer()) {
            err = "\"" + key + "\" must be a whole number";
            return false;
        }
        *field = value.get<int>();
    }
    return true;
}

}  // namespace

void AdjustResolutionRect::describe(engine::FieldSet<AdjustResolutionRect>& f) {
    f.custom("NormalOffset", "view area offset",
             [](AdjustResolutionRect& c, const nlohmann::json& j, engine::BindContext&, std::string& err) {
                 return readOffset(c.NormalOffset, j, err);
             })
        .custom("iPhoneXPortraitOffset", "view area offset",
                [](AdjustResolutionRect& c, const nlohmann::json& j, engine::BindContext&, std::string& err) {
                    return readOffset(c.iPhoneXPortraitOffset, j, err);
                })
        .custom("iPhoneXLandscapeOffset", "view area offset",
                [](AdjustResolutionRect& c, const nlohmann::json& j, engine::BindContext&, std::string& err) {
                    return readOffset(c.iPhoneXLandscapeOffset, j, err);
                });
}

void AdjustResolutionRect::start() {
    // The change is relative to the current rectangle, so running it twice would apply the insets
    // twice.
    engine::guarded([&] {
        engine::RectTransform& rt = *engine::need(object().getComponent<engine::RectTransform>());
        const float top = float(NormalOffset.top), bottom = float(NormalOffset.bottom);
        // The height shrinks by both insets; the pivot's point moves so that each edge moves by
        // its own inset alone, whatever the pivot.
        rt.sizeDelta.y -= top + bottom;
        // With top 40, bottom 20 and the pivot at 0.5, the height loses 60 and the position moves
        // by 20 * 0.5 - 40 * 0.5 = -10, which puts the top edge 40 lower and the bottom edge 20
        // higher.
        rt.anchoredPosition.y += bottom * (1.0f - rt.pivot.y) - top * rt.pivot.y;
    });
}

}  // namespace game
