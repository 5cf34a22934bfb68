#pragma once
#include <string>
#include <vector>

namespace engine {

/// A sound ready to play: mono samples in [-1, 1] at `kAudioRate`, played once or looped.
struct Sound {
    std::string name;
    std::vector<float> samples;
    bool loop = false;
};

/// Samples per second of every sound and of the mix.
inline constexpr int kAudioRate = 44100;

}  // namespace engine
