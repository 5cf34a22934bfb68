// The shipped overlay over a real stage while a verdict card is up: the round buttons still do
// what they show (the full-screen "Tap to continue" button lies under them), and a tap anywhere
// else, the card included, continues.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/scene/content_library.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/flow/fix_aspect_for_2d_camera.h"
#include "game/flow/game_code.h"
#include "game/flow/main_code.h"
#include "tests/support/test_world.h"

namespace {

/// The application scene's controller, overlay and stage label as shipped, without the start-up
/// route that would lead on to other scenes by itself.
std::string shippedOverlay() {
    std::string text;
    EXPECT_TRUE(engine::ContentLibrary::readFile(STROKEFALL_SOURCE_DIR "/content/scenes/intro.json", text));
    nlohmann::json scene = nlohmann::json::parse(text);
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& o : scene["objects"])
        if (o["name"] == "MainCode" || o["name"] == "Canvas" || o["name"] == "Stage" || o["name"] == "Start" ||
            o["name"] == "Services")
            kept.push_back(o);
    scene["objects"] = kept;
    return scene.dump();
}

enum class Verdict { Won, Lost };

struct VerdictOverlay {
    VerdictOverlay(Verdict verdict, int width, int height) {
        game::FixAspectFor2DCamera::camera_orthographic_size = 5.0f;
        game::FixAspectFor2DCamera::camera_orthographic_size_width = 2.8f;
        tw.world.setStore(&store);
        tw.world.screen().width = width;
        tw.world.screen().height = height;
        tw.load(shippedOverlay());
        tw.frames(1);
        EXPECT_TRUE(tw.world.loadSceneNow("stage1"));
        tw.frames(2);
        main = tw.find("MainCode")->getComponent<game::MainCode>();
        game = tw.find("GameCode")->getComponent<game::GameCode>();
        if (verdict == Verdict::Won) {
            game->setFinish(true);
            tw.frames(60);  // the card comes one second after the win
        } else {
            game->setDead(true);
            tw.frames(2);
        }
        EXPECT_TRUE(overlay("ViewArea/ButtonFull").activeSelf());
    }
    engine::Object& overlay(const std::string& path) { return *tw.find("Canvas")->findChild(path); }
    glm::vec2 centreOf(const std::string& path) {
        engine::Rect r;
        EXPECT_TRUE(tw.world.system<engine::UiSystem>().rectOf(overlay(path), r)) << path;
        return r.center();
    }
    /// Presses and lifts the pointer at AT, one frame each, as a finger would.
    void tap(glm::vec2 at) {
        engine::Pointer& p = tw.world.pointer();
        p = engine::Pointer{true, true, false, at};
        tw.frames(1);
        p = engine::Pointer{false, false, true, at};
        tw.frames(1);
        p = engine::Pointer{false, false, false, at};
    }

    engine::MemoryStore store;
    testing_support::TestWorld tw;
    game::MainCode* main = nullptr;
    game::GameCode* game = nullptr;
};

TEST(OverlayVerdictButtons, RoundButtonsAnswerWhileACardIsUpAndEverywhereElseContinues) {
    struct Target {
        const char* what;
        const char* path;  // a button's centre, "card" for the verdict card's, or null for FRACTION
        glm::vec2 fraction;
        // What the tap must have done, read right after the frame of the lift (before the
        // stage controller consumes the flags on its next frame).
        bool game::MainCode::*flag;
    } targets[] = {
        {"settings", "ViewArea/ButtonSettings", {}, &game::MainCode::setting},
        {"retry", "ViewArea/ButtonRetry", {}, &game::MainCode::retry},
        {"skip", "ViewArea/ButtonNext", {}, &game::MainCode::next},
        {"finger", "ViewArea/ButtonFinger", {}, &game::MainCode::finger},
        {"clean screen", "ViewArea/ButtonHide", {}, &game::MainCode::hide},
        {"the card", "card", {}, &game::MainCode::full},
        {"an empty spot", nullptr, {0.3f, 0.3f}, &game::MainCode::full},
    };
    for (Verdict verdict : {Verdict::Won, Verdict::Lost})
        for (glm::ivec2 screen : {glm::ivec2(720, 1280), glm::ivec2(720, 1560), glm::ivec2(1280, 720)})
            for (const Target& t : targets) {
                const std::string where = std::string(t.what) + (verdict == Verdict::Won ? " after a win" : " after a loss") +
                                          " on " + std::to_string(screen.x) + "x" + std::to_string(screen.y);
                VerdictOverlay o(verdict, screen.x, screen.y);
                const std::string card = verdict == Verdict::Won ? "ViewArea/Logo/anim_goodjob" : "ViewArea/Logo/anim_failed";
                const glm::vec2 at = !t.path                        ? t.fraction * glm::vec2(screen)
                                     : std::string(t.path) == "card" ? o.centreOf(card)
                                                                     : o.centreOf(t.path);
                o.tap(at);
                EXPECT_TRUE(o.main->*t.flag) << where;
                if (t.flag != &game::MainCode::full) {
                    EXPECT_FALSE(o.main->full) << where;
                }
                // The stage controller then acts on it: a skip or a continue after a win moves on,
                // a retry or a continue after a loss plays the stage again.
                o.tw.frames(2);
                const bool movesOn = t.flag == &game::MainCode::next ||
                                     (t.flag == &game::MainCode::full && verdict == Verdict::Won);
                const bool replays = t.flag == &game::MainCode::retry ||
                                     (t.flag == &game::MainCode::full && verdict == Verdict::Lost);
                EXPECT_EQ(o.tw.world.sceneName(), movesOn ? "stage2" : "stage1") << where;
                if (replays) {
                    EXPECT_FALSE(o.overlay("ViewArea/ButtonFull").activeSelf()) << where;
                }
            }
}

}  // namespace
