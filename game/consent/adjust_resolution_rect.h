#pragma once
#include "engine/core/behaviour.h"
#include "engine/scene/registry.h"

namespace game {

/// Insets of a screen area, in layout units.
struct ViewAreaOffset {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

/// Pulls its own rectangle's top edge down and its bottom edge up by `NormalOffset` on its first
/// frame, to keep clear of a phone's rounded corners and bars. The other offsets are for screens
/// with a notch and are not used.
class AdjustResolutionRect : public engine::Behaviour {
public:
    ViewAreaOffset NormalOffset;
    ViewAreaOffset iPhoneXPortraitOffset;
    ViewAreaOffset iPhoneXLandscapeOffset;

    static void describe(engine::FieldSet<AdjustResolutionRect>& f);
    void start() override;
};

}  // namespace game
