#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/sound.h"

namespace engine::synth {

enum class Wave { Sine, Triangle, Saw, Square, Noise };

/// One note or noise burst: its wave, its pitch glide, the shape of its loudness and its filters.
struct Tone {
    Wave wave = Wave::Sine;
    float hz = 440.0f;             ///< pitch at the start (noise has none)
    float hzEnd = 0.0f;            ///< pitch at the end, gliding evenly in octaves (0: no glide)
    float seconds = 0.2f;          ///< length, release included
    float gain = 0.5f;             ///< peak level
    float attack = 0.005f;         ///< seconds up to the peak
    float decay = 0.0f;            ///< time constant of the fall after the peak (0: stays at the peak)
    float release = 0.02f;         ///< fade to silence at the end
    float vibratoHz = 0.0f;        ///< pitch wobble
    float vibratoSemitones = 0.0f;
    float tremoloHz = 0.0f;        ///< loudness wobble
    float tremoloDepth = 0.0f;     ///< 0 none, 1 down to silence
    float lowpassHz = 0.0f;        ///< low-pass at the start (0: none), two poles
    float lowpassEndHz = 0.0f;     ///< low-pass at the end, gliding (0: as at the start)
    float highpassHz = 0.0f;       ///< one-pole high-pass (0: none)
    float partials[3] = {0.0f, 0.0f, 0.0f};  ///< levels of the 2nd, 3rd and 4th harmonics
    std::uint32_t seed = 1;        ///< the noise's seed: the same seed, the same noise
};

/// Frequency of the note SEMITONES above (or below) A4 = 440 Hz.
float noteHz(float semitones);

/// A stretch of sound that tones are added into. With WRAP, what runs past the end comes in
/// again at the start, so the buffer loops without a seam.
class Score {
public:
    explicit Score(float seconds, bool wrap = false);
    /// Adds TONE starting AT seconds.
    void add(float at, const Tone& tone);
    /// Scales the whole so that its loudest sample is PEAK.
    void normalise(float peak);
    float seconds() const { return float(samples_.size()) / float(kAudioRate); }
    const std::vector<float>& samples() const { return samples_; }
    Sound take(std::string name, bool loop);

private:
    std::vector<float> samples_;
    bool wrap_;
};

}  // namespace engine::synth
