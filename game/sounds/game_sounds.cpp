// The game's sounds, made by the synthesiser: no recorded files. Each recipe writes its tones
// into a score; effects are brought to the same peak so that their play gains compare.
#include "game/sounds/game_sounds.h"

#include <cstdint>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/core/world.h"
#include "game/flow/fix_aspect_for_2d_camera.h"

namespace game {

namespace {

using engine::Sound;
using engine::synth::noteHz;
using engine::synth::Score;
using engine::synth::Tone;
using engine::synth::Wave;

constexpr float kEffectPeak = 0.8f;

/// A small deterministic random source for scattering grains.
struct Dice {
    std::uint32_t state;
    float next() {  // 0..1
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    }
};

Tone noise(float seconds, float gain, float lowpass, float highpass, std::uint32_t seed) {
    Tone t;
    t.wave = Wave::Noise;
    t.seconds = seconds;
    t.gain = gain;
    t.lowpassHz = lowpass;
    t.highpassHz = highpass;
    t.seed = seed;
    return t;
}

/// A pitched tone gliding from HZ to HZ_END, rising over ATTACK and falling with DECAY.
Tone tone(Wave wave, float hz, float hzEnd, float seconds, float gain, float attack, float decay) {
    Tone t;
    t.wave = wave;
    t.hz = hz;
    t.hzEnd = hzEnd;
    t.seconds = seconds;
    t.gain = gain;
    t.attack = attack;
    t.decay = decay;
    return t;
}

Sound effect(Score& s, const char* name) {
    s.normalise(kEffectPeak);
    return s.take(name, false);
}

// Fine grains of paper-like noise over a soft bed, wrapped so the loop has no seam.
Sound drawScratch() {
    Score s(1.6f, true);
    Tone bed = noise(1.6f, 0.12f, 3200.0f, 700.0f, 11);
    bed.attack = 0.0f;
    bed.release = 0.0f;
    s.add(0.0f, bed);
    Dice d{7};
    for (float at = 0.0f; at < 1.6f; at += 0.006f + 0.01f * d.next()) {
        Tone g = noise(0.012f + 0.03f * d.next(), 0.25f + 0.6f * d.next(), 4200.0f + 2000.0f * d.next(), 1600.0f,
                       1 + std::uint32_t(d.next() * 1e6f));
        g.attack = 0.002f;
        g.decay = 0.008f;
        g.release = 0.004f;
        s.add(at, g);
    }
    s.normalise(0.55f);
    return s.take(sound::kDraw, true);
}

// A wooden crack: a bright snap, a knock and a low thump, then splinters.
Sound breakPiece() {
    Score s(0.45f);
    Tone snap = noise(0.09f, 1.2f, 7500.0f, 1200.0f, 3);
    snap.attack = 0.001f;
    snap.decay = 0.03f;
    s.add(0.0f, snap);
    Tone knock = tone(Wave::Triangle, 420.0f, 260.0f, 0.09f, 0.4f, 0.001f, 0.03f);
    s.add(0.0f, knock);
    Tone thump = tone(Wave::Sine, 150.0f, 55.0f, 0.22f, 0.45f, 0.002f, 0.07f);
    s.add(0.005f, thump);
    Dice d{21};
    for (int i = 0; i < 7; ++i) {
        Tone bit = noise(0.03f, 0.2f + 0.3f * d.next(), 6000.0f, 2000.0f, 100 + std::uint32_t(i));
        bit.attack = 0.001f;
        bit.decay = 0.008f;
        s.add(0.03f + 0.28f * d.next(), bit);
    }
    return effect(s, sound::kBreak);
}

// A body in water: a falling wash of noise and a few rising bubbles.
Sound splash() {
    Score s(0.9f);
    Tone wash = noise(0.8f, 0.8f, 7000.0f, 250.0f, 5);
    wash.lowpassEndHz = 700.0f;
    wash.attack = 0.008f;
    wash.decay = 0.22f;
    wash.release = 0.1f;
    s.add(0.0f, wash);
    Tone plunge = tone(Wave::Sine, 260.0f, 90.0f, 0.2f, 0.45f, 0.005f, 0.07f);
    s.add(0.0f, plunge);
    Dice d{9};
    for (int i = 0; i < 6; ++i) {
        const float hz = 450.0f + 500.0f * d.next();
        Tone bubble = tone(Wave::Sine, hz, hz * 2.2f, 0.05f, 0.18f, 0.004f, 0.02f);
        s.add(0.12f + 0.5f * d.next(), bubble);
    }
    return effect(s, sound::kSplash);
}

// A cartoon bonk: a dropping thump with a click and a short low voice.
Sound hit() {
    Score s(0.4f);
    Tone thump = tone(Wave::Sine, 190.0f, 50.0f, 0.25f, 0.9f, 0.001f, 0.08f);
    s.add(0.0f, thump);
    Tone click = noise(0.015f, 0.6f, 8000.0f, 2500.0f, 13);
    click.attack = 0.0005f;
    click.decay = 0.004f;
    s.add(0.0f, click);
    Tone oof = tone(Wave::Triangle, 240.0f, 150.0f, 0.16f, 0.3f, 0.01f, 0.06f);
    oof.lowpassHz = 1500.0f;
    s.add(0.03f, oof);
    return effect(s, sound::kHit);
}

// Two high squeaks over a flutter of wings.
Sound bat() {
    Score s(0.45f);
    Tone wings = noise(0.4f, 0.5f, 1400.0f, 200.0f, 17);
    wings.tremoloHz = 16.0f;
    wings.tremoloDepth = 0.9f;
    wings.attack = 0.02f;
    wings.release = 0.1f;
    s.add(0.0f, wings);
    for (float at : {0.04f, 0.16f}) {
        Tone squeak = tone(Wave::Sine, 2300.0f, 3100.0f, 0.07f, 0.35f, 0.004f, 0.0f);
        squeak.vibratoHz = 45.0f;
        squeak.vibratoSemitones = 0.6f;
        squeak.release = 0.03f;
        s.add(at, squeak);
    }
    return effect(s, sound::kBat);
}

// A short growl and a swipe of claws.
Sound bear() {
    Score s(0.75f);
    Tone growl = tone(Wave::Saw, 92.0f, 70.0f, 0.55f, 0.7f, 0.05f, 0.0f);
    growl.release = 0.15f;
    growl.lowpassHz = 700.0f;
    growl.lowpassEndHz = 400.0f;
    growl.tremoloHz = 26.0f;
    growl.tremoloDepth = 0.55f;
    growl.vibratoHz = 7.0f;
    growl.vibratoSemitones = 0.4f;
    s.add(0.0f, growl);
    Tone rasp = noise(0.5f, 0.25f, 1200.0f, 300.0f, 23);
    rasp.tremoloHz = 26.0f;
    rasp.tremoloDepth = 0.7f;
    rasp.attack = 0.05f;
    rasp.release = 0.15f;
    s.add(0.0f, rasp);
    Tone swipe = noise(0.16f, 0.6f, 6000.0f, 1800.0f, 29);
    swipe.lowpassEndHz = 2500.0f;
    swipe.attack = 0.03f;
    swipe.decay = 0.05f;
    s.add(0.45f, swipe);
    return effect(s, sound::kBear);
}

// A deep boom with crackle that dies away.
Sound explosion() {
    Score s(1.6f);
    Tone boom = noise(1.5f, 1.0f, 1200.0f, 30.0f, 31);
    boom.lowpassEndHz = 160.0f;
    boom.attack = 0.004f;
    boom.decay = 0.35f;
    boom.release = 0.3f;
    s.add(0.0f, boom);
    Tone sub = tone(Wave::Sine, 75.0f, 32.0f, 0.7f, 0.8f, 0.003f, 0.2f);
    s.add(0.0f, sub);
    Dice d{37};
    for (int i = 0; i < 16; ++i) {
        Tone crackle = noise(0.025f, 0.15f + 0.25f * d.next(), 5000.0f, 1500.0f, 200 + std::uint32_t(i));
        crackle.attack = 0.001f;
        crackle.decay = 0.006f;
        s.add(0.05f + 0.8f * d.next() * d.next(), crackle);
    }
    return effect(s, sound::kExplosion);
}

/// A bell-like note: a sine with a few soft harmonics, ringing out.
Tone bell(float semitones, float seconds, float gain) {
    Tone t = tone(Wave::Sine, noteHz(semitones), 0.0f, seconds, gain, 0.004f, seconds * 0.35f);
    t.release = 0.08f;
    t.partials[0] = 0.35f;
    t.partials[1] = 0.12f;
    t.partials[2] = 0.05f;
    return t;
}

// Up a major arpeggio to a ringing chord.
Sound winJingle() {
    Score s(1.5f);
    const float steps[] = {3.0f, 7.0f, 10.0f, 15.0f};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) s.add(0.1f * float(i), bell(steps[i], 0.5f, 0.5f));
    for (float n : {3.0f, 7.0f, 10.0f, 15.0f}) s.add(0.42f, bell(n, 1.05f, 0.28f));
    Tone sparkle = bell(27.0f, 0.5f, 0.12f);  // C7
    s.add(0.45f, sparkle);
    s.add(0.55f, bell(34.0f, 0.4f, 0.08f));  // G7
    return effect(s, sound::kWin);
}

// Three falling notes, the last one wobbling down: gentle, not harsh.
Sound loseJingle() {
    Score s(1.5f);
    const float steps[] = {-2.0f, -3.0f, -4.0f};  // G4 F#4 F4
    for (int i = 0; i < 3; ++i) {
        Tone t = tone(Wave::Triangle, noteHz(steps[i]), 0.0f, 0.26f, 0.5f, 0.01f, 0.2f);
        t.release = 0.05f;
        t.lowpassHz = 2000.0f;
        t.partials[0] = 0.2f;
        s.add(0.24f * float(i), t);
    }
    Tone last = tone(Wave::Triangle, noteHz(-5.0f), noteHz(-7.0f), 0.75f, 0.55f, 0.01f, 0.4f);  // E4 down to D4
    last.release = 0.2f;
    last.vibratoHz = 5.5f;
    last.vibratoSemitones = 0.35f;
    last.lowpassHz = 1800.0f;
    last.partials[0] = 0.2f;
    s.add(0.72f, last);
    return effect(s, sound::kLose);
}

// A soft, short pop.
Sound tap() {
    Score s(0.08f);
    Tone pop = tone(Wave::Sine, 980.0f, 640.0f, 0.06f, 0.7f, 0.001f, 0.015f);
    s.add(0.0f, pop);
    Tone click = noise(0.006f, 0.3f, 9000.0f, 3000.0f, 41);
    click.attack = 0.0005f;
    s.add(0.0f, click);
    s.normalise(0.6f);
    return s.take(sound::kTap, false);
}

// Eight bars at 100 beats a minute in C: a warm pad on the chords, a round bass on the first
// and third beats, a plucked arpeggio and a faint shaker. Tails run over the end into the start.
Sound music() {
    constexpr float beat = 0.6f, bar = 4.0f * beat;
    Score s(8.0f * bar, true);
    // Chord roots and triads in semitones from A4: C, Am, F, G, C, Am, F, G then resolving.
    struct Chord {
        float root;
        float notes[3];
    } chords[8] = {
        {-21.0f, {-9.0f, -5.0f, -2.0f}},   // C:  C4 E4 G4
        {-24.0f, {-12.0f, -9.0f, -5.0f}},  // Am: A3 C4 E4
        {-28.0f, {-16.0f, -12.0f, -9.0f}}, // F:  F3 A3 C4
        {-26.0f, {-14.0f, -10.0f, -7.0f}}, // G:  G3 B3 D4
        {-21.0f, {-9.0f, -5.0f, -2.0f}},
        {-24.0f, {-12.0f, -9.0f, -5.0f}},
        {-28.0f, {-16.0f, -12.0f, -9.0f}},
        {-26.0f, {-14.0f, -10.0f, -5.0f}}, // G with a suspended lift back to C
    };
    for (int b = 0; b < 8; ++b) {
        const float at = float(b) * bar;
        const Chord& c = chords[b];
        for (float n : c.notes) {
            Tone pad = tone(Wave::Triangle, noteHz(n), 0.0f, bar + 0.6f, 0.09f, 0.5f, 0.0f);
            pad.release = 0.7f;
            pad.lowpassHz = 1100.0f;
            pad.vibratoHz = 4.2f;
            pad.vibratoSemitones = 0.06f;
            s.add(at, pad);
        }
        for (int k : {0, 2}) {
            Tone bass = tone(Wave::Sine, noteHz(c.root), 0.0f, 1.1f, 0.26f, 0.01f, 0.45f);
            bass.release = 0.2f;
            bass.partials[0] = 0.25f;
            s.add(at + float(k) * beat, bass);
        }
        // Up and down the chord an octave higher, in eighths, with a rest to breathe.
        const float arp[8] = {c.notes[0] + 12, c.notes[1] + 12, c.notes[2] + 12, c.notes[0] + 24,
                              c.notes[2] + 12, c.notes[1] + 12, c.notes[2] + 12, -100.0f};
        for (int e = 0; e < 8; ++e) {
            if (arp[e] < -50.0f) continue;
            Tone pluck = tone(Wave::Sine, noteHz(arp[e]), 0.0f, 0.55f, e == 0 ? 0.13f : 0.1f, 0.003f, 0.16f);
            pluck.release = 0.1f;
            pluck.partials[0] = 0.3f;
            pluck.partials[1] = 0.08f;
            s.add(at + float(e) * beat * 0.5f, pluck);
        }
        for (int e = 0; e < 4; ++e) {
            Tone shaker = noise(0.08f, 0.035f, 0.0f, 6500.0f, 300 + std::uint32_t(b * 4 + e));
            shaker.attack = 0.01f;
            shaker.decay = 0.025f;
            s.add(at + (float(e) + 0.5f) * beat, shaker);
        }
    }
    s.normalise(0.5f);
    return s.take(sound::kMusic, true);
}

}  // namespace

void playSoundAt(engine::World& world, const char* name, const glm::vec3& where, float gain) {
    const float halfWidth = std::max(1.0f, FixAspectFor2DCamera::camera_orthographic_size_width);
    const float pan = std::clamp(where.x / halfWidth, -1.0f, 1.0f) * 0.6f;
    // A pitch within about a semitone either way, the same for the same place.
    const float spread = std::sin(where.x * 12.9898f + where.y * 78.233f);
    world.system<engine::AudioSystem>().play(name, gain, 1.0f + 0.06f * spread, pan);
}

void addGameSounds(engine::AudioSystem& audio) {
    audio.addSound(sound::kDraw, drawScratch);
    audio.addSound(sound::kBreak, breakPiece);
    audio.addSound(sound::kSplash, splash);
    audio.addSound(sound::kHit, hit);
    audio.addSound(sound::kBat, bat);
    audio.addSound(sound::kBear, bear);
    audio.addSound(sound::kExplosion, explosion);
    audio.addSound(sound::kWin, winJingle);
    audio.addSound(sound::kLose, loseJingle);
    audio.addSound(sound::kTap, tap);
    audio.addSound(sound::kMusic, music);
}

}  // namespace game
