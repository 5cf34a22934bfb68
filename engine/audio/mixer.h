#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/sound.h"

namespace engine {

/// Mixes the voices of a fixed bank of sounds into a stereo stream. The game's thread only posts
/// commands (into a lock-free queue, never waiting: a full queue drops the command); the thread
/// that renders (the audio device's, or the game's own when the mix is captured) takes them at
/// the start of each block. Rendering depends on nothing but the commands and the block sizes,
/// so a captured mix is reproducible.
class Mixer {
public:
    static constexpr int kVoices = 24;

    /// The sounds, fixed before any rendering starts; commands name them by index. MASTER is
    /// the overall gain from the first sample on.
    explicit Mixer(std::vector<std::shared_ptr<const Sound>> bank, float master = 1.0f);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // --- the game's thread ---------------------------------------------------------------
    /// Starts SOUND once at GAIN (0..1), RATE times its pitch, PAN from -1 (left) to 1 (right).
    void play(int sound, float gain, float rate = 1.0f, float pan = 0.0f);
    /// Keeps the looping SOUND at GAIN and RATE, starting it when it is silent; gain 0 fades it
    /// out. One voice per sound.
    void hold(int sound, float gain, float rate = 1.0f);
    /// Plays SOUND as the music, in a loop, replacing any other music (0 or less: none).
    void music(int sound, float gain);
    /// Overall gain, faded over a few milliseconds (0: silent).
    void master(float gain);

    // --- the rendering thread ------------------------------------------------------------
    /// Writes FRAMES stereo frames (interleaved left, right) into OUT.
    void render(float* out, int frames);

private:
    enum class Op : std::uint8_t { Play, Hold, Music, Master };
    struct Command {
        Op op;
        int sound;
        float gain, rate, pan;
    };
    struct Voice {
        const Sound* sound = nullptr;
        int index = -1;
        double position = 0.0;
        float rate = 1.0f;
        float gain = 0.0f, target = 0.0f;
        float left = 1.0f, right = 1.0f;
        bool held = false, isMusic = false;
        std::uint64_t started = 0;
    };
    void post(const Command& c);
    void apply(const Command& c);
    Voice* freeVoice();

    std::vector<std::shared_ptr<const Sound>> bank_;
    static constexpr std::uint32_t kQueue = 256;
    std::array<Command, kQueue> queue_{};
    std::atomic<std::uint32_t> head_{0};  // next slot the game's thread writes
    std::atomic<std::uint32_t> tail_{0};  // next slot the rendering thread reads

    // Owned by the rendering thread.
    std::array<Voice, kVoices> voices_{};
    float master_ = 1.0f, masterTarget_ = 1.0f;
    std::uint64_t clock_ = 0;
};

}  // namespace engine
