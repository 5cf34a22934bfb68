#pragma once
#include "engine/core/behaviour.h"

namespace game {

/// The store-review prompt's component; the request itself is `MainCode::reviewFromiOS`, which
/// does nothing on these platforms, so the class has no members.
class iOSReview : public engine::Behaviour {};

}  // namespace game
