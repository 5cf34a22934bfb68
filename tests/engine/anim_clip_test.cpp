// Clips and the clip player: timing, looping, speed, time scale, events once per pass, poses
// that start from where the object is, and clip files refused for their faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_events.h"
#include "engine/core/behaviour.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/clip_player.h"
#include "tests/support/test_world.h"

using engine::AnimationClip;
using engine::AnimationLibrary;
using engine::ClipPlayer;
using engine::Object;

namespace {

/// Counts the animation events that reach its object.
class EventCounter : public engine::Behaviour, public engine::AnimationEvents {
public:
    std::vector<std::string> calls;
    // Only the two names used by the tests are accepted. Any other returns false, which leaves the
    // event unhandled even though a receiver is present; the test for unhandled events relies on
    // that.
    bool animationEvent(std::string_view name) override {
        if (name != "Ping" && name != "Pong") return false;
        calls.emplace_back(name);
        return true;
    }
    int count(const std::string& n) const {
        int c = 0;
        for (auto& s : calls) c += s == n;
        return c;
    }
};

// "slide": x from 0 to 1 over 0.5 s on the child "piece".
std::string scene(bool loop, const std::string& events = "[]") {
    // The events text is pasted in as raw JSON, so it must be a complete array. The slide makes x
    // twice the clip time, so the tests can read the sampled time from x: 0.25 s shows as 0.5.
    return R"({"objects": [{"name": "root", "children": [{"name": "piece"}],
      "components": [{"class": "ClipPlayer", "clips": [{"name": "slide", "loop": )" +
           std::string(loop ? "true" : "false") +
           R"(, "length": 0.5,
        "curves": [{"path": "piece", "property": "position", "keys": [[0, 0, 0, 0], [0.5, 1, 0, 0]]}],
        "events": )" + events + "}]}]}]}";
}

// Loads a scene made by scene() and adds the counter to the object that holds the ClipPlayer. The
// pointers refer to things owned by the world in tw, and are good for as long as the Fixture
// lives.
struct Fixture {
    testing_support::TestWorld tw;
    Object* root = nullptr;
    Object* piece = nullptr;
    ClipPlayer* player = nullptr;
    EventCounter* counter = nullptr;
    explicit Fixture(const std::string& json) {
        tw.load(json);
        root = tw.find("root");
        piece = root->findChild("piece");
        player = root->getComponent<ClipPlayer>();
        counter = &root->addComponent<EventCounter>();
    }
    float x() const { return piece->transform().localPosition().x; }
};

TEST(AnimClip, NonLoopingClipRunsItsLengthThenStopsAndHoldsItsLastPose) {
    Fixture f(scene(false));
    ASSERT_TRUE(f.player->play("slide"));
    f.tw.frames(15);  // 0.25 s
    EXPECT_NEAR(f.x(), 0.5f, 1e-4f);
    EXPECT_TRUE(f.player->isPlaying("slide"));
    f.tw.frames(15);
    EXPECT_NEAR(f.x(), 1.0f, 1e-4f);
    // 30 frames make exactly the clip's 0.5 s. The frame that reaches the end both writes the last
    // pose and stops the clip.
    EXPECT_FALSE(f.player->isPlaying("slide"));
    f.tw.frames(30);
    EXPECT_NEAR(f.x(), 1.0f, 1e-4f);
    // Played again after its end it starts over.
    f.player->play("slide");
    // 0.1 s from the start gives 0.2. Had play() gone on from the old time, x would have stayed at
    // 1.
    f.tw.frames(6);
    EXPECT_NEAR(f.x(), 0.2f, 1e-4f);
}

TEST(AnimClip, LoopingClipWrapsAndKeepsPlaying) {
    Fixture f(scene(true));
    f.player->play("slide");
    f.tw.frames(45);  // 0.75 s: a quarter second into the second pass
    EXPECT_NEAR(f.x(), 0.5f, 1e-3f);
    EXPECT_TRUE(f.player->isPlaying("slide"));
}

TEST(AnimClip, SpeedTimeAndTimeScaleSetWhereTheClipSamples) {
    // The expected x is 2 * (startTime + frames / 60 * timeScale * speed). For the second row that
    // is 2 * (0.25 + 0.1) = 0.7, and for the fourth 2 * (0.2 * 1.25) = 0.5.
    struct Case {
        float speed;
        float startTime;
        float timeScale;
        int frames;
        float x;
    } cases[] = {
        {2.0f, 0.0f, 1.0f, 6, 0.4f},    // 0.1 s at double speed
        {1.0f, 0.25f, 1.0f, 6, 0.7f},   // started half-way
        {1.0f, 0.0f, 0.5f, 12, 0.2f},   // the scaled frame time drives clips
        {1.0f, 0.0f, 1.25f, 12, 0.5f},  // stages run at 1.25
        {0.0f, 0.1f, 1.0f, 30, 0.2f},   // speed 0 holds the pose
    };
    for (const Case& c : cases) {
        Fixture f(scene(false));
        f.tw.world.time().timeScale = c.timeScale;
        f.player->setSpeed("slide", c.speed);
        f.player->setTime("slide", c.startTime);
        // play() must keep a time set beforehand on a clip that is not running; starting from 0,
        // the second row would end at 0.2 and not 0.7.
        f.player->play("slide");
        f.tw.frames(c.frames);
        EXPECT_NEAR(f.x(), c.x, 1e-3f) << "speed " << c.speed << " start " << c.startTime;
    }
}

TEST(AnimClip, EventsFireOncePerPass) {
    const std::string events = R"([{"time": 0, "function": "Ping"}, {"time": 0.25, "function": "Pong"},
                                   {"time": 0.5, "function": "Ping"}])";
    {
        Fixture f(scene(false, events));
        f.player->play("slide");
        f.tw.frames(1);
        EXPECT_EQ(f.counter->count("Ping"), 1);  // the one at 0
        // Two seconds for a clip of half a second: the frames after the end must not fire the last
        // event again.
        f.tw.frames(120);
        EXPECT_EQ(f.counter->count("Ping"), 2);  // and the one at the very end, once
        EXPECT_EQ(f.counter->count("Pong"), 1);
        // Restarting as the overlay does (time 0, then play) runs every event again.
        f.player->setTime("slide", 0.0f);
        // The counts below are running totals, so this second run must add two Pings and one Pong
        // to the first run's.
        f.player->play("slide");
        f.tw.frames(60);
        EXPECT_EQ(f.counter->count("Ping"), 4);
        EXPECT_EQ(f.counter->count("Pong"), 2);
    }
    {
        Fixture f(scene(true, R"([{"time": 0.25, "function": "Pong"}])"));
        f.player->play("slide");
        f.tw.frames(90);  // 1.5 s: three passes, each passing 0.25 once
        EXPECT_EQ(f.counter->count("Pong"), 3);
    }
}

TEST(AnimClip, EventsBetweenCountsOccurrencesAcrossPasses) {
    AnimationClip c;
    c.length = 1.0f;
    c.events = {{0.0f, "a"}, {0.5f, "b"}, {1.0f, "c"}};
    // The range leaves out its start and takes in its end, so ranges laid end to end fire an event
    // on their border once: 0.4 to 0.5 gives "b", 0.5 to 0.9 nothing. includeFrom adds the start,
    // for an event at 0. In a loop the end of one pass is also the start of the next, so 0.9 to
    // 1.1 gives "c" and then "a", while 1.0 to 1.0 with the start included gives only the "a" of
    // the new pass.
    struct Case {
        bool loop;
        double from, to;
        bool includeFrom;
        std::string fired;
    } cases[] = {
        {false, 0.0, 0.4, true, "a"},     {false, 0.0, 0.4, false, ""},
        {false, 0.4, 0.5, false, "b"},    {false, 0.5, 0.9, false, ""},
        {false, 0.9, 1.0, false, "c"},    {false, 1.0, 1.0, false, ""},
        {true, 0.9, 1.1, false, "ca"},    {true, 0.2, 2.2, false, "bcabca"},
        {true, 1.0, 1.0, true, "a"},     {true, 0.6, 0.7, false, ""},
    };
    for (const Case& k : cases) {
        c.loop = k.loop;
        std::vector<const engine::AnimationEventKey*> out;
        c.eventsBetween(k.from, k.to, k.includeFrom, out);
        // Joining the names into one string checks the order and the number of events together.
        std::string got;
        for (auto* e : out) got += e->function;
        EXPECT_EQ(got, k.fired) << (k.loop ? "loop " : "once ") << k.from << " -> " << k.to;
    }
}

// Bit for bit: a float that is merely close would still change how a stage plays.
bool sameBits(const glm::vec4& a, const glm::vec4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Unlike ==, comparing bytes tells 0 from -0 and lets a NaN match the same NaN, which the checks
// on times that are not finite may need.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What a sample is by definition: the keys around T found by a search, then glm's own blend.
glm::vec4 plainSample(const engine::AnimationCurve& c, float t, const glm::vec4* first) {
    // A given first value stands in for key 0 alone, so the blend from key 0 to key 1 starts at
    // the object's pose and the later keys are untouched.
    auto value = [&](std::size_t k) { return k == 0 && first ? *first : c.values[k]; };
    const std::size_t n = c.times.size();
    // Written as a negated comparison so that a NaN time also ends here, at the first key, and
    // does not reach the search.
    if (n == 1 || !(t > c.times.front())) return value(0);
    if (t >= c.times.back()) return value(n - 1);
    // upper_bound finds the first key later than t. The two returns above leave t strictly between
    // the first and last times, so hi lies from 1 to n - 1 and both hi - 1 and hi are valid. Among
    // keys with the same time, the last one becomes the start of the blend.
    const std::size_t hi = static_cast<std::size_t>(std::upper_bound(c.times.begin(), c.times.end(), t) - c.times.begin());
    const float span = c.times[hi] - c.times[hi - 1];
    // The weight is the share of the gap already passed: with keys at 0.2 and 0.6, a time of 0.3
    // gives 0.25.
    return engine::mixProperty(c.property, value(hi - 1), value(hi), span > 0.0f ? (t - c.times[hi - 1]) / span : 1.0f);
}

TEST(AnimClip, RememberedKeysAndPassesSampleTheSameBitsAsASearch) {
    // The fixed seed gives the same clips on each run with a given standard library, so a failing
    // round can be repeated.
    std::mt19937 rng(15);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int round = 0; round < 40; ++round) {
        AnimationClip clip;
        // Three rounds in four loop; the others test a clip that ends.
        clip.loop = round % 4 != 3;
        clip.length = 0.25f + 0.75f * std::abs(unit(rng)) + (round % 5 == 0 ? 1e-7f : 0.0f);
        for (int k = 0; k < 6; ++k) {
            engine::AnimationCurve c;
            c.property = k % 3 == 0 ? engine::AnimProperty::Position : engine::AnimProperty::Rotation;
            // Curve 4 is a rotation, as only curves 0 and 3 are positions. That is why the start
            // pose used below is a unit quaternion.
            c.startFromPose = k == 4;
            // Between 1 and 6 keys, shifting with the round, so curves with a single key come up
            // too.
            const int keys = 1 + (round + k) % 6;
            float time = 0.0f;
            glm::vec4 last(0.0f, 0.0f, 0.0f, 1.0f);
            for (int i = 0; i < keys; ++i) {
                // The time is stored before it moves on, so the first key is at 0. Each step is at
                // most length / keys, which keeps the last key inside the clip. With four or more
                // keys, keys 1, 2 and 3 share one time.
                c.times.push_back(time);
                // Repeated times and keys, nearly equal ones and opposite quaternions all occur.
                if (i % 3 != 2) time += i % 4 == 1 ? 0.0f : std::abs(unit(rng)) * clip.length / keys;
                glm::vec4 v = i % 3 == 1 ? last : glm::vec4(unit(rng), unit(rng), unit(rng), unit(rng));
                if (c.property == engine::AnimProperty::Rotation) {
                    // A quaternion and its negative are the same rotation, so this makes two
                    // neighbouring keys that look far apart but hardly turn. The tiny offset keeps
                    // them from being exact opposites before normalizing.
                    if (i % 5 == 3) v = -last + glm::vec4(1e-8f);
                    v = glm::normalize(v);
                }
                c.values.push_back(v);
                last = v;
            }
            clip.curves.push_back(c);
        }
        // Called once the curves are complete and before the first sample; the keys are not
        // changed after it.
        clip.prepare();
        const glm::vec4 first = glm::normalize(glm::vec4(0.3f, -0.2f, 0.1f, 0.9f));
        // One remembered key for each curve, kept through the 400 steps, so a sample starts from
        // whatever the one before it left behind.
        std::vector<std::uint32_t> keys(clip.curves.size(), 0);
        double pass = 0.0, running = 0.0;
        for (int step = 0; step < 400; ++step) {
            // Mostly frame steps; now and then a jump back, a far jump, a whole number of passes.
            const int kind = step % 37;
            // The kinds after this one are a jump of up to 1e9 s, a move to the next pass
            // boundary, where wrapping is most delicate, and remembered keys overwritten with
            // wrong values: 3, which shorter curves do not have, or the largest 32-bit number. A
            // stale or impossible key may cost time but must not change the sample.
            if (kind == 11) running *= 0.5;
            else if (kind == 23) running = 1e9 * std::abs(unit(rng)) + round;
            else if (kind == 29) running = std::floor(running / clip.length + 1.0) * clip.length;
            else if (kind == 31) keys.assign(keys.size(), step % 2 ? 0xFFFFFFFFu : 3u);
            else running += (1.0 / 48.0) * (1.0 + 0.5 * unit(rng));
            // pass carries over from the step before, so after a jump wrap is given a pass that no
            // longer fits. The line below compares the result with a call that remembers nothing.
            const float t = clip.wrap(running, &pass);
            ASSERT_TRUE(sameBits(t, clip.wrap(running))) << running;
            // Within one step the time goes from t back to -t, on to the clip's length and then
            // back to the float next to t, so the remembered key has to be corrected in both
            // directions.
            for (float u : {t, -t, clip.length, std::nextafter(t, 2.0f * clip.length)})
                for (std::size_t i = 0; i < clip.curves.size(); ++i) {
                    const glm::vec4* f = clip.curves[i].startFromPose ? &first : nullptr;
                    // The same sample is taken three ways: with the remembered key, without it,
                    // and by plainSample. The last is worked out apart from the clip's own code,
                    // so a mistake shared by the first two would still show.
                    const glm::vec4 v = clip.sample(i, u, f, &keys[i]);
                    ASSERT_TRUE(sameBits(v, clip.sample(i, u, f))) << "round " << round << " curve " << i << " at " << u;
                    ASSERT_TRUE(sameBits(v, plainSample(clip.curves[i], u, f))) << "round " << round << " curve " << i << " at " << u;
                }
        }
    }
    // Times a wrap handles apart: zero of either sign, below zero, past 2^53, not finite.
    AnimationClip loop;
    loop.loop = true;
    // As a float, 0.8 is slightly more than the double 0.8, so the times 0.8 and 1.6 below fall
    // just short of the ends of the first and second passes.
    loop.length = 0.8f;
    for (double t : {0.0, -0.0, -0.3, -0.8, 0.8, 1.6, 9007199254740993.0, 1e300, -1e300,
                     std::numeric_limits<double>::infinity(), std::nan("")}) {
        // Set again for each time, so every call starts with the same remembered value, one not
        // derived from the time being wrapped.
        double pass = 3.0;
        EXPECT_TRUE(sameBits(loop.wrap(t, &pass), loop.wrap(t))) << t;
    }
}

TEST(AnimClip, StartFromPoseLeavesFromWhereTheObjectIs) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [{"name": "pic", "scale": 0, "components": [{"class": "ClipPlayer", "clips": [
        {"name": "out", "length": 0.2, "curves": [{"property": "scale", "startFromPose": true,
         "keys": [[0, 1], [0.2, 0]]}]}]}]}]})");
    Object* pic = tw.find("pic");
    auto* p = pic->getComponent<ClipPlayer>();
    // Already hidden at scale 0: the out clip must not flash it back to full size.
    p->setTime("out", 0.0f);
    p->play("out");
    tw.frames(3);
    // 0.05 s into a shrink that starts at the key's value of 1, the scale would be 0.75. Starting
    // from the pose, it goes from 0 to 0.
    EXPECT_NEAR(pic->transform().localScale().x, 0.0f, 1e-5f);
    // Shown at scale 0.8: it shrinks from there.
    pic->transform().setLocalScale(glm::vec3(0.8f));
    p->setTime("out", 0.0f);
    // The clip was still running, yet it must take its starting pose anew. Half-way from 0.8 is
    // 0.4; the pose kept from the first run would give 0, and the key's own value 0.5.
    p->play("out");
    tw.frames(6);  // 0.1 s: half-way
    EXPECT_NEAR(pic->transform().localScale().x, 0.4f, 1e-3f);
}

TEST(AnimClip, PlayStopsTheOtherClipsAndHiddenPlayersWait) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [{"name": "a", "components": [{"class": "ClipPlayer", "clips": [
        {"name": "up", "curves": [{"property": "position", "keys": [[0, 0, 0, 0], [1, 0, 1, 0]]}]},
        {"name": "right", "curves": [{"property": "position", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}]}]}]}]})");
    Object* a = tw.find("a");
    auto* p = a->getComponent<ClipPlayer>();
    p->play("up");
    // Starting "right" ends "up" at once: the checks below come before any frame has run.
    p->play("right");
    EXPECT_FALSE(p->isPlaying("up"));
    EXPECT_TRUE(p->isPlaying("right"));
    EXPECT_FALSE(p->isPlaying("missing"));
    EXPECT_FALSE(p->play("missing"));
    a->setActive(false);
    tw.frames(30);
    // The clip has been started but its clock stands still while the object is inactive. It goes
    // on when the object is active again, without another play().
    EXPECT_FLOAT_EQ(p->time("right"), 0.0f);
    a->setActive(true);
    tw.frames(30);
    EXPECT_NEAR(p->time("right"), 0.5f, 1e-4f);
}

TEST(AnimClip, CrossFadeBlendsFromTheShownPose) {
    testing_support::TestWorld tw;
    tw.load(R"({"objects": [{"name": "a", "components": [{"class": "ClipPlayer", "playOnStart": "right", "clips": [
        {"name": "right", "length": 0.1, "curves": [{"property": "position", "keys": [[0, 1, 0, 0]]}]},
        {"name": "up", "loop": true, "curves": [{"property": "position", "keys": [[0, 0, 1, 0], [1, 0, 1, 0]]}]}]}]}]})");
    Object* a = tw.find("a");
    auto* p = a->getComponent<ClipPlayer>();
    tw.frames(10);
    // "right" lasts 0.1 s and 10 frames are 0.167 s, so no clip is running here. The fade has to
    // start from the pose still held, x = 1.
    ASSERT_FALSE(p->isPlaying("right"));
    // This fade takes 0.5 s in full. It is not scaled by the clip before it as the Animator's is:
    // half of 0.1 s would be over in three frames.
    ASSERT_TRUE(p->crossFade("up", 0.5f));
    tw.frames(15);  // half-way
    EXPECT_NEAR(a->transform().localPosition().x, 0.5f, 1e-3f);
    EXPECT_NEAR(a->transform().localPosition().y, 0.5f, 1e-3f);
    tw.frames(30);
    EXPECT_NEAR(a->transform().localPosition().x, 0.0f, 1e-5f);
    EXPECT_NEAR(a->transform().localPosition().y, 1.0f, 1e-5f);
}

TEST(AnimClip, UnhandledEventIsLoggedOnce) {
    Fixture f(scene(true, R"([{"time": 0.1, "function": "Nobody"}])"));
    f.player->play("slide");
    // 70 frames are 1.17 s, so the event comes up at 0.1, 0.6 and 1.1 s. The counter turns it down
    // all three times, but one line is logged.
    f.tw.frames(70);
    int lines = 0;
    for (auto& l : f.tw.world.log().captured()) lines += l.find("no receiver for event \"Nobody\"") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST(AnimClip, BadClipsAreRefusedWithThePathOfTheFault) {
    // Keys out of order are reported at the later one, and a key beyond the clip's end at the
    // length. A missing field is reported under the path it would have, and an unknown field under
    // the name as written.
    struct Case {
        const char* json;
        const char* where;
    } cases[] = {
        {R"({"curves": [{"property": "colour", "keys": [[0, 1, 1, 1]]}]})", "$.curves[0].property"},
        {R"({"curves": [{"property": "position", "keys": [[0, 1, 1]]}]})", "$.curves[0].keys[0]"},
        {R"({"curves": [{"property": "position", "keys": [[0.5, 0, 0, 0], [0.2, 0, 0, 0]]}]})", "$.curves[0].keys[1]"},
        {R"({"curves": [{"property": "scale", "keys": []}]})", "$.curves[0].keys"},
        {R"({"length": 0, "curves": []})", "$.length"},
        {R"({"length": 0.1, "curves": [{"property": "scale", "keys": [[0.5, 1]]}]})", "$.length"},
        {R"({"events": [{"time": 0.1}]})", "$.events[0].function"},
        {R"({"lenght": 1})", "$.lenght"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AnimationLibrary::parseClip(nlohmann::json::parse(c.json), "x", error)) << c.json;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
    }
    // In a scene, the file, the field and the fault are named.
    testing_support::TestWorld tw;
    // Whatever the build creates is handed over here, and the test owns it. The library is called
    // directly because the test needs the failure and its message.
    std::vector<std::unique_ptr<Object>> roots;
    std::string error;
    EXPECT_FALSE(tw.library().buildFromText(tw.world, "bad.json", R"({"objects": [{"name": "a", "components": [
        {"class": "ClipPlayer", "clips": [{"name": "c", "curves": [{"property": "spin", "keys": [[0, 1]]}]}]}]}]})",
                                            roots, error));
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find("clips"), std::string::npos) << error;
    EXPECT_NE(error.find("property"), std::string::npos) << error;
}

TEST(AnimClip, NamedClipsComeFromTheContentFolderAndMissingOnesAreLogged) {
    testing_support::TestWorld tw;
    // Set before the load, because hasClip() is asked right after it with no frame in between. The
    // macro must be a string literal, as it is joined to "/content" when compiled. The test also
    // depends on anim_goodjob_in being in that folder.
    tw.world.application().contentDir = STROKEFALL_SOURCE_DIR "/content";
    tw.load(R"({"objects": [{"name": "a", "components": [{"class": "ClipPlayer",
        "clips": ["anim_goodjob_in", "no_such_clip"]}]}]})");
    auto* p = tw.find("a")->getComponent<ClipPlayer>();
    EXPECT_TRUE(p->hasClip("anim_goodjob_in"));
    // A missing clip does not fail the load: the player is still built and keeps the clip that was
    // found.
    EXPECT_FALSE(p->hasClip("no_such_clip"));
    bool logged = false;
    for (auto& l : tw.world.log().captured()) logged = logged || l.find("no_such_clip.json: not found") != std::string::npos;
    EXPECT_TRUE(logged);
    std::string error;
    // A name that would climb out of the clip folder gives no clip.
    EXPECT_FALSE(tw.world.system<engine::AnimationSystem>().library().clip("../settings", error));
}

}  // namespace
