// The ribbon grows by appending while the finger is held: after every held frame of random
// strokes it must be, vertex for vertex, the ribbon a rebuild of the whole stroke gives, both in
// the builder's arrays and in the mesh it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "stroke_fixture.h"

using game::HandleRayCode;
using stroke_testing::StrokeStage;

namespace {

class RibbonAppend : public StrokeStage {
protected:
    void SetUp() override {
        StrokeStage::SetUp();
        // The same scene in a second world: its builder rebuilds each stroke whole.
        ASSERT_TRUE(reference.world.loadSceneNow("stroke_test"));
        reference.frames(1);
        rebuilt = reference.find("MeshCreateCode")->getComponent<game::MeshCreateCode>();
        ASSERT_NE(rebuilt, nullptr);
    }

    void rebuildWhole() {
        rebuilt->reset();
        rebuilt->setVecsCount(ray->point);
        for (int i = 0; i < ray->point; ++i)
            rebuilt->addVecs(i, ray->point_array[static_cast<std::size_t>(i)],
                             ray->point_array[static_cast<std::size_t>(i) + 1]);
        rebuilt->createAndShowMesh();
    }

    /// The shown ribbon against a whole rebuild of the stroke's points, exactly.
    void expectSameAsRebuilt(const char* when) {
        rebuildWhole();
        ASSERT_EQ(builder->vecs_count, rebuilt->vecs_count) << when;
        ASSERT_EQ(builder->tris_max, rebuilt->tris_max) << when;
        ASSERT_EQ(builder->vecs, rebuilt->vecs) << when;
        ASSERT_EQ(builder->tris, rebuilt->tris) << when;
        EXPECT_EQ(builder->keep_vecBL, rebuilt->keep_vecBL) << when;
        EXPECT_EQ(builder->keep_vecBR, rebuilt->keep_vecBR) << when;
        const auto& shown = builder->object().getComponent<engine::MeshRenderer>()->mesh();
        ASSERT_NE(shown, nullptr) << when;
        ASSERT_EQ(shown->positions(), rebuilt->mesh->positions()) << when;
        ASSERT_EQ(shown->indices(), rebuilt->mesh->indices()) << when;
    }

    testing_support::TestWorld reference;
    game::MeshCreateCode* rebuilt = nullptr;
};

TEST_F(RibbonAppend, RandomStrokesMatchAWholeRebuildAfterEveryHeldFrame) {
    std::mt19937 rng(20240615);
    std::uniform_real_distribution<float> turn(-0.9f, 0.9f);
    std::uniform_real_distribution<float> stride(0.0f, 0.16f);  // from standing still to long jumps
    std::uniform_int_distribution<int> length(5, 200);
    bool reachedCap = false;
    for (int stroke = 0; stroke < 6; ++stroke) {
        glm::vec2 at(-2.5f + 5.0f * float(stroke % 3) / 3.0f, 1.0f + float(stroke % 2) * 2.0f);
        float heading = turn(rng) * 3.14159f;
        press(at);
        const int frames = stroke == 2 ? 480 : length(rng);  // stroke 2 runs into the 256-point cap
        for (int f = 0; f < frames; ++f) {
            heading += turn(rng);
            at += stride(rng) * glm::vec2(std::cos(heading), std::sin(heading));
            at = glm::clamp(at, glm::vec2(-2.8f, -4.0f), glm::vec2(2.8f, 4.5f));
            hold(at);
            expectSameAsRebuilt(("stroke " + std::to_string(stroke) + ", frame " + std::to_string(f)).c_str());
            if (HasFatalFailure()) return;
        }
        reachedCap = reachedCap || ray->point == HandleRayCode::kPointCapacity - 1;
        release(at);
        EXPECT_EQ(builder->object().getComponent<engine::MeshRenderer>()->mesh(), nullptr);
    }
    EXPECT_TRUE(reachedCap) << "a stroke should fill the stroke's room";
}

TEST_F(RibbonAppend, AHeldFrameWithoutANewPointLeavesTheMeshAlone) {
    drag({-1, 3}, {0, 3});
    const auto& shown = builder->object().getComponent<engine::MeshRenderer>()->mesh();
    ASSERT_NE(shown, nullptr);
    const std::uint64_t before = shown->revision();
    hold({0, 3});
    EXPECT_EQ(shown->revision(), before);
    hold({0.2f, 3});
    const engine::Mesh::Changes changes = shown->changedSince(before);
    ASSERT_FALSE(changes.whole);
    EXPECT_EQ(changes.firstPosition, shown->positions().size() - 18) << "only the new block";
    EXPECT_EQ(changes.firstIndex, shown->indices().size() - 18);
    expectSameAsRebuilt("after a jump");
}

TEST_F(RibbonAppend, ABuilderChangedBehindTheStrokesBackIsRebuiltWhole) {
    drag({-1, 3}, {0, 3});
    builder->reset();  // someone else cleared it
    hold({0.1f, 3});
    expectSameAsRebuilt("after an outside reset");
}

}  // namespace
