// A recorded track replayed in a window of another shape than the one it was recorded on (a
// 720 x 1280 track in a 720 x 1560 window): the whole window is the stage's screen, fitted to it,
// and the stroke still presses the same places, so the stage is won as it is headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/object.h"
#include "engine/input/pointer_track.h"
#include "engine/platform/sdl2/sdl_backend.h"
#include "engine/render/camera.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "game/flow/fix_aspect_for_2d_camera.h"
#include "game/flow/game_code.h"
#include "tests/support/test_world.h"
#include "tools/track_run.h"

namespace {

TEST(WindowReplay, ATrackPlaysInAWindowOfAnotherShapeOverTheWholeWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under xvfb-run -a)";
    std::string text, error;
    ASSERT_TRUE(engine::ContentLibrary::readFile(STROKEFALL_TEST_DIR "/stages/stage1-win.json", text));
    engine::PointerTrack track;
    ASSERT_TRUE(engine::PointerTrack::parse(text, track, error)) << error;
    ASSERT_EQ(track.screenWidth, 720);
    ASSERT_EQ(track.screenHeight, 1280);

    engine::SdlBackend window;
    engine::SdlWindowOptions wo;
    wo.width = 720;
    wo.height = 1560;
    wo.hidden = true;
    ASSERT_TRUE(window.open(wo, error)) << error;
    testing_support::TestWorld tw;
    engine::MemoryStore store;
    tw.world.setStore(&store);
    ASSERT_TRUE(engine::readSettingsFile(STROKEFALL_SOURCE_DIR "/content/settings.json",
                                         tw.world.application().settings, error))
        << error;

    int framesOffWindow = 0;
    float fitted = 0.0f;
    const tools::TrackOutcome out = tools::playTrack(tw.world, store, track, &window, [&](engine::World& w, long) {
        w.time().targetFrameRate = 0;  // as fast as it draws: the frames' time is fixed anyway
        if (w.screen().width != 720 || w.screen().height != 1560) ++framesOffWindow;
        if (engine::Object* cam = w.find("Main Camera")) fitted = cam->getComponent<engine::Camera>()->orthographicSize;
        engine::Object* g = w.find("GameCode");
        return !(g && g->getComponent<game::GameCode>()->finish);
    });
    EXPECT_EQ(out.verdict, tools::Verdict::Won);
    EXPECT_EQ(framesOffWindow, 0) << "every frame is laid out and drawn for the whole window";
    EXPECT_NEAR(fitted, game::FixAspectFor2DCamera::fittedSize(720.0f / 1560.0f, 5.0f), 1e-4f);
}

}  // namespace
