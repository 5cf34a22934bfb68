// The mixer and the world's sound: effects, held loops, music and the mute switch as they come
// out of the mix, a burst that never clips, a queue that never waits, and a world without an
// output that stays silent and only counts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/audio/mixer.h"
#include "engine/audio/synth.h"
#include "engine/audio/wav.h"
#include "engine/core/world.h"

namespace {

using engine::Mixer;
using engine::Sound;

std::shared_ptr<const Sound> tone(float hz, float seconds, bool loop) {
    engine::synth::Score s(seconds, loop);
    engine::synth::Tone t;
    t.hz = hz;
    t.seconds = seconds;
    t.gain = 0.5f;
    // A loop gets no ramps, since they would be heard as a dip each time it goes round. A sound
    // played once gets 5 ms in and 20 ms out.
    t.attack = loop ? 0.0f : 0.005f;
    t.release = loop ? 0.0f : 0.02f;
    s.add(0.0f, t);
    return std::make_shared<const Sound>(s.take("tone", loop));
}

std::vector<float> render(Mixer& m, float seconds) {
    // The mix is interleaved stereo. The frame count is cut to a whole number before it is
    // doubled, so the buffer holds complete pairs.
    std::vector<float> out(std::size_t(seconds * engine::kAudioRate) * 2);
    // In device-sized blocks, as the audio thread asks for them.
    for (std::size_t at = 0; at < out.size(); at += 512 * 2)
        m.render(out.data() + at, int(std::min<std::size_t>(512, (out.size() - at) / 2)));
    return out;
}

float rms(const std::vector<float>& v, float from, float to) {
    // Seconds become whole frames first and then samples, so a window starts on the first channel
    // of a pair.
    return engine::mixStats(v, std::size_t(from * engine::kAudioRate) * 2, std::size_t(to * engine::kAudioRate) * 2).rms;
}

TEST(AudioMixer, AnEffectSoundsOnceAndEnds) {
    Mixer m({tone(440.0f, 0.2f, false)});
    m.play(0, 1.0f);
    const auto out = render(m, 0.5f);
    // The window lies inside the tone's 0.2 s and leaves out both its ramps.
    EXPECT_GT(rms(out, 0.02f, 0.15f), 0.2f);
    // The level is compared with exactly zero: an ended sound must add nothing at all, not just
    // very little.
    EXPECT_EQ(rms(out, 0.25f, 0.5f), 0.0f);
}

TEST(AudioMixer, AHeldLoopSoundsWhileHeldAndFadesWhenLetGo) {
    Mixer m({tone(220.0f, 0.5f, true)});
    m.hold(0, 0.8f);
    auto held = render(m, 1.2f);  // longer than the loop: it goes round
    // The loop is 0.5 s long, so this window spans the seam at 1.0 s; a loop that stopped there
    // would lower the level.
    EXPECT_GT(rms(held, 0.9f, 1.2f), 0.2f);
    m.hold(0, 0.0f);
    auto released = render(m, 0.3f);
    // The first 0.1 s is left out to give the fade time to finish.
    EXPECT_LT(rms(released, 0.1f, 0.3f), 1e-3f);
}

TEST(AudioMixer, MutingFadesEverythingOutAndBackIn) {
    Mixer m({tone(330.0f, 1.0f, true)});
    m.music(0, 0.6f);
    auto on = render(m, 0.5f);
    m.master(0.0f);
    auto off = render(m, 0.5f);
    m.master(1.0f);
    auto back = render(m, 0.5f);
    EXPECT_GT(rms(on, 0.3f, 0.5f), 0.1f);
    EXPECT_LT(rms(off, 0.1f, 0.5f), 1e-4f);
    EXPECT_NEAR(rms(back, 0.3f, 0.5f), rms(on, 0.3f, 0.5f), 0.02f);
    // No step in level at the switch: the fade is smooth.
    for (std::size_t i = 2; i < 400; i += 2) EXPECT_LT(std::abs(off[i] - off[i - 2]), 0.05f) << i;
}

TEST(AudioMixer, ABurstOfLoudSoundsNeverClips) {
    Mixer m({tone(110.0f, 0.3f, false)});
    // Eight more sounds are started than kVoices, so the burst goes beyond that count. The third
    // argument grows by 0.01 from sound to sound, so they are not identical copies.
    for (int i = 0; i < Mixer::kVoices + 8; ++i) m.play(0, 1.0f, 1.0f + 0.01f * float(i));
    const auto out = render(m, 0.4f);
    const engine::MixStats st = engine::mixStats(out);
    // The mix has to be loud for the test to mean anything: a quiet one would stay below 1 without
    // any limiting.
    EXPECT_GT(st.peak, 0.8f);
    EXPECT_LT(st.peak, 1.0f);
    EXPECT_EQ(st.clipped, 0u);
}

TEST(AudioMixer, AFullQueueDropsCommandsInsteadOfWaiting) {
    Mixer m({tone(440.0f, 0.1f, false)});
    for (int i = 0; i < 100000; ++i) m.play(0, 0.1f);  // nobody renders: must not block
    const auto out = render(m, 0.05f);
    EXPECT_LT(engine::mixStats(out).peak, 1.0f);
    // Rendering has emptied the queue, so a new command gets through again; the loss lasts only
    // while the queue is full.
    m.play(0, 1.0f);
    EXPECT_GT(engine::mixStats(render(m, 0.05f)).peak, 0.1f);
}

TEST(AudioMixer, TheSameCommandsGiveTheSameMix) {
    auto once = [] {
        Mixer m({tone(440.0f, 0.2f, false), tone(200.0f, 0.4f, true)});
        m.play(0, 0.7f, 1.2f, -0.5f);
        m.hold(1, 0.4f, 0.9f);
        auto a = render(m, 0.3f);
        m.hold(1, 0.0f);
        auto b = render(m, 0.2f);
        // The part after the loop is let go is joined on, so the fade is compared too.
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Each call builds its own mixer, and the two results have to match sample for sample.
    EXPECT_EQ(once(), once());
}

TEST(AudioSystem, WithoutAnOutputItIsSilentAndOnlyCounts) {
    engine::World world;
    world.log().setEchoToStderr(false);
    world.log().setCapture(true);
    int made = 0;
    auto& audio = world.system<engine::AudioSystem>();
    audio.addSound("beep", [&] {
        ++made;
        return *tone(440.0f, 0.1f, false);
    });
    audio.play("beep");
    audio.play("beep");
    // An unknown name is asked for twice, but the log is expected to mention it once.
    audio.play("nope");
    audio.play("nope");
    world.frame(1.0 / 60.0);
    EXPECT_EQ(audio.playCount("beep"), 2);
    EXPECT_FALSE(audio.hasOutput());
    EXPECT_EQ(made, 0);  // nothing is synthesised for no one
    int said = 0;
    // The comparison gives 0 or 1, so the sum counts the matching lines.
    for (const auto& l : world.log().captured()) said += l == "audio: no sound named \"nope\"";
    EXPECT_EQ(said, 1);
}

TEST(AudioSystem, ACaptureMixesFrameByFrameAndLoopsMustBeHeldEachFrame) {
    engine::World world;
    auto& audio = world.system<engine::AudioSystem>();
    audio.addSound("hum", [] { return *tone(150.0f, 0.5f, true); });
    audio.startCapture();
    // The level is held anew before each frame, since a hold lasts for one frame only.
    for (int i = 0; i < 30; ++i) {
        audio.hold("hum", 0.8f);
        world.frame(1.0 / 60.0);
    }
    EXPECT_FLOAT_EQ(audio.heldLevel("hum"), 0.8f);
    for (int i = 0; i < 30; ++i) world.frame(1.0 / 60.0);  // no one holds it now
    EXPECT_FLOAT_EQ(audio.heldLevel("hum"), 0.0f);
    const auto& mix = audio.captured();
    // 44100 / 60 is 735 frames of two samples, so 60 world frames give 88200 samples.
    ASSERT_EQ(mix.size(), std::size_t(60 * 735 * 2));  // a sixtieth of a second per frame
    EXPECT_GT(rms(mix, 0.25f, 0.5f), 0.2f);
    // Holding stopped at 0.5 s; the window starts 0.2 s later, after the fade.
    EXPECT_LT(rms(mix, 0.7f, 1.0f), 1e-3f);
}

TEST(AudioSystem, LoopsLetGoAndTakenUpAgainSoundAgainEachOnItsOwn) {
    engine::World world;
    auto& audio = world.system<engine::AudioSystem>();
    audio.addSound("buzz", [] { return *tone(90.0f, 0.5f, true); });
    audio.addSound("hum", [] { return *tone(150.0f, 0.5f, true); });
    audio.startCapture();
    // Seconds 0-0.5 hum, 0.5-1 nothing, 1-1.5 hum again and buzz, 1.5-2 buzz alone.
    for (int i = 0; i < 120; ++i) {
        if (i < 30 || (i >= 60 && i < 90)) audio.hold("hum", 0.8f);
        if (i >= 60) audio.hold("buzz", 0.6f);
        world.frame(1.0 / 60.0);
        // The levels are read after each frame, so taking up or letting go of a loop has to show
        // in that same frame.
        EXPECT_FLOAT_EQ(audio.heldLevel("hum"), i < 30 || (i >= 60 && i < 90) ? 0.8f : 0.0f) << i;
        EXPECT_FLOAT_EQ(audio.heldLevel("buzz"), i >= 60 ? 0.6f : 0.0f) << i;
    }
    const auto& mix = audio.captured();
    EXPECT_GT(rms(mix, 0.2f, 0.45f), 0.2f);
    EXPECT_LT(rms(mix, 0.7f, 0.95f), 1e-3f);
    EXPECT_GT(rms(mix, 1.2f, 1.45f), 0.2f);
    // Only buzz is held here, so letting hum go must not have silenced it.
    EXPECT_GT(rms(mix, 1.7f, 1.95f), 0.2f);
}

}  // namespace
