// Stages 1 to 3 played one after the other from their winning tracks through the shipped
// start-up, the screen changing size in the middle of each stage (taller, then a tablet, then
// turned on its side), the mix captured: each stage is won, the view is refitted to every size,
// and the sound is neither silent nor clipped.
//
// The suite plays it headless. With STROKEFALL_PLAYTHROUGH_DIR set to a folder it plays in a
// real window instead (the window itself is resized) and keeps a screenshot around each resize
// and at each verdict, and the whole mix as playthrough.wav.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/audio/wav.h"
#include "engine/core/object.h"
#include "engine/input/pointer_track.h"
#include "engine/input/track_player.h"
#include "engine/platform/sdl2/sdl_backend.h"
#include "engine/render/camera.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "engine/ui/ui_system.h"
#include "game/flow/fix_aspect_for_2d_camera.h"
#include "game/flow/game_code.h"
#include "game/flow/main_code.h"
#include "game/sounds/game_sounds.h"
#include "tests/support/test_world.h"

namespace {

/// When in a stage's track the screen takes a new size.
struct Resize {
    int stage;
    long trackFrame;
    int width, height;
    const char* why;
};

const Resize kResizes[] = {
    {1, 20, 720, 1560, "a taller phone, before the stroke"},
    {2, 40, 1024, 1366, "a tablet, in the middle of the stroke"},
    {3, 90, 1280, 720, "turned on its side, after the release"},
};

/// The orthographic half-height the stage camera takes on a screen of aspect A (the scene's own
/// size is 5), as the camera fitter works it out.
float fittedSize(float a) {
    const float ref = game::FixAspectFor2DCamera::kReferenceAspect;
    return a < ref ? 5.0f * ref / a : 5.0f;
}

/// Feeds each stage's recorded track as its scene comes up. The tracks were recorded on their
/// own screen size: a press is carried to the same world point on the screen as it is now, so a
/// stroke goes on through a resize where it was.
class PlayBackend : public engine::Backend {
public:
    PlayBackend(engine::SdlBackend* window, std::vector<engine::PointerTrack> tracks) : window_(window) {
        for (auto& t : tracks) {
            const std::string scene = "stage" + std::to_string(t.stage);
            players_.emplace_back(std::move(t), [scene](const engine::World& w) { return w.sceneName() == scene; });
        }
    }
    double beginFrame(engine::World& world) override {
        if (window_) window_->beginFrame(world);
        else world.screen() = headlessScreen;
        const engine::Screen now = world.screen();
        current_ = nullptr;
        for (auto& p : players_)
            if (!p.finished() && world.sceneName() == "stage" + std::to_string(p.track().stage)) current_ = &p;
        if (current_) {
            current_->apply(world);  // also sets the track's own screen size: put back the real one
            world.screen() = now;
            world.pointer().position = carry(world, world.pointer().position, current_->track());
        }
        return 1.0 / 60.0;
    }
    void endFrame(engine::World& world) override {
        if (window_) window_->endFrame(world);
    }
    bool headless() const override { return !window_; }

    /// The track being played now and its frame, or null.
    const engine::TrackPlayer* current() const { return current_; }

    engine::Screen headlessScreen{720, 1280};

private:
    static glm::vec2 carry(engine::World& world, glm::vec2 p, const engine::PointerTrack& t) {
        engine::Object* camObject = world.find("Main Camera");
        auto* fit = camObject ? camObject->getComponent<game::FixAspectFor2DCamera>() : nullptr;
        return fit ? fit->carryPoint(p, t.screenWidth, t.screenHeight) : p;
    }

    engine::SdlBackend* window_;
    std::deque<engine::TrackPlayer> players_;
    engine::TrackPlayer* current_ = nullptr;
};

TEST(Playthrough, StagesOneToThreeAreWonThroughThreeResizesAndSoundRight) {
    const char* keep = std::getenv("STROKEFALL_PLAYTHROUGH_DIR");
    const bool inWindow = keep && *keep;
    std::unique_ptr<engine::SdlBackend> window;
    if (inWindow) {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display for the window";
        window = std::make_unique<engine::SdlBackend>();
        engine::SdlWindowOptions wo;
        wo.width = 720;
        wo.height = 1280;
        std::string error;
        ASSERT_TRUE(window->open(wo, error)) << error;
        std::filesystem::create_directories(keep);
    }

    std::vector<engine::PointerTrack> tracks;
    for (int stage = 1; stage <= 3; ++stage) {
        std::string text, error;
        ASSERT_TRUE(engine::ContentLibrary::readFile(
            STROKEFALL_TEST_DIR "/stages/stage" + std::to_string(stage) + "-win.json", text));
        tracks.emplace_back();
        ASSERT_TRUE(engine::PointerTrack::parse(text, tracks.back(), error)) << error;
    }

    testing_support::TestWorld tw;
    engine::World& world = tw.world;
    engine::MemoryStore store;
    store.setInt("check", 1);
    store.setString("data_dl_version", STROKEFALL_VERSION);
    store.setInt("data_current_stage", 1);
    world.setStore(&store);
    world.application().version = STROKEFALL_VERSION;
    std::string error;
    ASSERT_TRUE(engine::readSettingsFile(STROKEFALL_SOURCE_DIR "/content/settings.json", world.application().settings,
                                         error));
    PlayBackend backend(window.get(), tracks);
    world.setBackend(&backend);
    ASSERT_TRUE(world.loadSceneNow("intro"));
    auto& audio = world.system<engine::AudioSystem>();
    audio.startCapture();

    int shots = 0;
    auto shoot = [&](const std::string& name) {
        if (!window) return;
        window->setCaptureFrames(true);
        world.runFrame();
        window->setCaptureFrames(false);
        EXPECT_TRUE(window->saveScreenshot(std::string(keep) + "/" + std::to_string(++shots) + "-" + name + ".png"));
    };
    auto setSize = [&](int w, int h) {
        if (window) window->resize(w, h);
        else backend.headlessScreen = {w, h};
    };

    std::vector<std::string> won;
    int resized = 0;
    for (long frame = 0; frame < 6000 && won.size() < 3; ++frame) {
        world.runFrame();
        const engine::TrackPlayer* p = backend.current();
        for (const Resize& r : kResizes) {
            if (!p || p->track().stage != r.stage || p->frame() != r.trackFrame) continue;
            const std::string tag = "stage" + std::to_string(r.stage) + "-" + std::to_string(r.width) + "x" +
                                    std::to_string(r.height);
            shoot(tag + "-before");
            setSize(r.width, r.height);
            world.runFrame();
            world.runFrame();
            ++resized;
            // The view is fitted to the new size and the stage label placed for it.
            ASSERT_EQ(world.screen().width, r.width) << r.why;
            ASSERT_EQ(world.screen().height, r.height) << r.why;
            auto* cam = world.find("Main Camera")->getComponent<engine::Camera>();
            const float a = float(r.width) / float(r.height);
            EXPECT_NEAR(cam->orthographicSize, fittedSize(a), 1e-4f) << r.why;
            EXPECT_GE(cam->orthographicHalfWidth(), 2.8169f - 1e-3f) << r.why << ": the stage's width stays in view";
            engine::Object* label = world.find("Stage");
            ASSERT_NE(label, nullptr);
            EXPECT_NEAR(label->transform().position().y, cam->orthographicSize * 0.85f, 1e-4f) << r.why;
            // Every round button lies wholly on the screen.
            for (const char* b : {"ButtonSettings", "ButtonRetry", "ButtonNext", "ButtonFinger", "ButtonHide"}) {
                engine::Rect rect;
                ASSERT_TRUE(world.system<engine::UiSystem>().rectOf(*world.find("Canvas")->findChild(std::string("ViewArea/") + b), rect));
                EXPECT_GE(rect.min.x, 0.0f) << b << " " << r.why;
                EXPECT_GE(rect.min.y, 0.0f) << b << " " << r.why;
                EXPECT_LE(rect.max.x, float(r.width)) << b << " " << r.why;
                EXPECT_LE(rect.max.y, float(r.height)) << b << " " << r.why;
            }
            shoot(tag + "-after");
        }
        // A verdict card up: note it once per stage.
        if (engine::Object* g = world.find("GameCode")) {
            auto* gc = g->getComponent<game::GameCode>();
            const std::string scene = world.sceneName();
            if (gc && gc->finish && gc->finish_timer < 0.0f && !gc->dead &&
                (won.empty() || won.back() != scene)) {
                won.push_back(scene);
                if (window) {
                    world.runFrames(40);  // the card has popped in
                    shoot(scene + "-won");
                }
            }
            EXPECT_FALSE(gc && gc->dead) << scene << " was lost";
        }
    }
    EXPECT_EQ(won, (std::vector<std::string>{"stage1", "stage2", "stage3"}));
    EXPECT_EQ(resized, 3);

    // What was heard: pieces breaking and the win jingle each stage, the pen scratching, and the
    // music under it all, at a level that neither fades out nor clips.
    EXPECT_GE(audio.playCount(game::sound::kBreak), 3);
    EXPECT_EQ(audio.playCount(game::sound::kWin), 3);
    EXPECT_EQ(audio.playCount(game::sound::kLose), 0);
    const std::vector<float>& mix = audio.captured();
    const engine::MixStats st = engine::mixStats(mix);
    EXPECT_GT(st.rms, 0.02f);
    EXPECT_LT(st.peak, 1.0f);
    EXPECT_EQ(st.clipped, 0u);
    if (inWindow) {
        EXPECT_TRUE(engine::writeWav(std::string(keep) + "/playthrough.wav", mix, engine::kAudioRate, error)) << error;
        std::printf("mix: %.1f s, peak %.3f, rms %.3f, %zu clipped\n", double(mix.size()) / 2.0 / engine::kAudioRate,
                    double(st.peak), double(st.rms), st.clipped);
    }
}

}  // namespace
