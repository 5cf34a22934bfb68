// The frame loop: call-in order, fixed steps under time scales, delayed calls and routines,
// destruction, scene loads and survivors, the two kinds of find.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

using engine::Behaviour;
using engine::Object;
using engine::World;

namespace {

// The trace of the running test, shared by the behaviours and systems below. It is set only
// between SetUp and TearDown, so anything called outside that span, such as while the fixture's
// world is being destroyed, finds null and writes nothing.
std::vector<std::string>* gTrace = nullptr;

/// Writes every call-in it gets to the trace, prefixed with its tag.
class Recorder : public Behaviour {
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
    void awake() override { note("awake"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void onDestroy() override { note("destroy"); }
    void onApplicationPause(bool p) override { note(p ? "pause" : "resume"); }
    void note(const std::string& what) {
        if (gTrace) gTrace->push_back(tag_ + ":" + what);
    }

private:
    std::string tag_;
};

/// Counts fixed steps and update calls.
class StepCounter : public engine::System {
public:
    using engine::System::System;
    void fixedStep(float) override { ++steps; }
    // Writes an untagged mark, so a trace shows where the end of each frame falls among the
    // behaviours' own entries.
    void lateUpdate(float) override {
        if (gTrace) gTrace->push_back("late");
    }
    int steps = 0;
};

// Gives each test its own world and trace. The trace is declared before the world and so outlives
// it.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTrace = &trace;
        world.log().setEchoToStderr(false);
        world.log().setCapture(true);
    }
    void TearDown() override { gTrace = nullptr; }
    // One frame is 1/60 s of real time, shorter than a fixed step of 0.02 s, so at scale 1 some
    // frames run no fixed step.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60.0);
    }
    std::vector<std::string> trace;
    World world;
};

TEST_F(FrameTest, CallInsRunInCreationOrderAndStartBeforeFirstUpdate) {
    Object& a = world.createObject("a");
    a.addComponent<Recorder>("a");
    Object& b = world.createObject("b");
    b.addComponent<Recorder>("b");
    world.system<StepCounter>();
    // No frame has run yet: awake comes from inside addComponent, while start waits for the first
    // frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:awake", "b:awake"}));
    trace.clear();
    frames(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:start", "b:start", "a:update", "b:update", "late",
                                               "a:update", "b:update", "late"}));
}

TEST_F(FrameTest, HiddenObjectsNeitherWakeNorUpdateUntilShown) {
    Object& parent = world.createObject("parent");
    parent.setActive(false);
    Object& child = parent.createChild("child");
    child.addComponent<Recorder>("c");
    frames(2);
    EXPECT_TRUE(trace.empty());
    parent.setActive(true);
    // Showing the parent wakes the child's behaviour at once, without a frame; its start still
    // waits for the next one.
    EXPECT_EQ(trace, (std::vector<std::string>{"c:awake"}));
    frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"c:awake", "c:start", "c:update"}));
}

/// Starts, but has no update of its own.
class StartOnly : public Behaviour {
public:
    explicit StartOnly(std::string tag) : tag_(std::move(tag)) {}
    void start() override {
        if (gTrace) gTrace->push_back(tag_ + ":start");
    }

private:
    std::string tag_;
};

/// Adds a Recorder to a new object in its first update.
class Spawner : public Recorder {
public:
    using Recorder::Recorder;
    // The base update is noted first, so "c:update" stands before "late:awake" in the trace.
    void update() override {
        Recorder::update();
        if (!spawned_) world().createObject("late").addComponent<Recorder>("late");
        spawned_ = true;
    }

private:
    bool spawned_ = false;
};

// In the first frame a is awake but hidden, so it gets no start, and b appears only by its start
// because it records nothing else. The behaviour made during c's update wakes inside that update,
// but its start and first update come a frame later.
TEST_F(FrameTest, StartsAndUpdatesKeepCreationOrderWhateverJoinsOrLeaves) {
    Object& a = world.createObject("a");
    a.addComponent<Recorder>("a");
    a.setActive(false);
    world.createObject("b").addComponent<StartOnly>("b");
    Object& c = world.createObject("c");
    c.addComponent<Spawner>("c");
    Object& d = world.createObject("d");
    d.addComponent<Recorder>("d");
    frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:awake", "c:awake", "d:awake", "b:start", "c:start", "d:start",
                                               "c:update", "late:awake", "d:update"}));
    a.setActive(true);
    trace.clear();
    frames(1);
    // a, shown late, starts in its creation place, and the behaviour c made after all the others.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:start", "late:start", "a:update", "c:update", "d:update",
                                               "late:update"}));
    trace.clear();
    // The destroy is only noted once the next frame begins, ahead of the updates, and c gets no
    // update in that frame.
    c.destroy();
    frames(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"c:destroy", "a:update", "d:update", "late:update", "a:update",
                                               "d:update", "late:update"}));
}

// Makes 600 random edits to a growing tree and compares each object's activeInHierarchy() with an
// answer worked out afresh from its chain of parents.
TEST_F(FrameTest, ShownInHierarchyStaysRightThroughShowsHidesAndMoves) {
    std::vector<Object*> all;
    for (int i = 0; i < 4; ++i) all.push_back(&world.createObject("r" + std::to_string(i)));
    // Owns the trees that never join the world, so they stay alive to the end of the test. The
    // pointers in all own nothing: those objects belong to the world's tree.
    std::vector<std::unique_ptr<Object>> detached;
    // A fixed seed, so that a failure reported at some step comes back at the same step.
    std::mt19937 rng(7);
    auto pick = [&]() -> Object& { return *all[rng() % all.size()]; };
    // The reference answer: an object is shown only if it and every parent above it have their own
    // flag set. One hidden ancestor is enough to hide it.
    auto walked = [](const Object& o) {
        for (const Object* p = &o; p; p = p->parent())
            if (!p->activeSelf()) return false;
        return true;
    };
    for (int step = 0; step < 600; ++step) {
        switch (rng() % 6) {
            case 0: case 1: pick().setActive(rng() % 2 == 0); break;
            case 2: all.push_back(&pick().createChild("c")); break;
            case 3: {
                Object& o = pick();
                // One time in four the object goes to the root. Otherwise the new parent is picked
                // freely and may be the object itself or one below it, so requests that would
                // close a loop are covered too.
                Object* to = rng() % 4 == 0 ? nullptr : &pick();
                o.setParent(to, rng() % 2 == 0);
                break;
            }
            case 4: {  // a hidden detached tree, put under some object or at the root
                auto tree = world.makeDetached("t");
                Object& leaf = tree->createChild("leaf");
                tree->setActive(rng() % 2 == 0);
                leaf.setActive(rng() % 2 == 0);
                // Taken before the move below empties tree. Only ownership moves, so this pointer
                // and the leaf reference stay good.
                Object* top = tree.get();
                if (rng() % 2) pick().appendChild(std::move(tree));
                else world.adopt(std::move(tree));
                all.push_back(top);
                all.push_back(&leaf);
                break;
            }
            default: {
                auto tree = world.makeDetached("d");
                Object& leaf = tree->appendChild(world.makeDetached("dl"));
                tree->setActive(rng() % 2 == 0);
                // Checked here because trees in detached are not in all and the loop after the
                // switch does not reach them. The leaf was appended before its parent was shown or
                // hidden, so the flag has to travel down outside the world as well.
                EXPECT_EQ(leaf.activeInHierarchy(), walked(leaf));
                detached.push_back(std::move(tree));
                break;
            }
        }
        // All objects are checked, not just the edited one, since a single show, hide or move can
        // change everything below it.
        for (const Object* o : all) ASSERT_EQ(o->activeInHierarchy(), walked(*o)) << "step " << step;
    }
}

/// Makes a StepCounter in its first lateUpdate.
class MakesAnother : public engine::System {
public:
    using engine::System::System;
    void lateUpdate(float) override {
        if (gTrace) gTrace->push_back("maker");
        // Runs every frame, but only the first call makes the counter; later calls get the same
        // one back, which is why "late" appears once a frame.
        world().system<StepCounter>();
    }
};

TEST_F(FrameTest, ASystemMadeDuringTheFrameEndJoinsItAtOnce) {
    world.system<MakesAnother>();
    frames(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"maker", "late", "maker", "late"}));
    // The counter came into being after the first frame's fixed steps were over. Two frames are
    // 0.033 s, enough for one step of 0.02 s.
    EXPECT_EQ(world.system<StepCounter>().steps, 1);  // the second frame's fixed step
}

struct StepCase {
    float timeScale;
    int frames;
    int expectedSteps;
};

class FixedStepTest : public FrameTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedStepTest, FixedStepsFollowScaledTime) {
    const StepCase c = GetParam();
    auto& counter = world.system<StepCounter>();
    world.time().timeScale = c.timeScale;
    frames(c.frames);
    EXPECT_EQ(counter.steps, c.expectedSteps);
}

// At 1/60 s a frame, 60 frames are 1 s of real time: 50 steps at scale 1, 62 at 1.25 (1.25 s).
INSTANTIATE_TEST_SUITE_P(Scales, FixedStepTest,
                         ::testing::Values(StepCase{1.0f, 60, 50}, StepCase{1.25f, 60, 62},
                                           StepCase{1.0f, 1, 0}, StepCase{1.25f, 1, 1},
                                           StepCase{0.0f, 60, 0}));

TEST_F(FrameTest, ALongFrameIsCappedAtAThirdOfASecond) {
    auto& counter = world.system<StepCounter>();
    // Without the cap, 5 s would mean 250 fixed steps in one frame.
    world.frame(5.0);
    EXPECT_FLOAT_EQ(world.time().deltaTime, 1.0f / 3.0f);
    EXPECT_EQ(counter.steps, 16);  // 0.333 s / 0.02 s
}

TEST_F(FrameTest, DelayedCallsWaitScaledTimeAndRunAfterUpdates) {
    Object& a = world.createObject("a");
    auto& r = a.addComponent<Recorder>("a");
    world.time().timeScale = 1.25f;
    r.invoke("ping", 0.5f, [&] { trace.push_back("ping"); });
    // Drops the awake entry, so that the last comparison sees frame entries only.
    trace.clear();
    // 0.5 scaled seconds at 1.25 x 1/60 s per frame = 24 frames.
    frames(23);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "ping"), 0);
    trace.clear();
    frames(1);
    // The call lands in the 24th frame itself, behind that frame's update.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:update", "ping"}));
}

/// Schedules from its update, as game code does, and notes the frame a call runs in.
class Scheduling : public Behaviour {
public:
    void update() override {
        // Schedules once only; a second round would overwrite the times being measured.
        if (done) return;
        done = true;
        startedAt = world().time().time;
        invoke("later", 0.5f, [this] { ranAt = world().time().time; });
        invoke("soon", 0.0f, [this] { soonFrame = world().time().frameCount; });
        scheduledFrame = world().time().frameCount;
    }
    bool done = false;
    // A negative ranAt means the call has not run, which the test asserts against before using it.
    double startedAt = 0, ranAt = -1;
    long scheduledFrame = -1, soonFrame = -1;
};

TEST_F(FrameTest, AWaitBegunDuringAFrameLastsItsWholeLength) {
    world.time().timeScale = 1.25f;
    auto& s = world.createObject("s").addComponent<Scheduling>();
    frames(40);
    ASSERT_GE(s.ranAt, 0.0);
    EXPECT_GE(s.ranAt - s.startedAt, 0.5 - 1e-6);
    // A call can only run on a frame, so it may come late by up to one frame: 1.25/60 = 0.0208 s,
    // just under the 0.021 allowed.
    EXPECT_LT(s.ranAt - s.startedAt, 0.5 + 0.021);
    EXPECT_EQ(s.soonFrame, s.scheduledFrame + 1);  // a wait of 0 is the next frame
}

TEST_F(FrameTest, CancelledAndOrphanedCallsNeverRun) {
    Object& a = world.createObject("a");
    auto& r = a.addComponent<Recorder>("a");
    Object& b = world.createObject("b");
    auto& rb = b.addComponent<Recorder>("b");
    int runs = 0;
    r.invoke("x", 0.1f, [&] { ++runs; });
    r.cancelInvoke("x");
    rb.invoke("y", 0.1f, [&] { ++runs; });
    b.destroy();
    // 0.5 s, well past the 0.1 s both calls were set for.
    frames(30);
    EXPECT_EQ(runs, 0);
}

// Stamps the time at the start and after each of two waits, so the number of stamps tells how far
// the routine has come. Both parameters are references kept across the waits, so the caller's
// objects must outlive the routine.
engine::Routine countdown(std::vector<double>& stamps, World& w) {
    stamps.push_back(w.time().time);
    co_await engine::waitSeconds(1.1f);
    stamps.push_back(w.time().time);
    co_await engine::waitSeconds(0.0f);
    stamps.push_back(w.time().time);
}

TEST_F(FrameTest, RoutinesResumeAfterTheirScaledWait) {
    Object& a = world.createObject("a");
    auto& r = a.addComponent<Recorder>("a");
    std::vector<double> stamps;
    r.startRoutine(countdown(stamps, world));
    ASSERT_EQ(stamps.size(), 1u);  // ran up to its first wait at once
    frames(65);
    // 65 frames are 1.083 s, just short of the wait.
    EXPECT_EQ(stamps.size(), 1u);
    frames(1);  // 66 frames = 1.1 s
    ASSERT_EQ(stamps.size(), 2u);
    // The wait of 0 still costs a frame: the third stamp comes in the frame after the second.
    frames(1);
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_NEAR(stamps[1] - stamps[0], 1.1, 1e-4);
}

// Stands for a result that arrives from outside: the test sets it by hand, and asked counts how
// often it was looked at.
struct Flag : engine::Awaited {
    bool set = false;
    int asked = 0;
    bool ready() override {
        ++asked;
        return set;
    }
};

engine::Routine waitForFlag(Flag& flag, std::vector<long>& resumedAt, World& w) {
    co_await engine::waitFor(flag);
    resumedAt.push_back(w.time().frameCount);
    co_await engine::waitFor(flag);  // already set: goes straight on
    resumedAt.push_back(w.time().frameCount);
    co_await engine::waitSeconds(0.5f);
    resumedAt.push_back(w.time().frameCount);
}

TEST_F(FrameTest, RoutineWaitingForAnOutsideResultResumesInTheFrameItIsSeen) {
    Object& a = world.createObject("a");
    auto& r = a.addComponent<Recorder>("a");
    Flag flag;
    std::vector<long> resumedAt;
    r.startRoutine(waitForFlag(flag, resumedAt, world));
    frames(20);
    EXPECT_TRUE(resumedAt.empty());
    EXPECT_GE(flag.asked, 20);  // looked at once a frame
    flag.set = true;
    // Read between frames, this is already the number the coming frame will show to the routine.
    const long setAt = world.time().frameCount;
    frames(1);
    ASSERT_EQ(resumedAt.size(), 2u);
    EXPECT_EQ(resumedAt[0], setAt);
    EXPECT_EQ(resumedAt[1], setAt);
    // The timed wait began in the frame that saw the flag. 0.5 s is 30 frames, so 29 are too few
    // and the next one ends it.
    frames(29);
    EXPECT_EQ(resumedAt.size(), 2u);  // the later timed wait still counts its own time
    frames(1);
    EXPECT_EQ(resumedAt.size(), 3u);
}

TEST_F(FrameTest, RoutineOfADestroyedObjectNeverResumes) {
    Object& a = world.createObject("a");
    auto& r = a.addComponent<Recorder>("a");
    std::vector<double> stamps;
    r.startRoutine(countdown(stamps, world));
    a.destroy();
    // 2 s, past the 1.1 s wait, yet only the stamp made inside startRoutine is there.
    frames(120);
    EXPECT_EQ(stamps.size(), 1u);
}

// Destroys the parent but watches the child, to show that descendants go with it. Between
// destroy() and the flush the child can no longer be found by name, while references to it still
// hold.
TEST_F(FrameTest, DestroyHappensAtTheNextFlushWithDescendants) {
    Object& a = world.createObject("a");
    Object& child = a.createChild("child");
    child.addComponent<Recorder>("c");
    engine::Ref<Object> ref(&child);
    frames(1);
    trace.clear();
    a.destroy();
    EXPECT_TRUE(ref);  // still there until the flush
    EXPECT_EQ(world.find("child"), nullptr);
    world.flushDestroyed();
    EXPECT_FALSE(ref);
    EXPECT_EQ(trace, (std::vector<std::string>{"c:destroy"}));
    EXPECT_THROW(ref->name(), engine::MissingReference);
    // Reaching through the dead reference throws as above; guarded catches that and answers false.
    EXPECT_FALSE(engine::guarded([&] { ref->setActive(true); }));
}

TEST_F(FrameTest, FindByNameSkipsHiddenButPathFindsThem) {
    Object& canvas = world.createObject("Canvas");
    Object& view = canvas.createChild("ViewArea");
    Object& settings = view.createChild("Settings");
    settings.setActive(false);
    EXPECT_EQ(world.find("ViewArea"), &view);
    EXPECT_EQ(world.find("Settings"), nullptr);
    EXPECT_EQ(canvas.findChild("ViewArea/Settings"), &settings);
    EXPECT_EQ(canvas.findChild("ViewArea/Nope"), nullptr);
    // ViewArea's own flag is still set; it is hidden only through its parent, and that is enough
    // for the search by name to pass over it.
    canvas.setActive(false);
    EXPECT_EQ(world.find("ViewArea"), nullptr);
    EXPECT_EQ(canvas.findChild("ViewArea"), &view);
}

TEST_F(FrameTest, PauseReachesBehavioursAndResume) {
    Object& a = world.createObject("a");
    a.addComponent<Recorder>("a");
    trace.clear();
    world.setPaused(true);
    // Already paused, so this is no change and brings no second call-in.
    world.setPaused(true);
    world.setPaused(false);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:pause", "a:resume"}));
}

TEST_F(FrameTest, TransformsComposeThroughParents) {
    Object& p = world.createObject("p");
    p.transform().setLocalPosition({1, 2, 0});
    p.transform().setLocalScale(glm::vec3(2.0f));
    Object& c = p.createChild("c");
    c.transform().setLocalPosition({1, 0, 0});
    // The parent's position plus its scale times the child's offset: 1 + 2 * 1 = 3.
    EXPECT_NEAR(c.transform().position().x, 3.0f, 1e-6);
    c.transform().setPosition({0, 0, 0});
    // Setting a world position solves for the local one: (0 - 1) / 2 = -0.5 in x and (0 - 2) / 2 =
    // -1 in y.
    EXPECT_NEAR(c.transform().localPosition().x, -0.5f, 1e-6);
    EXPECT_NEAR(c.transform().localPosition().y, -1.0f, 1e-6);
    // The move keeps the world position; had the local values been kept, x would now be -0.5.
    c.setParent(nullptr);
    EXPECT_NEAR(c.transform().position().x, 0.0f, 1e-6);
}

}  // namespace
