// The stroke capture: point spacing and cap, press / hold / release on the test stage, lost
// presses and releases, ignoring, the finger marker and the settings panel.
#include <gtest/gtest.h>

#include <memory>

#include "engine/store/memory_store.h"
#include "game/flow/main_code.h"
#include "tests/game/stroke_fixture.h"

using game::HandleRayCode;
using stroke_testing::StrokeStage;

namespace {

// The test stage leaves the markers here outside a stroke. The checks compare for exact equality,
// so this must match the scene's value to the last digit.
const glm::vec3 kParked(-1000.0f, 0.0f, 0.0f);

// ---- spacing and cap, on a bare capture ----------------------------------------------------

struct SpacingCase {
    const char* what;
    glm::vec3 next;
    bool stored;
};

TEST(StrokePoints, SpacingIsStrictlyMoreThanPointZeroFiveIn3D) {
    // The first point is the origin in every case, so NEXT is also the offset being measured. The
    // z cases would fail if the distance were taken on screen only.
    const SpacingCase cases[] = {
        {"exactly 0.05 in x", {0.05f, 0, 0}, false},
        {"0.06 in x", {0.06f, 0, 0}, true},
        {"exactly 0.05 in z", {0, 0, 0.05f}, false},
        {"0.06 in z only", {0, 0, 0.06f}, true},
        {"0.04 in y", {0, -0.04f, 0}, false},
    };
    for (const auto& c : cases) {
        engine::World world;
        auto& ray = world.createObject("HandleRayCode").addComponent<HandleRayCode>();
        ray.addPoint({0, 0, 0});
        ray.addPoint(c.next);
        // The field point is the index of the last stored point, not a count: -1 when empty, 0
        // after the first point, 1 once the second is accepted.
        EXPECT_EQ(ray.point, c.stored ? 1 : 0) << c.what;
    }
}

TEST(StrokePoints, ComparesWithTheLastStoredPointOnly) {
    engine::World world;
    auto& ray = world.createObject("HandleRayCode").addComponent<HandleRayCode>();
    ray.addPoint({0, 0, 0});
    ray.addPoint({0.04f, 0, 0});  // dropped
    ray.addPoint({0.08f, 0, 0});  // 0.08 from the last stored point
    // Had the dropped point at 0.04 become the reference, 0.08 would be only 0.04 away and point
    // would still be 0. Slow movement therefore adds up until it passes the spacing.
    EXPECT_EQ(ray.point, 1);
    EXPECT_EQ(ray.point_array[1], glm::vec3(0.08f, 0, 0));
}

TEST(StrokePoints, The256thPointIsTheLast) {
    engine::World world;
    auto& ray = world.createObject("HandleRayCode").addComponent<HandleRayCode>();
    // Steps of 0.1 are well over the spacing, so only the cap can turn a point away: calls 0 to
    // 255 fill the array and the last 44 are dropped.
    for (int i = 0; i < 300; ++i) ray.addPoint({0.1f * static_cast<float>(i), 0, 0});
    EXPECT_EQ(ray.point, 255);
    // The last slot still holds the value of call 255, which shows that later points do not
    // overwrite it.
    EXPECT_EQ(ray.point_array[255], glm::vec3(0.1f * 255.0f, 0, 0));
}

// ---- on the test stage -----------------------------------------------------------------------

TEST_F(StrokeStage, FirstFrameValues) {
    EXPECT_FALSE(ray->ignore);
    EXPECT_FALSE(ray->touch);
    EXPECT_EQ(ray->count, 0);
    EXPECT_EQ(ray->status, HandleRayCode::STATUS_NULL);
    EXPECT_EQ(ray->point, -1);
    EXPECT_EQ(ray->distance, 1000.0f);
    ASSERT_TRUE(ray->objectFinger);
    EXPECT_EQ(ray->objectFinger->transform().position(), posOf("Mark"));
    EXPECT_EQ(ray->objectFinger->layer(), engine::kIgnoreRaycastLayer);
}

TEST_F(StrokeStage, PressStoresOnePointAndShowsAnEmptyRibbon) {
    press({0.5f, 3.0f});
    ASSERT_EQ(ray->point, 0);
    const glm::vec3 h = ray->point_array[0];
    EXPECT_NEAR(h.x, 0.5f, 1e-4f);
    EXPECT_NEAR(h.y, 3.0f, 1e-4f);
    EXPECT_NEAR(h.z, 1.0f, 1e-4f);  // the drawing surface's face
    EXPECT_EQ(ray->status, HandleRayCode::STATUS_DOWNING);
    EXPECT_TRUE(ray->touch);
    EXPECT_EQ(posOf("Start"), h);
    // The ray travels toward +z, so one less in z puts the marker in front of the surface: a hit
    // at z 1 gives a marker at z 0.
    EXPECT_EQ(posOf("Mark"), glm::vec3(h.x, h.y, h.z - 1.0f));
    // One point makes no segment, so the press leaves a mesh with no vertices. That differs from
    // the state after a release, where the renderer has no mesh at all.
    const auto& shown = builder->object().getComponent<engine::MeshRenderer>()->mesh();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->positions().empty());
}

TEST_F(StrokeStage, RayMeetsTheFrontOfAPieceBeforeTheSurface) {
    press({-2.0f, 0.2f});
    ASSERT_EQ(ray->point, 0);
    EXPECT_NEAR(ray->point_array[0].z, -0.52f, 1e-4f);  // the solid stands a little proud of the face
}

TEST_F(StrokeStage, HoldAddsSpacedPointsAndRebuildsEveryFrame) {
    press({0, 3});
    hold({0.03f, 3});
    // 0.03 is within the spacing and is dropped, so the next hold is measured from x 0 and passes
    // at 0.1.
    EXPECT_EQ(ray->point, 0);
    hold({0.1f, 3});
    EXPECT_EQ(ray->point, 1);
    // Each segment between two stored points takes 18 vertices, so the total is point * 18.
    // Staying at 18 in the next frame shows that a rebuild starts over instead of appending.
    EXPECT_EQ(builder->vecs_count, 18);
    hold({0.1f, 3});  // no new point, the same ribbon rebuilt
    EXPECT_EQ(ray->point, 1);
    EXPECT_EQ(builder->vecs_count, 18);
    EXPECT_NE(builder->mesh, nullptr);
}

TEST_F(StrokeStage, ReleaseFinishesTheStrokeAndClearsTheRibbon) {
    drag({-1, 3}, {1, 3});
    // The drag moves 0.04 at a time, so every second hold passes the 0.05 spacing. Two units in
    // about 50 holds give about 25 points, comfortably more than 10.
    ASSERT_GT(ray->point, 10);
    release({1, 3});
    EXPECT_EQ(ray->status, HandleRayCode::STATUS_FINISH);
    EXPECT_EQ(ray->point, -1);
    EXPECT_EQ(ray->count, 1);
    EXPECT_EQ(posOf("Mark"), kParked);
    EXPECT_NEAR(posOf("End").x, 1.0f, 1e-4f);
    EXPECT_EQ(builder->object().getComponent<engine::MeshRenderer>()->mesh(), nullptr);
    EXPECT_FALSE(builder->keep);
    // The flag records that a pointer event has arrived, not that the finger is down, so a release
    // leaves it set.
    EXPECT_TRUE(ray->touch);
}

TEST_F(StrokeStage, TapIsAOnePointStrokeThatStillBreaksWhatIsMarked) {
    // Marks the block directly (status 0 to 1), because a tap at y 3 reaches no block. The release
    // then turns 1 into 2 and leaves the blocks at 0 alone, so breaking depends on the mark and
    // not on the ribbon.
    block(1).rayHit();
    press({0, 3});
    release({0, 3});
    EXPECT_EQ(block(0).status, 0);
    EXPECT_EQ(block(1).status, 2);
    EXPECT_EQ(block(2).status, 0);
    EXPECT_EQ(ray->count, 1);
}

TEST_F(StrokeStage, ReleaseWithNothingMarkedChangesNothingButTheCount) {
    for (int i = 0; i < 2; ++i) {
        press({0, 3});
        release({0, 3});
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block(i).status, 0);
    EXPECT_EQ(bridge(0).status, 0);
    EXPECT_EQ(ray->count, 2);
}

TEST_F(StrokeStage, ReleasePassPassesOverChildrenWithoutAPiece) {
    // These references are taken before the groups are reordered. block(i) and bridge(i) look up
    // by child index, and index 0 becomes a rock below.
    game::BlockCode& marked = block(2);
    game::BlockCode& intact = block(0);
    game::BridgeCode& span = bridge(0);
    // A child without a piece heads each group and another ends it, so the pass must go on past it.
    for (const char* name : {"blocks", "bridges"}) {
        engine::Object* group = tw.find(name);
        tw.world.adopt(tw.world.makeDetached("rock"), group);
        // The rock just added is left out. The count is fixed before the loop because detaching a
        // piece changes childCount.
        const std::size_t pieces = group->childCount() - 1;
        for (std::size_t i = 0; i < pieces; ++i) {
            // Child 0 is a different piece each round, since the previous one has gone to the end.
            // With three pieces, A B C rock becomes rock A B C, and the second rock then closes
            // the row.
            engine::Object* piece = group->child(0);
            piece->setParent(nullptr);
            piece->setParent(group);
        }
        ASSERT_EQ(group->child(0)->name(), "rock") << name;
        tw.world.adopt(tw.world.makeDetached("rock"), group);
    }
    marked.rayHit();
    span.rayHit();
    press({0, 3});
    release({0, 3});
    EXPECT_EQ(marked.status, 2);
    EXPECT_EQ(intact.status, 0);
    EXPECT_EQ(span.status, 2);
    EXPECT_EQ(ray->count, 1);
}

TEST_F(StrokeStage, LostPressStartsTheStrokeAtTheFirstHeldFrameThatHits) {
    // Nothing else lies behind (0, 3), so without the surface the ray of the press meets nothing.
    part("Surface").setActive(false);
    press({0, 3});
    EXPECT_TRUE(ray->touch);  // the first event counts even when its ray meets nothing
    EXPECT_EQ(ray->point, -1);
    EXPECT_EQ(ray->status, HandleRayCode::STATUS_NULL);
    EXPECT_EQ(posOf("Start"), kParked);
    part("Surface").setActive(true);
    hold({0.2f, 3});
    EXPECT_EQ(ray->point, 0);
    EXPECT_EQ(ray->status, HandleRayCode::STATUS_NULL);  // no press step ran
    EXPECT_EQ(posOf("Start"), kParked);
}

TEST_F(StrokeStage, LostReleaseContinuesTheSameStrokeAtTheNextPress) {
    drag({-1, 3}, {0, 3});
    const int last = ray->point;
    const glm::vec3 lastPoint = ray->point_array[static_cast<std::size_t>(last)];
    part("Surface").setActive(false);
    // The release ray misses, so the finish step is skipped: the points, the ribbon and the
    // DOWNING status all stay, and the stroke is not counted.
    release({0, 3});
    EXPECT_EQ(ray->status, HandleRayCode::STATUS_DOWNING);
    EXPECT_EQ(ray->point, last);
    EXPECT_EQ(ray->count, 0);
    EXPECT_EQ(builder->vecs_count, last * 18);  // the ribbon stays
    part("Surface").setActive(true);
    idle(3);
    press({1, 2});
    // The press frame runs both the press and the hold step at the same place. The second attempt
    // is at distance 0 and is dropped, so the index rises by one, not two.
    EXPECT_EQ(ray->point, last + 1);
    EXPECT_EQ(ray->point_array[static_cast<std::size_t>(last)], lastPoint);
    EXPECT_NEAR(ray->point_array[static_cast<std::size_t>(last) + 1].y, 2.0f, 1e-4f);
    // The press frame's hold step rebuilt the ribbon with the joining segment.
    EXPECT_EQ(builder->vecs_count, (last + 1) * 18);
    release({1, 2});
    EXPECT_EQ(ray->count, 1);
    EXPECT_EQ(ray->point, -1);
}

TEST_F(StrokeStage, FullStrokeStopsGrowingButTheTipFollowsOn) {
    press({-2.5f, 3});
    // Each hold moves about 0.0603, over the spacing, so hold 255 fills the array. The modulo
    // sends x back to the left after 2.24, and y climbs only to 4.8, which keeps the path inside a
    // view 5 units high from its centre.
    for (int i = 1; i <= 300; ++i) hold({-2.5f + 0.06f * static_cast<float>(i % 80), 3.0f + 0.006f * float(i)});
    EXPECT_EQ(ray->point, 255);
    EXPECT_EQ(builder->tris_max, 255 * 18);
    hold({1.7f, 4.5f});
    EXPECT_EQ(ray->point, 255);
    EXPECT_NEAR(posOf("Mark").x, 1.7f, 1e-4f);
    EXPECT_NEAR(posOf("Mark").y, 4.5f, 1e-4f);
}

TEST_F(StrokeStage, IgnoreDropsTheStrokeWithoutBreaking) {
    drag({-2.8f, 0.2f}, {-1.2f, 0.2f});
    // The stroke must have marked the block first, or the later check that it never breaks would
    // prove nothing.
    ASSERT_EQ(block(0).status, 1);
    const glm::vec3 finger = ray->objectFinger->transform().position();
    ray->setIgnore(true);
    EXPECT_TRUE(ray->ignore);
    EXPECT_EQ(ray->point, -1);
    EXPECT_EQ(posOf("Mark"), kParked);
    EXPECT_EQ(builder->object().getComponent<engine::MeshRenderer>()->mesh(), nullptr);
    hold({-1.0f, 0.2f});
    release({-1.0f, 0.2f});
    // Extra frames give a delayed break time to show up before the block is checked.
    idle(5);
    EXPECT_EQ(block(0).status, 1);  // marked, never broken
    EXPECT_EQ(ray->count, 0);
    EXPECT_EQ(ray->point, -1);
    EXPECT_EQ(ray->objectFinger->transform().position(), finger);
}

TEST_F(StrokeStage, WithoutMainCodeTheFingerMarkerStaysPut) {
    const glm::vec3 start = ray->objectFinger->transform().position();
    drag({-1, 3}, {1, 2});
    release({1, 2});
    EXPECT_EQ(ray->objectFinger->transform().position(), start);
}

// ---- with the application controller ---------------------------------------------------------

class StrokeWithMainCode : public StrokeStage {
protected:
    // Replaces the base SetUp, so it has to call loadStage itself. The controller is loaded first
    // because the stroke capture must hold it once the stage has run its first frame, and
    // DontDestroyCode has to carry it through that scene load, or main would dangle.
    void SetUp() override {
        tw.world.setStore(&store);
        tw.load(R"({"objects": [{"name": "MainCode", "components": [
            {"class": "MainCode"}, {"class": "DontDestroyCode"}]}]})");
        tw.frames(1);
        main = tw.find("MainCode")->getComponent<game::MainCode>();
        ASSERT_NE(main, nullptr);
        loadStage();
        ASSERT_EQ(ray->mainCode.get(), main);
    }
    engine::MemoryStore store;
    game::MainCode* main = nullptr;
};

TEST_F(StrokeWithMainCode, FingerMarkerFollowsTheTipOnlyInFingerMode) {
    main->finger = true;
    press({0.5f, 2});
    EXPECT_EQ(ray->objectFinger->transform().position(), posOf("Mark"));
    // Switching the mode off in mid-stroke parks the marker on the next frame instead of leaving
    // it at the last tip.
    main->finger = false;
    hold({0.7f, 2});
    EXPECT_EQ(ray->objectFinger->transform().position(), kParked);
}

TEST_F(StrokeWithMainCode, SettingsPanelHidesThePointer) {
    main->setting = true;
    press({0, 3});
    hold({0.5f, 3});
    // Unlike a press whose ray misses, a press under the open panel does not even set touch. Once
    // the panel closes, the finger still held starts a stroke without a new press.
    EXPECT_FALSE(ray->touch);
    EXPECT_EQ(ray->point, -1);
    main->setting = false;
    hold({0.7f, 3});
    EXPECT_TRUE(ray->touch);
    EXPECT_EQ(ray->point, 0);
}

}  // namespace
