#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Gains glide to their targets over about 10 ms, so no change of level clicks.
const float kGlide = 1.0f - std::exp(-1.0f / (0.010f * float(kAudioRate)));
constexpr float kSilent = 1e-4f;

/// Leaves quiet signals alone and bends loud ones smoothly below full scale.
float limit(float x) {
    constexpr float knee = 0.8f, room = 1.0f - knee - 0.02f;
    const float a = std::abs(x);
    if (a <= knee) return x;
    const float y = knee + room * std::tanh((a - knee) / room);
    return x < 0.0f ? -y : y;
}

}  // namespace

Mixer::Mixer(std::vector<std::shared_ptr<const Sound>> bank, float master)
    : bank_(std::move(bank)), master_(std::clamp(master, 0.0f, 1.0f)), masterTarget_(master_) {}

void Mixer::post(const Command& c) {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= kQueue) return;  // full: never wait
    queue_[head % kQueue] = c;
    head_.store(head + 1, std::memory_order_release);
}

void Mixer::play(int sound, float gain, float rate, float pan) { post({Op::Play, sound, gain, rate, pan}); }
void Mixer::hold(int sound, float gain, float rate) { post({Op::Hold, sound, gain, rate, 0.0f}); }
void Mixer::music(int sound, float gain) { post({Op::Music, sound, gain, 1.0f, 0.0f}); }
void Mixer::master(float gain) { post({Op::Master, -1, gain, 1.0f, 0.0f}); }

Mixer::Voice* Mixer::freeVoice() {
    Voice* oldest = nullptr;
    for (Voice& v : voices_) {
        if (!v.sound) return &v;
        // When every voice sounds, the oldest effect gives way; loops and the music never do.
        if (!v.held && !v.isMusic && (!oldest || v.started < oldest->started)) oldest = &v;
    }
    return oldest;
}

void Mixer::apply(const Command& c) {
    if (c.op == Op::Master) {
        masterTarget_ = std::clamp(c.gain, 0.0f, 1.0f);
        // With nothing sounding nobody hears a jump: what starts next starts at the new level.
        if (std::none_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.sound != nullptr; }))
            master_ = masterTarget_;
        return;
    }
    const bool valid = c.sound >= 0 && std::size_t(c.sound) < bank_.size() && !bank_[c.sound]->samples.empty();
    if (c.op == Op::Music) {
        for (Voice& v : voices_)
            if (v.isMusic) v.target = 0.0f;  // the old music fades out
        if (!valid || c.gain <= 0.0f) return;
    }
    if (!valid) return;
    const float gain = std::clamp(c.gain, 0.0f, 1.0f);
    if (c.op == Op::Hold) {
        for (Voice& v : voices_)
            if (v.held && v.index == c.sound) {
                v.target = gain;
                v.rate = c.rate;
                return;
            }
        if (gain <= 0.0f) return;
    }
    Voice* v = freeVoice();
    if (!v) return;
    *v = Voice{};
    v->sound = bank_[c.sound].get();
    v->index = c.sound;
    v->rate = std::clamp(c.rate, 0.25f, 4.0f);
    v->held = c.op == Op::Hold;
    v->isMusic = c.op == Op::Music;
    v->target = gain;
    // Effects start at full level (their own attack shapes them); loops and music fade in.
    v->gain = c.op == Op::Play ? gain : 0.0f;
    const float pan = std::clamp(c.pan, -1.0f, 1.0f);
    v->left = std::sqrt(0.5f * (1.0f - pan)) * 1.41421356f;
    v->right = std::sqrt(0.5f * (1.0f + pan)) * 1.41421356f;
    v->started = clock_++;
}

void Mixer::render(float* out, int frames) {
    const std::uint32_t head = head_.load(std::memory_order_acquire);
    std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    for (; tail != head; ++tail) apply(queue_[tail % kQueue]);
    tail_.store(tail, std::memory_order_release);

    std::fill(out, out + std::size_t(frames) * 2, 0.0f);
    for (Voice& v : voices_) {
        if (!v.sound) continue;
        const std::vector<float>& s = v.sound->samples;
        const double length = double(s.size());
        const bool loops = v.sound->loop || v.isMusic;
        for (int i = 0; i < frames; ++i) {
            if (!loops && v.position >= length - 1.0) {
                v.sound = nullptr;
                break;
            }
            const std::size_t at = std::size_t(v.position);
            const float frac = float(v.position - double(at));
            const float next = at + 1 < s.size() ? s[at + 1] : (loops ? s[0] : 0.0f);
            const float x = (s[at] + (next - s[at]) * frac) * v.gain;
            out[2 * i] += x * v.left;
            out[2 * i + 1] += x * v.right;
            v.gain += (v.target - v.gain) * kGlide;
            v.position += v.rate;
            if (loops && v.position >= length) v.position -= length;
        }
        // A loop or the music faded out for good gives its voice back.
        if (v.sound && v.target <= 0.0f && v.gain < kSilent) v.sound = nullptr;
    }
    for (int i = 0; i < frames; ++i) {
        master_ += (masterTarget_ - master_) * kGlide;
        out[2 * i] = limit(out[2 * i] * master_);
        out[2 * i + 1] = limit(out[2 * i + 1] * master_);
    }
}

}  // namespace engine
