#pragma once

#include <glm/vec3.hpp>

namespace engine {
class AudioSystem;
class World;
}  // namespace engine

namespace game {

/// The names of the game's sounds. Play one with `engine::playSound(world(), sound::kBreak)`;
/// the scratch of the pen is held while the finger moves (`AudioSystem::hold`).
namespace sound {
inline constexpr const char* kDraw = "draw";            ///< loop: the pen scratching, while the finger moves
inline constexpr const char* kBreak = "break";          ///< a block or bridge breaks apart
inline constexpr const char* kSplash = "splash";        ///< something falls into the water
inline constexpr const char* kHit = "hit";              ///< the character is hit
inline constexpr const char* kBat = "bat";              ///< a bat flaps and squeaks
inline constexpr const char* kBear = "bear";            ///< a bear growls and swipes
inline constexpr const char* kExplosion = "explosion";  ///< a bomb goes off
inline constexpr const char* kWin = "win";              ///< the stage is won
inline constexpr const char* kLose = "lose";            ///< the stage is lost
inline constexpr const char* kTap = "tap";              ///< an overlay button is tapped
inline constexpr const char* kMusic = "music";          ///< the background loop
}  // namespace sound

/// Registers every sound of the game with AUDIO: each is synthesised, from code alone, when an
/// output first needs it.
void addGameSounds(engine::AudioSystem& audio);

/// Plays NAME once for something at the world point WHERE: panned toward its side of the view
/// and a little higher or lower in pitch by where it is, so that several pieces breaking
/// together do not sound as one.
void playSoundAt(engine::World& world, const char* name, const glm::vec3& where, float gain = 1.0f);

}  // namespace game
