// The starters of the analytics, social and attribution services: their order from setupSDK, the
// resume hooks (also before any start), pauses that do nothing, and the link opener of rich-text
// labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/store/memory_store.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_system.h"
#include "game/flow/main_code.h"
#include "sdk/services.h"
#include "tests/support/test_world.h"

namespace {

// Loads small scenes into a test world, runs frames or toggles the pause, then compares the
// services' counters and the captured log with what should have happened. The fixture sets the
// store and settings in its constructor, so both are in place before a test loads its scene. The
// link test swaps in its own scene, drives the pointer and records each address handed to the
// application's opener.
constexpr float kFrame = 1.0f / 60.0f;
// The constructor stores this key in the settings and attribution() looks the instance up by it,
// so the connect counts belong to the configured key.
const std::string kApiKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

// The last object calls setupSDK by name. That name appears once in the text, so a test can cut
// the call by replacing it.
const char* kScene = R"({"objects": [
  {"name": "MainCode", "components": [{"class": "MainCode",
    "gaCode": {"ref": "Services/GA"}, "facebookCode": {"ref": "Services/Facebook"},
    "tenjinCode": {"ref": "Services/Tenjin"}}]},
  {"name": "Services", "children": [
    {"name": "GA", "components": [{"class": "GACode"}]},
    {"name": "Facebook", "components": [{"class": "FacebookCode"}]},
    {"name": "Tenjin", "components": [{"class": "TenjinCode"}]}]},
  {"name": "SetupSDK", "components": [{"class": "OnStartCode", "onStart": "MainCode.setupSDK"}]}]})";

class ServiceStarters : public ::testing::Test {
protected:
    ServiceStarters() {
        tw.world.setStore(&store);
        auto& s = tw.world.application().settings;
        s["attribution.api_key"] = kApiKey;
        s["social.init_seconds"] = "0.5";
    }
    // Rounds to the nearest frame instead of truncating, so float error cannot lose one: 0.6 s /
    // (1/60) + 0.5 gives about 36.5, hence 36 frames.
    void seconds(float s) { tw.frames(static_cast<int>(s / kFrame + 0.5f)); }
    sdk::Social& social() { return tw.world.system<sdk::Social>(); }
    sdk::AttributionInstance& attribution() { return tw.world.system<sdk::Attribution>().instance(kApiKey); }
    /// The starters' own lines ("###:..."), leaving out the progress store's.
    std::vector<std::string> starterLines() {
        std::vector<std::string> out;
        // Matches the prefix at position 0 only, colon included, so a line starting with "### "
        // such as the link opener's refusal is left out.
        for (const std::string& l : tw.world.log().captured())
            if (l.rfind("###:", 0) == 0) out.push_back(l);
        return out;
    }

    // Declared before the world that is given its address: members are destroyed in reverse order,
    // so the store outlives the world.
    engine::MemoryStore store;
    testing_support::TestWorld tw;
};

TEST_F(ServiceStarters, TheEntrySceneStartsTheThreeServicesInOrderOnItsFirstFrame) {
    tw.load(kScene);
    tw.frames(1);
    EXPECT_EQ(starterLines(), (std::vector<std::string>{"###:GA init...", "###:Tenjin Connect in Start()"}));
    EXPECT_TRUE(tw.world.system<sdk::GameAnalytics>().isInitialized());
    EXPECT_EQ(social().callCount("init"), 1);
    EXPECT_EQ(attribution().connects(), 1);
    // The social service reports its start through the completion callback: one activation.
    EXPECT_EQ(social().activations(), 0);
    // 36 frames, past the 0.5 s start-up time the fixture sets; the single frame before was too
    // short for the callback.
    seconds(0.6f);
    EXPECT_EQ(social().activations(), 1);
}

TEST_F(ServiceStarters, AResumeBeforeAnyStartStillStartsTheSocialAndAttributionServices) {
    std::string scene = kScene;
    scene.replace(scene.find("MainCode.setupSDK"), 17, "Nothing.here");  // nobody calls setupSDK
    tw.load(scene);
    tw.frames(1);
    EXPECT_EQ(social().callCount("init"), 0);
    // No frame runs before the counters are read, so the resume hooks must do their work inside
    // setPaused itself.
    tw.world.setPaused(true);
    tw.world.setPaused(false);
    EXPECT_EQ(social().callCount("init"), 1);
    EXPECT_EQ(attribution().connects(), 1);
    EXPECT_EQ(starterLines().back(), "###:Tenjin Connect in Resume()");
    seconds(0.6f);
    EXPECT_EQ(social().activations(), 1);
}

TEST_F(ServiceStarters, APauseDoesNothingAndAResumeOnceStartedReportsOneActivation) {
    tw.load(kScene);
    seconds(0.6f);
    const auto lines = starterLines();
    const int inits = social().callCount("init"), connects = attribution().connects();
    tw.world.setPaused(true);
    EXPECT_EQ(starterLines(), lines);
    EXPECT_EQ(social().callCount("init"), inits);
    EXPECT_EQ(social().activations(), 1);
    EXPECT_EQ(attribution().connects(), connects);
    tw.world.setPaused(false);
    EXPECT_EQ(social().activations(), 2);
    EXPECT_EQ(social().callCount("init"), inits);  // ready: no new start
    EXPECT_EQ(attribution().connects(), connects + 1);
}

// A 750 x 1334 screen: one canvas unit is one pixel.
const char* kLinkScene = R"({"objects": [
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Text", "components": [
      {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [-80, 300]},
      {"class": "RichText", "fontSize": 30,
       "text": "Read <link=\"https://example.com/privacy\">the policy</link> or <link=\"file:///etc/passwd\">this</link>."},
      {"class": "KivoConsentLink"}]}]}]})";

TEST_F(ServiceStarters, ALinkTapOpensExactlyThatLinkAndATapBesideEveryLinkOpensNothing) {
    std::vector<std::string> opened;
    tw.world.application().openUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    tw.world.screen() = {750, 1334};
    tw.load(kLinkScene);
    engine::Object* text = tw.find("Text");
    auto* rich = text->getComponent<engine::RichText>();
    engine::Rect rect;
    float unit = 0;
    ASSERT_TRUE(tw.world.system<engine::UiSystem>().placeOf(*text, rect, unit));
    // Must come before underlines() is read, since the layout fills it. The two entries then stand
    // in text order, which the indices below rely on.
    ASSERT_EQ(rich->findLinkAt({0, 0}), -1);  // lays it out
    ASSERT_EQ(rich->underlines().size(), 2u);
    const auto policy = rich->underlines()[0], other = rich->underlines()[1];
    // Press and lift get one frame each; the idle state is set last without a frame, so the next
    // tap begins as a fresh press.
    auto tap = [&](glm::vec2 at) {
        auto& p = tw.world.pointer();
        p = engine::Pointer{true, true, false, at};
        tw.frames(1);
        p = engine::Pointer{false, false, true, at};
        tw.frames(1);
        p = engine::Pointer{false, false, false, at};
    };
    tap({rect.min.x + 5, policy.y + 10});  // "Read": no link
    EXPECT_TRUE(opened.empty());
    // The middle of the underline, raised 10 pixels to land on the words above it.
    tap({(policy.x0 + policy.x1) * 0.5f, policy.y + 10});
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/privacy"});
    tap({(other.x0 + other.x1) * 0.5f, other.y + 10});  // no web address: refused
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/privacy"});
    EXPECT_TRUE(tw.world.log().contains("### KivoConsentLink: refused to open a link that is no web address"));
}

}  // namespace
