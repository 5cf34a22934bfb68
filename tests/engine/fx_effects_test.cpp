// Particle bursts and the feedback punch, stepped at the frame's scaled time.
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/fx/feedback_sequence.h"
#include "engine/fx/particle_effect.h"
#include "tests/support/test_world.h"

using engine::FeedbackSequence;
using engine::ParticleEffect;

namespace {

// The effect has no position of its own, so its pieces leave from the block's place at (1, 2, 0).
// The feedback sits on the block itself and swells its scale.
const char* kScene = R"({"objects": [
  {"name": "block", "position": [1, 2, 0], "children": [
    {"name": "effect", "components": [{"class": "ParticleEffect", "count": 12, "speed": 3, "lifetime": 0.5,
                                        "lifetimeVariation": 0.2, "spread": 90, "gravity": 1}]}],
   "components": [{"class": "FeedbackSequence", "punch": 0.3, "duration": 0.25}]}]})";

// Looks the effect up by name without checking the result, so kScene must have been loaded first.
ParticleEffect* effectOf(testing_support::TestWorld& tw) { return tw.find("effect")->getComponent<ParticleEffect>(); }

TEST(FxParticles, BurstLivesItsLifetimeThenEnds) {
    testing_support::TestWorld tw;
    tw.load(kScene);
    ParticleEffect* e = effectOf(tw);
    EXPECT_FALSE(e->isPlaying());
    e->play();
    ASSERT_EQ(e->aliveCount(), 12u);
    // The pieces exist as soon as play() returns, before any frame has moved them.
    for (auto& p : e->pieces()) EXPECT_EQ(p.position, glm::vec3(1, 2, 0));
    tw.frames(12);  // 0.2 s: none has reached its shortest life of 0.4 s
    EXPECT_EQ(e->aliveCount(), 12u);
    tw.frames(19);  // 0.52 s
    EXPECT_FALSE(e->isPlaying());
}

TEST(FxParticles, PiecesFlyOutwardAndFall) {
    testing_support::TestWorld tw;
    tw.load(kScene);
    ParticleEffect* e = effectOf(tw);
    // Longer than the run and set before play(), so no piece ends and the indices still match
    // those in vy0.
    e->lifetime = 5.0f;
    e->play();
    std::vector<float> vy0;
    for (auto& p : e->pieces()) {
        vy0.push_back(p.velocity.y);
        // Within 45 degrees of straight up.
        EXPECT_GE(p.velocity.y, glm::length(p.velocity) * 0.7071f - 1e-4f);
    }
    tw.frames(30);
    // Gravity 1 stands for 9.81 m/s², so half a second takes 4.905 off each upward speed.
    for (std::size_t i = 0; i < e->pieces().size(); ++i)
        EXPECT_NEAR(e->pieces()[i].velocity.y, vy0[i] - 9.81f * 0.5f, 1e-3);
}

TEST(FxParticles, RunsOnScaledTimeAndPausesWhileHidden) {
    testing_support::TestWorld tw;
    tw.load(kScene);
    ParticleEffect* e = effectOf(tw);
    e->play();
    // At scale 0 these 120 frames add no scaled time; at scale 1 they would be 2 s, four times the
    // lifetime.
    tw.world.time().timeScale = 0.0f;
    tw.frames(120);
    EXPECT_EQ(e->aliveCount(), 12u);
    // Time runs again before the block is hidden, so only the hiding can be what holds the pieces
    // now.
    tw.world.time().timeScale = 1.0f;
    tw.find("block")->setActive(false);
    tw.frames(120);
    EXPECT_EQ(e->aliveCount(), 12u);
}

TEST(FxParticles, KeepsPlayingWhenTakenOffAHiddenParent) {
    testing_support::TestWorld tw;
    tw.load(kScene);
    engine::Object* fx = tw.find("effect");
    ParticleEffect* e = fx->getComponent<ParticleEffect>();
    e->play();
    // Moved to the root before the block is hidden, so the hiding does not reach it.
    fx->setParent(nullptr);
    tw.find("block")->setActive(false);
    tw.frames(3);
    ASSERT_TRUE(e->shown());
    EXPECT_NE(e->pieces().front().position, glm::vec3(1, 2, 0));
    tw.frames(60);
    EXPECT_FALSE(e->isPlaying());
}

// Positions are compared exactly, so both worlds must draw the same random numbers in the same
// order. Five frames are 0.083 s, too short for any piece to have ended.
TEST(FxParticles, SameSeedSameBurst) {
    testing_support::TestWorld a, b;
    a.load(kScene);
    b.load(kScene);
    effectOf(a)->play();
    effectOf(b)->play();
    a.frames(5);
    b.frames(5);
    ASSERT_EQ(effectOf(a)->aliveCount(), effectOf(b)->aliveCount());
    for (std::size_t i = 0; i < effectOf(a)->aliveCount(); ++i)
        EXPECT_EQ(effectOf(a)->pieces()[i].position, effectOf(b)->pieces()[i].position);
}

TEST(FxFeedback, PunchSwellsThenReturnsExactlyToRest) {
    testing_support::TestWorld tw;
    int pulses = 0;
    tw.world.application().hapticPulse = [&] { ++pulses; };
    tw.load(kScene);
    engine::Object* block = tw.find("block");
    auto* fb = block->getComponent<FeedbackSequence>();
    fb->play();
    EXPECT_EQ(pulses, 1);
    float peak = 1.0f;
    // 20 frames are 0.333 s, more than the punch's 0.25 s. The scale is sampled once a frame and
    // may miss the very top, hence a range: above 1.15, half the punch, and at most 1 + 0.3.
    for (int i = 0; i < 20; ++i) {
        tw.frames(1);
        peak = std::max(peak, block->transform().localScale().x);
    }
    EXPECT_GT(peak, 1.15f);
    EXPECT_LE(peak, 1.3f + 1e-4f);
    EXPECT_FALSE(fb->isPlaying());
    EXPECT_EQ(block->transform().localScale(), glm::vec3(1.0f));
}

TEST(FxFeedback, ReplayDuringAPunchKeepsTheRestScaleAndNoPlatformIsFine) {
    testing_support::TestWorld tw;  // no haptic pulse on this platform
    tw.load(kScene);
    engine::Object* block = tw.find("block");
    // A different rest value on each axis, so a return to 1 or to a uniform scale would show.
    block->transform().setLocalScale({2, 1, 3});
    auto* fb = block->getComponent<FeedbackSequence>();
    fb->play();
    tw.frames(3);
    // The block is in mid-punch here. Taking its present scale as the one to return to would leave
    // it changed for good.
    fb->play();
    tw.frames(3);
    block->setActive(false);  // finishes even while hidden
    tw.frames(30);
    EXPECT_EQ(block->transform().localScale(), glm::vec3(2, 1, 3));
}

}  // namespace

TEST(FxParticles, ARateThrowsASteadyStreamWhileShownAndFollowsTheEmitter) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [{"name": "fuse", "position": [0, 1, 0], "components": [
      {"class": "ParticleEffect", "count": 0, "rate": 30, "lifetime": 10, "lifetimeVariation": 0}]}]})");
    engine::Object& fuse = *tw.find("fuse");
    ParticleEffect* e = fuse.getComponent<ParticleEffect>();
    tw.frames(60);  // one second
    // 30 pieces a second for one second; with a life of 10 s none has ended yet. No play() is
    // needed for the stream.
    EXPECT_NEAR(static_cast<float>(e->aliveCount()), 30.0f, 1.0f);
    fuse.transform().setPosition(glm::vec3(5, 1, 0));
    tw.frames(6);
    // Six frames throw about three new pieces, and the last in the list is one of them; the margin
    // allows for its flight since.
    EXPECT_NEAR(e->pieces().back().position.x, 5.0f, 0.5f) << "new pieces leave from where it is now";
    const std::size_t before = e->aliveCount();
    fuse.setActive(false);
    tw.frames(60);
    fuse.setActive(true);
    // The hidden second would have been worth 30 pieces, while one frame is worth half a piece, so
    // a debt paid on showing would break the limit.
    tw.frames(1);
    EXPECT_LE(e->aliveCount(), before + 2) << "a hidden emitter neither throws nor owes pieces";
}
