// Content that cannot crash or hang the game: numbers out of any sane range and files nested
// thousands of levels deep are refused with the file, the JSON path and the reason, by every
// reader of content; and playback stays inside its keys whatever speed or time it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "engine/anim/animation_events.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/core/behaviour.h"
#include "engine/input/pointer_track.h"
#include "engine/scene/settings_file.h"
#include "tests/support/test_world.h"

namespace {

/// OPEN levels of "[" with LEAF between them and as many "]".
std::string nested(const std::string& open, const std::string& leaf, const std::string& close, int levels) {
    // The leaf sits in the middle: "[", "1" and "]" with two levels give "[[1]]".
    std::string s;
    // The final size is known, so it is reserved once. With 6000 levels of a 27-character opening
    // and a 2-character closing that is about 174000 characters.
    s.reserve((open.size() + close.size()) * levels + leaf.size());
    for (int i = 0; i < levels; ++i) s += open;
    s += leaf;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}

// Nearly a hundred times the 64 levels that the readers allow, so a reader that recursed to the
// bottom before checking would use a great deal of stack.
constexpr int kDeep = 6000;

bool builds(testing_support::TestWorld& tw, const std::string& text, std::string& error) {
    // The objects built are dropped on return; callers learn only whether the build worked and, if
    // not, why. The path passed below is just a label for messages, and no such file is needed.
    std::vector<std::unique_ptr<engine::Object>> roots;
    return tw.library().buildFromText(tw.world, "scenes/t.json", text, roots, error);
}

TEST(ContentLimits, ADeeplyNestedSceneOrTemplateIsRefusedNotOverflowed) {
    testing_support::TestWorld tw;
    const std::string scene =
        R"({"objects": [)" + nested(R"({"name": "a", "children": [)", R"({"name": "leaf"})", "]}", kDeep) + "]}";
    std::string error;
    EXPECT_FALSE(builds(tw, scene, error));
    // The dots belong to the expected text: the path is cut short instead of listing thousands of
    // levels.
    EXPECT_NE(error.find("scenes/t.json: $.objects[0].children..."), std::string::npos) << error;
    EXPECT_NE(error.find("nested deeper than 64 levels"), std::string::npos) << error;

    const std::string tmpl =
        R"({"object": )" + nested(R"({"name": "a", "children": [)", R"({"name": "leaf"})", "]}", kDeep) + "}";
    // The message names templates/deep.json, made from the bare name given here, although the text
    // comes from memory.
    EXPECT_FALSE(tw.library().addTemplateFromText("deep", tmpl, error));
    EXPECT_NE(error.find("templates/deep.json: $.object.children"), std::string::npos) << error;

    // Real content nests far less: thirty levels of objects still load.
    const std::string fine =
        R"({"objects": [)" + nested(R"({"name": "a", "children": [)", R"({"name": "leaf"})", "]}", 30) + "]}";
    // An object level costs two JSON levels, its braces and its list of children. With the outer
    // object and list, the leaf is at 2 + 30 * 2 + 1 = 63, just inside the limit of 64.
    EXPECT_TRUE(builds(tw, fine, error)) << error;
}

TEST(ContentLimits, EveryOtherReaderRefusesDeepNestingToo) {
    // Bare lists are enough here, because the nesting has to be refused whatever the reader
    // expected to find in that place.
    const std::string deepArray = nested("[", "1", "]", kDeep);
    std::string error;

    std::map<std::string, std::string> settings;
    EXPECT_FALSE(engine::parseSettings(R"({"a": )" + deepArray + "}", "settings.json", settings, error));
    EXPECT_NE(error.find("settings.json: $.a"), std::string::npos) << error;
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    // A refused file must not leave some of its settings behind in the caller's map.
    EXPECT_TRUE(settings.empty());

    engine::AnimationLibrary lib;
    EXPECT_FALSE(lib.addClipFromText("clip", R"({"curves": )" + deepArray + "}", error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    EXPECT_FALSE(lib.addControllerFromText("ctl", R"({"states": )" + deepArray + "}", error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;

    engine::PointerTrack track;
    // For a pointer track only the refusal is checked, not the wording.
    EXPECT_FALSE(engine::PointerTrack::parse(R"({"frames": 10, "pointer": )" + deepArray + "}", track, error));
}

struct BadNumber {
    // This also becomes the test's name, with other characters turned to underscores, so two rows
    // must differ in more than punctuation.
    const char* what;
    const char* component;  // one component of an object at the scene's root
    const char* expected;   // part of the message
};

// The fixture has no state of its own; it only carries the row to the test.
class ContentNumbers : public ::testing::TestWithParam<BadNumber> {};

TEST_P(ContentNumbers, AreRefusedWithPathAndReason) {
    testing_support::TestWorld tw;
    std::string error;
    // The row's text is the single component of the single object, so the path in the message is
    // the same for all rows.
    EXPECT_FALSE(builds(tw, std::string(R"({"objects": [{"name": "a", "components": [)") + GetParam().component + "]}]}",
                        error));
    // The final dot matters: the path has to go on to the field and not stop at the component.
    EXPECT_NE(error.find("scenes/t.json: $.objects[0].components[0]."), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// The largest float is about 3.4e38, so 1e39 is a valid double that would become infinite when
// narrowed. Values such as -1 and 1e20 fit a float and are refused by the range of their field.
INSTANTIATE_TEST_SUITE_P(
    Fields, ContentNumbers,
    ::testing::Values(
        BadNumber{"animator speed beyond a float", R"({"class": "Animator", "speed": 1e39})",
                  "speed: expected a number from 0 to 100, got 1e+39"},
        BadNumber{"animator running backwards", R"({"class": "Animator", "speed": -1})", "speed: expected a number from 0"},
        BadNumber{"box of negative size", R"({"class": "BoxCollider", "size": [1, -1, 1]})", "size: expected a number from 0"},
        BadNumber{"sphere of a huge radius", R"({"class": "SphereCollider", "radius": 1e300})", "radius: expected a number"},
        BadNumber{"capsule height", R"({"class": "CapsuleCollider", "height": -0.5})", "height: expected a number from 0"},
        BadNumber{"mass beyond any world", R"({"class": "Rigidbody", "mass": 1e20})", "mass: 1e+20 is out of range"},
        BadNumber{"colour beyond a float", R"({"class": "Image", "color": [1, 1, 1e39, 1]})", "color: [2]: 1e+39 is out of range"}),
    [](const auto& p) {
        // The test library accepts only letters, digits and underscores in these names: "capsule
        // height" becomes "capsule_height".
        std::string n = p.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(ContentLimits, TransformsTakeOnlyFiniteSaneNumbers) {
    testing_support::TestWorld tw;
    // In the messages the index after the path points at the faulty element; a scale given as one
    // number has none. A rotation may have three numbers or four, and four zeros are refused
    // because a quaternion of length 0 cannot be normalised.
    struct Case {
        const char* object;
        const char* expected;
    } cases[] = {
        {R"({"name": "a", "position": [1e308, 0, 0]})", "$.objects[0].position: [0]: 1e+308 is out of range"},
        {R"({"name": "a", "position": [0, -2e6, 0]})", "$.objects[0].position: [1]: -2e+06 is out of range"},
        {R"({"name": "a", "scale": 1e39})", "$.objects[0].scale: 1e+39 is out of range"},
        {R"({"name": "a", "scale": [1, 1, 7e6]})", "$.objects[0].scale: [2]"},
        {R"({"name": "a", "rotation": [0, 0, 0, 0]})", "$.objects[0].rotation: a quaternion of length 0"},
        {R"({"name": "a", "rotation": [0, 1e10, 0]})", "$.objects[0].rotation: [1]"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(builds(tw, std::string(R"({"objects": [)") + c.object + "]}", error)) << c.object;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // Things put out of sight at x = -1000 are well within range.
    std::string error;
    // A scale of 0 is accepted as well: it is a sane value, used to hide things.
    EXPECT_TRUE(builds(tw, R"({"objects": [{"name": "a", "position": [-1000, 0, 0], "scale": 0}]})", error)) << error;
}

TEST(ContentLimits, AnimationFilesTakeOnlyFiniteSaneNumbers) {
    engine::AnimationLibrary lib;
    std::string error;
    // The first key is good and the second holds 1e39, so the message has to name keys[1] and not
    // just the curve.
    EXPECT_FALSE(lib.addClipFromText(
        "clip", R"({"curves": [{"property": "position", "keys": [[0, 0, 0, 0], [1, 1e39, 0, 0]]}]})", error));
    EXPECT_NE(error.find("$.curves[0].keys[1]"), std::string::npos) << error;
    EXPECT_FALSE(lib.addClipFromText("clip", R"({"length": 1e300})", error));
    EXPECT_NE(error.find("$.length"), std::string::npos) << error;
    EXPECT_FALSE(lib.addControllerFromText("ctl", R"({"states": [{"name": "A", "speed": 1e39}]})", error));
    EXPECT_NE(error.find("$.states[0].speed"), std::string::npos) << error;
}

/// Takes every event, so looping clips with events can be run at any speed.
class Sink : public engine::Behaviour, public engine::AnimationEvents {
public:
    // One count serves both the clip player and the animator, since both send their events to this
    // object.
    int calls = 0;
    bool animationEvent(std::string_view) override {
        ++calls;
        return true;
    }
};

// Both players drive the same child but different properties: the clip player its position and
// rotation, the animator its scale. Each clip has one event, so one pass through a loop sends one
// call.
const char* kLoopingScene = R"({"objects": [{"name": "root", "children": [{"name": "piece"}],
  "components": [
    {"class": "ClipPlayer", "clips": [{"name": "spin", "loop": true, "length": 0.5,
      "curves": [{"path": "piece", "property": "position", "keys": [[0, 0, 0, 0], [0.25, 1, 0, 0], [0.5, 2, 0, 0]]},
                 {"path": "piece", "property": "rotation", "keys": [[0, 0, 0, 0], [0.5, 0, 0, 90]]}],
      "events": [{"time": 0.1, "function": "Tick"}]}]},
    {"class": "Animator", "controller": {"states": [{"name": "IDLE", "clip": {"loop": true, "length": 1,
      "curves": [{"path": "piece", "property": "scale", "keys": [[0, 1], [0.5, 2], [1, 1]]}],
      "events": [{"time": 0.5, "function": "Tock"}]}}]}}]}]})";

TEST(ContentLimits, PlaybackStaysInsideItsKeysWhateverTheSpeed) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A fresh world is built for each speed, so a time spoilt by one value cannot carry over to
    // the next. The two finite speeds matter because multiplying them further can still overflow a
    // float.
    for (float speed : {inf, -inf, nan, 3e38f, 1e30f}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        testing_support::TestWorld tw;
        tw.load(kLoopingScene);
        engine::Object* root = tw.find("root");
        auto* sink = &root->addComponent<Sink>();
        auto* player = root->getComponent<engine::ClipPlayer>();
        auto* animator = root->getComponent<engine::Animator>();
        ASSERT_TRUE(player->play("spin"));
        // The player accepts even an infinite speed or one that is not a number, so the protection
        // has to lie in playback itself.
        ASSERT_TRUE(player->setSpeed("spin", speed));
        animator->speed = speed;  // code may set what content may not
        tw.frames(120);
        const engine::Transform& t = root->findChild("piece")->transform();
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(t.localPosition()[i]));
            EXPECT_TRUE(std::isfinite(t.localScale()[i]));
        }
        // Rotation is checked by one component: normalising a quaternion with a bad component
        // would spoil w too.
        EXPECT_TRUE(std::isfinite(t.localRotation().w));
        // Passes per frame are capped, so events never flood a frame.
        EXPECT_LE(sink->calls, 2 * 120 * engine::AnimationClip::kMaxPassesPerStep);
    }
}

TEST(ContentLimits, EventsOfALoopFarIntoItsTimeEndPromptly) {
    engine::AnimationLibrary lib;
    std::string error;
    auto clip = lib.addClipFromText("c", R"({"loop": true, "length": 0.5, "events": [{"time": 0.1, "function": "F"}]})",
                                    error);
    ASSERT_TRUE(clip) << error;
    std::vector<const engine::AnimationEventKey*> out;
    // Past 2^53 seconds a pass no longer changes the time; the count of passes stays bounded.
    clip->eventsBetween(1e17, 1e17 + 1e5, false, out);
    // The span of 1e5 s holds 200000 passes of 0.5 s. Near 1e17 neighbouring doubles are 16 apart,
    // so adding 0.5 changes nothing, and a search that waited for the time to reach the end would
    // not finish.
    EXPECT_LE(out.size(), static_cast<std::size_t>(engine::AnimationClip::kMaxPassesPerStep));
    out.clear();
    // An endless span yields no events at all, not as many as the cap allows.
    clip->eventsBetween(0.0, std::numeric_limits<double>::infinity(), true, out);
    EXPECT_TRUE(out.empty());
    // Comparing with 0 also rules out a result that is not a number, since that equals nothing.
    EXPECT_FLOAT_EQ(clip->wrap(std::nan("")), 0.0f);
}

}  // namespace
