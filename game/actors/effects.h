#pragma once

namespace engine {
class Object;
}

namespace game {

/// Plays every particle effect on OBJECT and under it, so one effect object may layer several
/// (a flash, debris and smoke).
void playEffects(engine::Object& object);

}  // namespace game
