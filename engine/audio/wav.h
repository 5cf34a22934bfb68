#pragma once
#include <string>
#include <vector>

namespace engine {

/// Writes interleaved stereo samples in [-1, 1] at RATE as a 16-bit PCM WAV file; false with
/// the reason.
bool writeWav(const std::string& path, const std::vector<float>& stereo, int rate, std::string& error);

/// Loudness figures of interleaved stereo samples, for checking a mix.
struct MixStats {
    float peak = 0.0f;            ///< the largest magnitude
    float rms = 0.0f;             ///< root mean square over the whole
    std::size_t clipped = 0;      ///< samples at or beyond full scale
};
MixStats mixStats(const std::vector<float>& stereo, std::size_t from = 0, std::size_t to = ~std::size_t(0));

}  // namespace engine
