/*
 * Renders tones sample by sample into one mono float buffer at `kAudioRate`. For each tone an
 * oscillator or noise source feeds the low-pass, then the high-pass, then the loudness envelope,
 * and the result is summed into what the buffer already holds. Oscillator, filter and envelope
 * state lives only for one tone, so tones do not disturb each other. Scaling belongs after the
 * last tone, and handing the buffer over comes last because it empties the score.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {

namespace {

constexpr float kTau = 6.28318530718f;

// The clamp keeps the result between about 0.0014 and 0.94, so the filter neither freezes nor
// overshoots.
float onePole(float hz) {
    // Coefficient of y += a (x - y) for a cut-off of HZ.
    return 1.0f - std::exp(-kTau * std::clamp(hz, 10.0f, 20000.0f) / float(kAudioRate));
}

/// sin(2 pi PHASE) for PHASE in [0, 1), from a table: a tenth of the cost of std::sin, with an
/// error far below what 16-bit output can hold.
float sine(float phase) {
    constexpr int kSize = 4096;
    // One entry more than kSize, so interpolating from the last index, 4095, still has a
    // right-hand neighbour.
    static const std::vector<float> table = [] {
        std::vector<float> t(kSize + 1);
        for (int i = 0; i <= kSize; ++i) t[std::size_t(i)] = std::sin(kTau * float(i) / float(kSize));
        return t;
    }();
    const float x = phase * float(kSize);
    const int i = std::min(int(x), kSize - 1);
    const float f = x - float(i);
    return table[std::size_t(i)] + (table[std::size_t(i) + 1] - table[std::size_t(i)]) * f;
}

float wave(Wave w, float phase) {
    switch (w) {
        case Wave::Triangle: return 1.0f - 4.0f * std::abs(phase - 0.5f);
        case Wave::Saw: return 2.0f * phase - 1.0f;
        case Wave::Square: return phase < 0.5f ? 1.0f : -1.0f;
        default: return sine(phase);
    }
}

}  // namespace

float noteHz(float semitones) { return 440.0f * std::pow(2.0f, semitones / 12.0f); }

// At least one sample is allocated even for zero or negative lengths, because a wrapping add takes
// remainders by the size.
Score::Score(float seconds, bool wrap)
    : samples_(std::size_t(std::max(1.0f, seconds * float(kAudioRate))), 0.0f), wrap_(wrap) {}

void Score::add(float at, const Tone& tone) {
    const Tone t = tone;  // a copy the sample writes below cannot alias
    const long start = long(std::lround(at * float(kAudioRate)));
    const long count = long(std::lround(t.seconds * float(kAudioRate)));
    const long size = long(samples_.size());
    // Xorshift never leaves zero, so a seed of 0 becomes 1.
    std::uint32_t noise = t.seed ? t.seed : 1;
    float phase = 0.0f, phases[3] = {0.0f, 0.0f, 0.0f};
    float lp1 = 0.0f, lp2 = 0.0f, hpIn = 0.0f, hpOut = 0.0f;
    const float hpA = t.highpassHz > 0.0f ? std::exp(-kTau * t.highpassHz / float(kAudioRate)) : 0.0f;
    // The glide is counted in octaves: 440 to 880 Hz gives 1, and halfway through the pitch is 440
    // * 2^0.5, about 622 Hz.
    const float glide = t.hzEnd > 0.0f && t.hz > 0.0f ? std::log2(t.hzEnd / t.hz) : 0.0f;
    const float lpEnd = t.lowpassEndHz > 0.0f ? t.lowpassEndHz : t.lowpassHz;
    // Pitch and filter move slowly: worked out every few samples, not at each one.
    constexpr long kControl = 16;
    float hz = t.hz, lpA = 0.0f;
    float fall = 1.0f;
    const float fallStep = t.decay > 0.0f ? std::exp(-1.0f / (t.decay * float(kAudioRate))) : 1.0f;
    // The remainder of a negative start is negative, hence the second step: start -100 with size
    // 1000 becomes 900.
    long out = wrap_ ? ((start % size) + size) % size : start;
    for (long i = 0; i < count; ++i, ++out) {
        if (wrap_) {
            // One subtraction is enough since the index rises by one; a tone longer than the
            // buffer laps it and adds onto itself.
            if (out >= size) out -= size;
        } else if (out < 0) {
            continue;
        } else if (out >= size) {
            break;
        }
        const float time = float(i) / float(kAudioRate);
        if (i % kControl == 0) {
            const float u = count > 1 ? float(i) / float(count - 1) : 0.0f;
            hz = t.hz * std::exp2(glide * u);
            if (t.vibratoHz > 0.0f) hz *= std::exp2(t.vibratoSemitones / 12.0f * std::sin(kTau * t.vibratoHz * time));
            if (t.lowpassHz > 0.0f) lpA = onePole(t.lowpassHz * std::pow(lpEnd / t.lowpassHz, u));
        }

        float x;
        if (t.wave == Wave::Noise) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            x = float(noise) / 2147483648.0f - 1.0f;
        } else {
            phase += hz / float(kAudioRate);
            // Keeps the phase in [0, 1), the range the wave shapes and the sine table expect.
            phase -= std::floor(phase);
            x = wave(t.wave, phase);
            for (int k = 0; k < 3; ++k)
                if (t.partials[k] > 0.0f) {
                    phases[k] += hz * float(k + 2) / float(kAudioRate);
                    phases[k] -= std::floor(phases[k]);
                    x += t.partials[k] * sine(phases[k]);
                }
        }
        if (t.lowpassHz > 0.0f) {
            lp1 += lpA * (x - lp1);
            lp2 += lpA * (lp1 - lp2);
            x = lp2;
        }
        if (t.highpassHz > 0.0f) {
            // Only changes of the input get through; a constant input decays to zero.
            hpOut = hpA * (hpOut + x - hpIn);
            hpIn = x;
            x = hpOut;
        }

        float env = 1.0f;
        if (time < t.attack) {
            env = time / t.attack;
        } else if (t.decay > 0.0f) {
            // The fall starts once the attack is over, so a decay of 0.1 s reaches about 37% of
            // the peak 0.1 s after it.
            env = fall;
            fall *= fallStep;
        }
        const float left = t.seconds - time;
        if (t.release > 0.0f && left < t.release) env *= std::max(0.0f, left / t.release);
        if (t.tremoloHz > 0.0f) {
            float p = t.tremoloHz * time;
            p -= std::floor(p);
            // The quarter-turn shift makes this a cosine, so the wobble starts at full level; with
            // depth 0.4 it dips to 0.6 half a cycle later.
            env *= 1.0f - t.tremoloDepth * 0.5f * (1.0f - sine(p < 0.75f ? p + 0.25f : p - 0.75f));
        }
        samples_[std::size_t(out)] += x * env * t.gain;
    }
}

void Score::normalise(float peak) {
    float most = 0.0f;
    for (float s : samples_) most = std::max(most, std::abs(s));
    // A silent buffer stays as it is instead of dividing by zero.
    if (most <= 0.0f) return;
    const float k = peak / most;
    for (float& s : samples_) s *= k;
}

Sound Score::take(std::string name, bool loop) {
    Sound s;
    s.name = std::move(name);
    s.samples = std::move(samples_);
    s.loop = loop;
    samples_.clear();
    return s;
}

}  // namespace engine::synth
