// The hint as a player sees it, in a real window at phone sizes: after three losses the bulb
// shows at the bottom among the round buttons, a click on it restarts the stage, and the ghost's
// ribbon and finger are drawn along the hint stroke while it plays.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/platform/sdl2/sdl_backend.h"
#include "engine/render/camera.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "engine/ui/ui_system.h"
#include "game/drawing/handle_ray_code.h"
#include "game/flow/game_code.h"
#include "game/flow/main_code.h"
#include "game/hints/hint_code.h"
#include "game/hints/hint_ghost_code.h"
#include "tests/support/test_world.h"

namespace {

const std::string kContent = STROKEFALL_SOURCE_DIR "/content";
constexpr int kStage = 12;

/// The window's input and drawing, with frames of a fixed 1/60 s and no pacing, so the game's
/// timers run as they do headless however fast the frames are drawn.
class FixedFrames : public engine::Backend {
public:
    explicit FixedFrames(engine::SdlBackend& w) : window_(w) {}
    double beginFrame(engine::World& world) override {
        window_.beginFrame(world);
        return 1.0 / 60.0;
    }
    void endFrame(engine::World& world) override {
        world.time().targetFrameRate = -1;
        world.time().vSyncCount = 0;
        window_.endFrame(world);
    }
    bool headless() const override { return false; }

private:
    engine::SdlBackend& window_;
};

struct Frame {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    // Pixel at X from the left, Y from the bottom (as the overlay and the track count).
    const std::uint8_t* at(int x, int y) const { return &rgba[(std::size_t(h - 1 - y) * w + x) * 4]; }
};

void click(int x, int yFromTop, Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = yFromTop;
    SDL_PushEvent(&e);
}

class ScreenshotHint : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ScreenshotHint, BulbAndGhostStrokeShowAtPhoneSize) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
    const auto [width, height] = GetParam();
    engine::SdlBackend window;
    engine::SdlWindowOptions wo;
    wo.width = width;
    wo.height = height;
    std::string error;
    ASSERT_TRUE(window.open(wo, error)) << error;
    window.setCaptureFrames(true);
    FixedFrames backend(window);

    testing_support::TestWorld tw(kContent);
    ASSERT_TRUE(engine::readSettingsFile(kContent + "/settings.json", tw.world.application().settings, error)) << error;
    engine::MemoryStore store;
    store.setInt("check", 1);
    store.setString("data_dl_version", "1.0.0");
    store.setInt("data_current_stage", kStage);
    tw.world.setStore(&store);
    tw.world.setBackend(&backend);
    ASSERT_TRUE(tw.world.loadSceneNow("intro"));

    const std::string scene = "stage" + std::to_string(kStage);
    engine::Ref<engine::Object> run;
    // Runs frames until a new run of the stage has had its first frame.
    auto nextRun = [&] {
        for (int i = 0; i < 1200; ++i) {
            tw.world.runFrame();
            engine::Object* gc = tw.world.find("GameCode");
            if (tw.world.sceneName() == scene && gc && gc != run.get()) {
                run = gc;
                tw.world.runFrame();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(nextRun());
    auto& mainCode = *tw.world.find("MainCode")->getComponent<game::MainCode>();
    for (int loss = 0; loss < 3; ++loss) {
        run->getComponent<game::GameCode>()->setDead(true);
        tw.world.runFrame();
        mainCode.full = true;  // a tap on the failure card: the same stage again
        ASSERT_TRUE(nextRun());
    }
    tw.world.runFrames(20);
    engine::Object* bulb = tw.world.find("Canvas")->findChild("ViewArea/ButtonHint");
    ASSERT_TRUE(bulb->activeSelf());
    engine::Rect r;
    ASSERT_TRUE(tw.world.system<engine::UiSystem>().rectOf(*bulb, r));
    Frame shot;
    ASSERT_TRUE(window.lastFrame(shot.rgba, shot.w, shot.h));
    const std::string keep = std::getenv("STROKEFALL_KEEP_SCREENSHOT") ? std::getenv("STROKEFALL_KEEP_SCREENSHOT") : "";
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (!keep.empty()) window.saveScreenshot(keep + "-bulb-" + size + ".png");
    // The bulb's warm glass in the middle of its button, on the dark round backdrop.
    int warm = 0;
    for (int y = int(r.min.y); y < int(r.max.y); ++y)
        for (int x = int(r.min.x); x < int(r.max.x); ++x) {
            const std::uint8_t* p = shot.at(x, y);
            warm += p[0] > 200 && p[1] > 160 && p[2] < 140;
        }
    EXPECT_GT(warm, int(r.size().x * r.size().y) / 20) << "the bulb is drawn in its place";
    EXPECT_LT(r.max.y, height * 0.15f) << "at the bottom, under the play area";
    EXPECT_NEAR(r.center().x, width * 0.5f, 2.0f);

    // A click on the bulb: the stage restarts and the ghost plays.
    const int cx = int(r.center().x), cyTop = height - int(r.center().y);
    click(cx, cyTop, SDL_MOUSEBUTTONDOWN);
    tw.world.runFrame();
    click(cx, cyTop, SDL_MOUSEBUTTONUP);
    ASSERT_TRUE(nextRun());
    engine::Object* ghostObject = tw.world.find("hint_ghost");
    ASSERT_NE(ghostObject, nullptr);
    auto* ghost = ghostObject->getComponent<game::HintGhostCode>();

    engine::PointerTrack track;
    std::string text;
    ASSERT_TRUE(engine::ContentLibrary::readFile(game::HintCode::hintPath(kContent, kStage), text));
    ASSERT_TRUE(engine::PointerTrack::parse(text, track, error)) << error;
    // The first stroke of the hint: its lift.
    int up = 0;
    for (const auto& e : track.events)
        if (e.phase == engine::PointerTrack::Phase::Up) {
            up = e.frame;
            break;
        }
    ASSERT_GT(up, track.events.front().frame + 3);
    // The run's first frame and one more have run: frame 1 of the track. Stop just before the
    // lift, with the ribbon drawn almost whole.
    tw.world.runFrames(up - 2);
    ASSERT_GE(ghost->points().size(), 3u);
    ASSERT_TRUE(window.lastFrame(shot.rgba, shot.w, shot.h));
    if (!keep.empty()) window.saveScreenshot(keep + "-ghost-" + size + ".png");
    // Along the part drawn so far the ribbon's pale yellow shows over the scene. The track was
    // recorded on a 720 x 1280 screen: its points are placed by the world, so look where the
    // ghost put them.
    const engine::Camera* cam = tw.world.find("HandleRayCode")->getComponent<game::HandleRayCode>()->handleCamera.get();
    ASSERT_NE(cam, nullptr);
    int yellow = 0, probes = 0;
    const glm::vec3 finger = ghostObject->findChild("finger")->transform().position();
    for (std::size_t i = 1; i + 1 < ghost->points().size(); ++i) {
        // The finger marker covers the ribbon's end.
        if (glm::distance(glm::vec2(ghost->points()[i]), glm::vec2(finger)) < 0.5f) continue;
        const glm::vec3 s = cam->worldToScreenPoint(ghost->points()[i]);
        ++probes;
        const std::uint8_t* p = shot.at(int(s.x), int(s.y));
        yellow += p[0] > 190 && p[1] > 130 && p[2] < 140 && p[0] > p[2] + 60;  // warm yellow over sky or wood
    }
    EXPECT_GE(probes, 3);
    EXPECT_GE(yellow * 3, probes * 2) << "the ghost ribbon is drawn along the stroke (" << yellow << " of " << probes << ")";
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ScreenshotHint,
                         ::testing::Values(std::make_pair(360, 640), std::make_pair(360, 780)),
                         [](const auto& p) { return std::to_string(p.param.first) + "x" + std::to_string(p.param.second); });

}  // namespace
