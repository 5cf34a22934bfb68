/*
 * Loads the stroke test scene and plays a finger on it. A world point is turned into screen
 * pixels, written to the world's pointer together with the three button flags, and followed by one
 * frame, so a test can check the result right after the call. A drag is a press and a run of
 * holds; the stroke stays open until the test calls release. The raw pointers refer to components
 * owned by the loaded scene, so they must be fetched again after another load.
 */
#pragma once
// The stroke test stage with a pointer driven frame by frame in world coordinates.
#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/render/mesh_renderer.h"
#include "game/actors/block_code.h"
#include "game/actors/bridge_code.h"
#include "game/drawing/handle_ray_code.h"
#include "game/drawing/mesh_create_code.h"
#include "tests/support/test_world.h"

namespace stroke_testing {

class StrokeStage : public ::testing::Test {
protected:
    void SetUp() override { loadStage(); }

    void loadStage() {
        ASSERT_TRUE(tw.world.loadSceneNow("stroke_test"));
        ray = tw.find("HandleRayCode")->getComponent<game::HandleRayCode>();
        builder = tw.find("MeshCreateCode")->getComponent<game::MeshCreateCode>();
        ASSERT_NE(ray, nullptr);
        ASSERT_NE(builder, nullptr);
        // The first frame has to run before a test reads or drives anything, since the checks on
        // starting values describe the state after it.
        tw.frames(1);
    }

    /// Screen pixels of a world x-y point under the stage camera (at the origin, size 5).
    glm::vec2 px(glm::vec2 w) const {
        const auto& s = tw.world.screen();
        const float halfH = 5.0f, halfW = halfH * float(s.width) / float(s.height);
        // On a 720x1280 screen halfW is 2.8125, so (0.5, 3) becomes pixel (424, 1024). Pixel y
        // grows upward.
        return {(w.x / halfW + 1.0f) * 0.5f * float(s.width), (w.y / halfH + 1.0f) * 0.5f * float(s.height)};
    }
    void pointer(bool down, bool held, bool up, glm::vec2 w) {
        auto& p = tw.world.pointer();
        p.wentDown = down;
        p.held = held;
        p.wentUp = up;
        p.position = px(w);
        tw.frames(1);
    }
    // Down and held are both set, so the hold step also runs in the press frame.
    void press(glm::vec2 w) { pointer(true, true, false, w); }
    void hold(glm::vec2 w) { pointer(false, true, false, w); }
    void release(glm::vec2 w) { pointer(false, false, true, w); }
    void idle(int n = 1) {
        auto& p = tw.world.pointer();
        p.wentDown = p.held = p.wentUp = false;
        tw.frames(n);
    }
    /// Press at FROM, hold along the straight line to TO in steps of STEP world units.
    void drag(glm::vec2 from, glm::vec2 to, float step = 0.04f) {
        press(from);
        const float len = glm::length(to - from);
        // Rounding down makes the steps STEP long or slightly longer, and the last hold lands on
        // TO. A line shorter than STEP gives n = 0, which leaves only the press.
        const int n = static_cast<int>(len / step);
        for (int i = 1; i <= n; ++i) hold(from + (to - from) * (float(i) / float(n)));
    }

    game::BlockCode& block(int i) {
        return *engine::need(tw.find("blocks")->child(static_cast<std::size_t>(i))->getComponent<game::BlockCode>());
    }
    game::BridgeCode& bridge(int i) {
        return *engine::need(tw.find("bridges")->child(static_cast<std::size_t>(i))->getComponent<game::BridgeCode>());
    }
    engine::Object& crate(int i) { return *tw.find("crates")->child(static_cast<std::size_t>(i)); }
    // PATH is searched below the stroke object. Inactive parts are found too, which lets a test
    // switch the surface back on.
    engine::Object& part(const char* path) { return *engine::need(tw.find("stroke")->findChild(path)); }
    glm::vec3 posOf(const char* path) { return part(path).transform().position(); }

    testing_support::TestWorld tw;
    game::HandleRayCode* ray = nullptr;
    game::MeshCreateCode* builder = nullptr;
};

}  // namespace stroke_testing
