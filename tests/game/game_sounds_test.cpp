// The game's sounds: every one is made by the synthesiser within full scale, the actors and the
// stage flow ask for the right one at the right moment, and a whole stage played from its
// recorded track mixes into sound that is neither silent nor clipped.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/audio/wav.h"
#include "engine/input/pointer_track.h"
#include "engine/platform/headless/headless_backend.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "game/actors/bat_code.h"
#include "game/actors/bear_code.h"
#include "game/sounds/game_sounds.h"
#include "tests/game/chara_fixture.h"

namespace {

namespace sound = game::sound;
using chara_testing::charaJson;

// The music stands last because it loops and nothing stops it, so any sound tried after it would
// be measured together with it. The actor cases also walk this list to prove silence, so a new
// sound left out of it goes unchecked in both tests.
const char* kAllSounds[] = {sound::kDraw, sound::kBreak, sound::kSplash, sound::kHit,  sound::kBat,  sound::kBear,
                            sound::kExplosion, sound::kWin, sound::kLose, sound::kTap, sound::kMusic};

// Each name gets 150 frames at 1/60 s, which is 2.5 seconds, and only the samples captured since
// its own start are measured.
TEST(GameSounds, EverySoundIsMadeWithinFullScaleAndLoopsOnlyWhereItShould) {
    engine::World world;
    auto& audio = world.system<engine::AudioSystem>();
    game::addGameSounds(audio);
    // Capturing has to begin before the first sound, since every window below is an offset into
    // the captured buffer.
    audio.startCapture();
    // One after the other, each in a window of two and a half seconds; the music comes last.
    for (const char* name : kAllSounds) {
        // A missing name ends the test at once, as an unknown sound would leave a window that says
        // nothing.
        ASSERT_TRUE(audio.hasSound(name)) << name;
        // The names are compared as strings, because comparing two char pointers would compare
        // addresses and not text.
        const bool music = std::string(name) == sound::kMusic, draw = std::string(name) == sound::kDraw;
        const std::size_t from = audio.captured().size();
        // Music is started once on its own channel call and effects are started once with play.
        // The drawing scratch is not started here, as it sounds only while it is held.
        if (music) audio.playMusic(name, 1.0f);
        else if (!draw) audio.play(name);
        for (int i = 0; i < 150; ++i) {
            // The hold is renewed on each frame, as the game does while a finger draws; one call
            // would let the scratch die away before the tail is measured.
            if (draw) audio.hold(name, 1.0f);
            world.frame(1.0 / 60.0);
        }
        const auto& mix = audio.captured();
        const engine::MixStats all = engine::mixStats(mix, from);
        EXPECT_GT(all.rms, 0.01f) << name << " is too quiet";
        EXPECT_LT(all.peak, 0.9f) << name;
        EXPECT_EQ(all.clipped, 0u) << name;
        // Effects are over within the window; the loops still sound at its end.
        const engine::MixStats tail = engine::mixStats(mix, mix.size() - 2 * 4410);
        // The tail is the last 2 * 4410 values, which is a tenth of a second of two interleaved
        // channels at 44100 samples a second.
        if (music || draw) {
            EXPECT_GT(tail.rms, 0.005f) << name << " should go on";
        } else {
            EXPECT_LT(tail.peak, 0.01f) << name << " should be over";
        }
        // Half a second with no hold keeps the end of the scratch out of the next sound's window,
        // where it could hide a sound that is too quiet.
        for (int i = 0; i < 30; ++i) world.frame(1.0 / 60.0);  // the held scratch fades
    }
}

// What the test does to the actors after their first frame. Wait leaves the scene to gravity
// alone.
enum class Act { Wait, SendBatRight, SetBearOnChara };

struct ActorCase {
    const char* what;
    std::string objects;
    Act act;
    float seconds;
    std::map<std::string, int> heard;  // sounds and how often; every other one unheard
};

// The box has no Rigidbody, so it stays where it is put. At (0, 0.6) with a height of 1 it reaches
// from y 0.1 to 1.1, and a character dropped from 2 falls into it.
std::string water(float x, float y) {
    return R"({"name": "water", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(, 0], "components": [{"class": "BoxCollider", "size": [1.2, 1, 1.04]}]})";
}

// Start positions and running times belong together: the bat starts at -1 and has one second to
// reach the character at 1. The counts are exact, so the water cases also demand that no hit is
// heard.
const ActorCase kActorCases[] = {
    {"a bat flies into the character", charaJson("chara", 1.0f) + "," + charaJson("bat", -1.0f, 0.6f, "bat"),
     Act::SendBatRight, 1.0f, {{sound::kBat, 1}, {sound::kHit, 1}}},
    {"a bear charges into the character", charaJson("chara", -1.0f) + "," + charaJson("bear", 1.5f, 0.0f, "bear"),
     Act::SetBearOnChara, 1.5f, {{sound::kBear, 1}, {sound::kHit, 1}}},
    {"a bomb drops on the character",
     charaJson("chara", 0.0f) + R"(, {"template": "bomb", "name": "bomb", "position": [-0.3, 2, 0]})", Act::Wait, 2.0f,
     {{sound::kExplosion, 1}, {sound::kHit, 1}}},
    {"the character drops into the water", charaJson("chara", 0.0f, 2.0f) + "," + water(0.0f, 0.6f), Act::Wait, 1.5f,
     {{sound::kSplash, 1}}},
    {"a bat flies into the water", water(1.5f, 0.0f) + "," + charaJson("bat", -0.5f, 0.3f, "bat"), Act::SendBatRight,
     1.5f, {{sound::kSplash, 1}}},
};

/// Actors on the tiny stage, each asking for its sound at the moment it acts.
class ActorSounds : public chara_testing::StageFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ActorSounds, EachActorSoundsWhenItActs) {
    const ActorCase& c = kActorCases[GetParam()];
    SCOPED_TRACE(c.what);
    load(c.objects);
    // The orders below come after one frame, so nothing the actors set up in that frame can
    // overwrite them.
    frames(1);
    if (c.act == Act::SendBatRight) obj("bat").getComponent<game::BatCode>()->walk = 2;
    // The target is given directly, so the case does not depend on the bear noticing the character
    // by itself.
    if (c.act == Act::SetBearOnChara) obj("bear").getComponent<game::BearCode>()->targetChara = &obj("chara");
    seconds(c.seconds);
    auto& audio = tw.world.system<engine::AudioSystem>();
    for (const char* name : kAllSounds) {
        const auto it = c.heard.find(name);
        // A sound not listed for the case must have been played 0 times, and a listed one must not
        // repeat, so a second hit sound fails too.
        EXPECT_EQ(audio.playCount(name), it == c.heard.end() ? 0 : it->second) << name;
    }
}

// The parameter is an index into the table, so a new row is run without any change here.
INSTANTIATE_TEST_SUITE_P(Actors, ActorSounds, ::testing::Range(0, int(std::size(kActorCases))));

/// A recorded track played in-process through the shipped start-up, with the mix captured.
struct StagePlay {
    // The checks are EXPECT and not ASSERT because GoogleTest's fatal checks return from the
    // function, which a constructor does not allow.
    explicit StagePlay(const std::string& trackFile) {
        std::string text, error;
        EXPECT_TRUE(engine::ContentLibrary::readFile(STROKEFALL_TEST_DIR "/stages/" + trackFile, text));
        EXPECT_TRUE(engine::PointerTrack::parse(text, track, error)) << error;
        EXPECT_TRUE(engine::readSettingsFile(STROKEFALL_SOURCE_DIR "/content/settings.json",
                                             tw.world.application().settings, error));
        // With "check" present the start-up continues from the stored data. Without it the data
        // would be reset and the stage written below would go back to 1.
        store.setInt("check", 1);
        store.setString("data_dl_version", STROKEFALL_VERSION);
        store.setInt("data_current_stage", track.stage);
        tw.world.setStore(&store);
        tw.world.application().version = STROKEFALL_VERSION;
        const std::string stage = "stage" + std::to_string(track.stage);
        // The track waits until the stage's scene is in, so the intro does not use up its frames.
        // The name is captured by value because the backend keeps the function after this
        // constructor has returned.
        backend.setTrack(track, [stage](const engine::World& w) { return w.sceneName() == stage; });
        tw.world.setBackend(&backend);
        EXPECT_TRUE(tw.world.loadSceneNow("intro"));
        audio().startCapture();
        // The limit of 3000 frames ends the loop even when the track never starts; the callers'
        // checks then fail instead of the test hanging.
        for (int i = 0; i < 3000 && !(backend.trackStarted() && backend.trackFrame() >= track.frames - 1); ++i) {
            tw.world.runFrame();
            if (backend.trackStarted() && audio().heldLevel(sound::kDraw) > 0.0f) ++scratchFrames;
        }
    }
    engine::AudioSystem& audio() { return tw.world.system<engine::AudioSystem>(); }

    engine::PointerTrack track;
    // The world is given pointers to the store and the backend. Both are declared before it, so
    // they are destroyed after it.
    engine::MemoryStore store;
    engine::HeadlessBackend backend;
    testing_support::TestWorld tw;
    int scratchFrames = 0;
};

TEST(StageSounds, AWonAndALostStageSoundAsTheyShouldAndTheMixNeitherFadesNorClips) {
    struct Case {
        const char* track;
        std::map<std::string, int> heard;  // at least this often
        std::map<std::string, int> unheard;
    } cases[] = {
        {"stage1-win.json", {{sound::kBreak, 1}, {sound::kWin, 1}}, {{sound::kLose, 0}, {sound::kHit, 0}}},
        {"stage3-lose.json", {{sound::kBreak, 1}, {sound::kLose, 1}}, {{sound::kWin, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        StagePlay play(c.track);
        for (const auto& [name, n] : c.heard) EXPECT_GE(play.audio().playCount(name), n) << name;
        for (const auto& [name, n] : c.unheard) EXPECT_EQ(play.audio().playCount(name), n) << name;
        // The pen scratched while the finger moved.
        EXPECT_GT(play.scratchFrames, 10);
        const auto& mix = play.audio().captured();
        // Five seconds of two channels. A shorter capture stops the case here, since the loop over
        // whole seconds below would pass on an empty mix without checking anything.
        ASSERT_GT(mix.size(), std::size_t(engine::kAudioRate) * 2 * 5);
        const engine::MixStats st = engine::mixStats(mix);
        EXPECT_GT(st.rms, 0.02f);
        EXPECT_LT(st.peak, 1.0f);
        EXPECT_EQ(st.clipped, 0u);
        // Music all along: no second of the play is silent.
        for (std::size_t at = 0; at + 2 * engine::kAudioRate <= mix.size(); at += 2 * engine::kAudioRate)
            EXPECT_GT(engine::mixStats(mix, at, at + 2 * engine::kAudioRate).rms, 0.005f) << "second " << at / 88200;
    }
}

TEST(StageSounds, MutedByThePlayerNothingIsHeard) {
    testing_support::TestWorld tw;
    engine::MemoryStore store;
    // The preference is stored before the intro loads, so the start-up finds it there.
    store.setInt("pref_sound", 0);
    tw.world.setStore(&store);
    ASSERT_TRUE(tw.world.loadSceneNow("intro"));
    auto& audio = tw.world.system<engine::AudioSystem>();
    audio.startCapture();
    for (int i = 0; i < 120; ++i) {
        // The tap comes halfway, which leaves a full second in which it would show in the mix. It
        // is still counted as played, so muting acts on the output and not on the request.
        if (i == 60) audio.play(sound::kTap);
        tw.world.frame(1.0 / 60.0);
    }
    EXPECT_TRUE(audio.muted());
    EXPECT_EQ(audio.playCount(sound::kTap), 1);
    EXPECT_LT(engine::mixStats(audio.captured()).peak, 1e-4f);
}

}  // namespace
