#pragma once
#include "engine/core/behaviour.h"

namespace game {

/// The flying enemy, as far as the stage rules use it: its walk order and its state.
/// The walking-enemies work completes this class (movement, water, contacts, content fields).
class BatCode : public engine::Behaviour {
public:
    /// Walk order taken up on the bat's next frame: 0 none, 1 toward -x, 2 toward +x.
    int walk = 0;
    /// 0 flying, 1 dropped after touching water.
    int status = 0;
};

}  // namespace game
