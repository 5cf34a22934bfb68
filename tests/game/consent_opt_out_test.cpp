// The opt-out switches, the settings panel's toggle, deep links, the service's answer read on
// its own and the view-area adjuster.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/rect_transform.h"
#include "game/consent/adjust_resolution_rect.h"
#include "game/consent/kivo_deeplink.h"
#include "game/consent/kivo_opt_out.h"
#include "game/consent/response_data.h"
#include "consent_fixture.h"

namespace {

using consent_testing::Gate;
using consent_testing::kOptedIn;
using consent_testing::kOptedOut;
using consent_testing::switchesOf;
using game::KivoOptOut;

// Compared as a whole list, so the order counts as well as the text. The Facebook line is expected
// even though the case using it never initialises the social service: the line is logged whether
// or not the switch takes effect.
const std::vector<std::string> kOptOutLines = {
    "### KivoOptOut : DoOptOut",          "### KivoOptOut : MaxOptOut",    "### KivoOptOut : TenjinOptOut",
    "### KivoOptOut : GameAnalyticsOptOut", "### KivoOptOut : FacebookOptOut", "### KivoOptOut : EngineAnalyticsOptOut",
    "### KivoOptOut : Done OptOut"};
// Matched letter by letter, spelling included, so a changed log line in the kit has to be changed
// here as well.
const std::vector<std::string> kOptInLines = {
    "### KivoOptOut : DoOptIn",          "### KivoOptOut : MaxOptIn",    "### KivoOptOut : TenjinOptIn",
    "### KivoOptOut : GameAnalyticeOptIn", "### KivoOptOut : FacebookOptIn", "### KivoOptOut : EngineAnalyticsOptIn",
    "### KivoOptOut : Done OptIn"};

/// The consent kit's own lines of the log (the services log their calls too).
std::vector<std::string> kitLines(engine::World& w) {
    std::vector<std::string> out;
    // Only a line that begins with the prefix is kept; one that merely contains it further on is
    // dropped.
    for (const auto& l : w.log().captured())
        if (l.rfind("### KivoOptOut", 0) == 0) out.push_back(l);
    return out;
}

TEST(KivoOptOut, SwitchesTheFiveServicesInOrderWithTheirLines) {
    Gate g("");
    KivoOptOut::SetNeedOptOut(g.tw.world, true);
    EXPECT_EQ(kitLines(g.tw.world), kOptOutLines);
    EXPECT_EQ(g.stored("kivo_optout"), 1);
    // A store that is not dirty has nothing left to save, so the choice was written out within the
    // call.
    EXPECT_FALSE(g.store.dirty());
    EXPECT_EQ(switchesOf(g.tw.world), kOptedOut);
    // Cleared so that the next comparison sees the opt-in lines alone; otherwise the seven opt-out
    // lines would still stand in front of them.
    g.tw.world.log().clearCaptured();
    KivoOptOut::SetNeedOptOut(g.tw.world, false);
    EXPECT_EQ(kitLines(g.tw.world), kOptInLines);
    EXPECT_EQ(g.stored("kivo_optout"), 0);
    EXPECT_EQ(switchesOf(g.tw.world), kOptedIn);
}

TEST(KivoOptOut, TheSocialServiceSwitchesOnlyOnceItIsInitialised) {
    Gate g("");
    auto& social = g.tw.world.system<sdk::Social>();
    KivoOptOut::DoOptOut(g.tw.world);
    EXPECT_TRUE(social.autoLogAppEventsEnabled()) << "not initialised: left alone";
    // The social service is not part of what switchesOf compares, which is why this holds while
    // its own flag is still on.
    EXPECT_EQ(switchesOf(g.tw.world), kOptedOut) << "the others are switched all the same";
    social.init([] {});
    // Initialisation finishes some frames after the call, not inside it. The assertion after this
    // stops the case if 60 frames were not enough, since the switches below would then do nothing.
    g.tw.frames(60);
    ASSERT_TRUE(social.isInitialized());
    KivoOptOut::DoOptIn(g.tw.world);
    EXPECT_TRUE(social.autoLogAppEventsEnabled());
    EXPECT_EQ(social.dataProcessingOptions(), std::vector<std::string>{"LDU"});
    EXPECT_EQ(social.dataProcessingCountry(), 1);
    EXPECT_EQ(social.dataProcessingState(), 1000);
    KivoOptOut::DoOptOut(g.tw.world);
    EXPECT_FALSE(social.autoLogAppEventsEnabled());
    EXPECT_TRUE(social.dataProcessingOptions().empty());
}

// A 200 by 100 button with two images stretched over it, one for each state. Off starts inactive,
// matching a player who has not opted out.
const char* kToggleScene = R"({"objects": [
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Toggle", "components": [
      {"class": "RectTransform", "sizeDelta": [200, 100]},
      {"class": "Button", "onClick": "KivoOptOutButton.OnClick"},
      {"class": "KivoOptOutButton", "_mBtnOnObject": {"ref": "Canvas/Toggle/On"}, "_mBtnOffObject": {"ref": "Canvas/Toggle/Off"}}],
     "children": [
      {"name": "On", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"class": "Image"}]},
      {"name": "Off", "active": false, "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"class": "Image"}]}]}]}]})";

TEST(KivoOptOutButton, HiddenUntilConsentIsSettledThenEachPressFlipsEveryService) {
    {
        Gate g("");
        g.tw.load(kToggleScene);
        g.tw.frames(1);
        EXPECT_EQ(g.tw.find("Toggle"), nullptr) << "hidden before the consent question is settled";
    }
    Gate g("");
    // Stored before the scene is loaded, because the toggle decides on its visibility as it starts
    // up.
    g.store.setInt("kivoisconsent", 1);
    g.tw.load(kToggleScene);
    g.tw.frames(1);
    // Both images are reached through the canvas, which also finds Off while it is inactive.
    engine::Object* on = g.tw.world.find("Canvas")->findChild("Toggle/On");
    engine::Object* off = g.tw.world.find("Canvas")->findChild("Toggle/Off");
    ASSERT_TRUE(on && off);
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    // Taken as a baseline, so opt-in or opt-out lines logged while the scene loaded do not disturb
    // the counts at the end.
    const int outs = g.logCount("### KivoOptOut : DoOptOut"), ins = g.logCount("### KivoOptOut : DoOptIn");
    // Down and up within one frame make a complete click. The flags are cleared afterwards, or the
    // next frame would see a second click and flip the toggle back.
    auto press = [&] {
        auto& p = g.tw.world.pointer();
        p.position = {375, 667};  // the middle of the screen, where the toggle sits
        p.wentDown = p.wentUp = true;
        g.tw.frames(1);
        p.wentDown = p.wentUp = false;
    };
    // The click position is half of this size, so the two have to be changed together.
    g.tw.world.screen() = {750, 1334};
    press();
    EXPECT_FALSE(on->activeSelf());
    EXPECT_TRUE(off->activeSelf());
    EXPECT_EQ(g.stored("kivo_optout"), 1);
    EXPECT_EQ(switchesOf(g.tw.world), kOptedOut);
    press();
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    EXPECT_EQ(g.stored("kivo_optout"), 0);
    EXPECT_EQ(switchesOf(g.tw.world), kOptedIn);
    // Exactly one more of each: a press that switched twice, or switched both ways, would show
    // here even if the final state came out right.
    EXPECT_EQ(g.logCount("### KivoOptOut : DoOptOut"), outs + 1);
    EXPECT_EQ(g.logCount("### KivoOptOut : DoOptIn"), ins + 1);
}

TEST(KivoDeeplink, ParsesTheOptOutQueryAsWritten) {
    struct Case {
        std::string url;
        bool optOut;
        std::vector<std::string> after;  // lines after the address line
    };
    // Values other than 1 are logged and passed over, so optout=0&optout=1 still opts out. An
    // optout with no equals sign ends the reading, so optout&optout=1 does not. The name is
    // case-sensitive, empty pieces are skipped without a line, and nothing after a # or without a
    // ? counts.
    const std::vector<Case> cases = {
        {"strokefall://open?optout=1", true, {"### KivoDeeplink optout=1 : opting out"}},
        {"strokefall://open?optout=0&optout=1", true,
         {"### KivoDeeplink optout=0 : not processed", "### KivoDeeplink optout=1 : opting out"}},
        {"strokefall://open?optout&optout=1", false, {"### KivoDeeplink optout without a value : stop"}},
        {"strokefall://open?utm=ad&optout=1#top", true, {"### KivoDeeplink optout=1 : opting out"}},
        {"strokefall://open?optout=1#x", true, {"### KivoDeeplink optout=1 : opting out"}},
        {"strokefall://open?optout=yes", false, {"### KivoDeeplink optout=yes : not processed"}},
        {"strokefall://open?optout=", false, {"### KivoDeeplink optout= : not processed"}},
        {"strokefall://open?OptOut=1&x", false, {}},
        {"strokefall://open", false, {}},
        {"strokefall://open#optout=1", false, {}},
        {"optout=1", false, {}},
        {"", false, {}},
        {"?", false, {}},
        {"?&&&=&optout=1", true, {"### KivoDeeplink optout=1 : opting out"}},
    };
    for (const Case& c : cases) {
        const game::DeeplinkRequest r = game::parseDeeplink(c.url);
        EXPECT_EQ(r.optOut, c.optOut) << c.url;
        // Stops here on an empty list, because begin() + 1 below would step past its end.
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines[0], "### KivoDeeplink ParseUrl : " + c.url);
        EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 1, r.lines.end()), c.after) << c.url;
    }
}

TEST(KivoDeeplink, AnyStringIsSafeAndLogsAsPrintableText) {
    std::string binary;
    // Holds each byte value once, zero included; std::string keeps the zero as an ordinary
    // character.
    for (int i = 0; i < 256; ++i) binary += char(i);
    // More than a million empty pieces come before the one that matters. It must still be found,
    // while the logged lines stay short.
    std::string huge = "strokefall://open?" + std::string(1 << 20, '&') + "optout=1";
    for (const std::string& url : {binary, binary + "?optout=1", huge, std::string(100000, '?')}) {
        const game::DeeplinkRequest r = game::parseDeeplink(url);
        for (const std::string& line : r.lines) {
            EXPECT_LT(line.size(), 300u);
            // Read as unsigned char because a plain char may be negative for bytes from 0x80 up.
            // What may appear is 0x20 to 0x7E, so line breaks and control characters cannot reach
            // the log.
            for (unsigned char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F);
        }
    }
    EXPECT_TRUE(game::parseDeeplink(huge).optOut);
    EXPECT_TRUE(game::parseDeeplink(binary + "?optout=1").optOut == false);  // the '?' in the bytes comes first
}

TEST(KivoDeeplink, ALinkBeforeAnyAnswerOptsOutAtOnce) {
    Gate g("");
    g.tw.world.application().deeplinks = {"strokefall://open?optout=0", "strokefall://open?optout=1"};
    g.tw.load(R"({"objects": [{"name": "KivoDeeplink", "components": [{"class": "KivoDeeplink"}]}]})");
    g.tw.frames(1);
    // Both waiting links are taken in a single frame, and the refused first one does not hold up
    // the second.
    EXPECT_TRUE(g.tw.world.application().deeplinks.empty());
    EXPECT_EQ(g.stored("kivo_optout"), 1);
    // The link does not settle the consent question; it only stores the opt-out, which the launch
    // step then applies on its own.
    EXPECT_EQ(g.stored("kivoisconsent"), -1);
    EXPECT_EQ(switchesOf(g.tw.world), kOptedOut);
    EXPECT_EQ(g.logCount("### KivoDeeplink optout=0 : not processed"), 1);
    // One handed over later is taken in its frame.
    g.tw.world.application().deeplinks.push_back("strokefall://open?optout=1");
    g.tw.frames(1);
    // One from the first pair and one from the link just added, so a link is processed once and
    // not again in later frames.
    EXPECT_EQ(g.logCount("### KivoDeeplink optout=1 : opting out"), 2);
}

TEST(ResponseData, ReadsTheMessageAndRefusesWhatIsNotAnAnswer) {
    struct Case {
        std::string body;
        bool ok;
        bool needConsent;
    };
    // Only message decides: a country_code of the wrong type is let through, but a missing, null
    // or non-string message is refused. The escaped characters are Unicode spaces and separators,
    // which count as blank only when nothing else is there. The long run of brackets checks that
    // deep nesting is refused and not followed until the stack runs out.
    const std::vector<Case> cases = {
        {R"({"country_code":"JP","state_name":"","city_name":"Tokyo","postal_code":"100","message":"hi"})", true, true},
        {R"({"message": "  hi  "})", true, true},
        {R"({"message": ""})", true, false},
        {R"({"message": " \r\n\t "})", true, false},
        {"{\"message\": \"\\u3000\\u00a0\"}", true, false},
        {"{\"message\": \"\\u1680\\u205f\\u2029\\u0085\"}", true, false},
        {"{\"message\": \"\\u205fhi\\u1680\"}", true, true},
        {R"({"message": "x", "country_code": 5})", true, true},
        {R"({"country_code": "JP"})", false, false},
        {R"({"message": null})", false, false},
        {R"({"message": ["x"]})", false, false},
        {R"(["message"])", false, false},
        {"", false, false},
        {"not json", false, false},
        {"{\"message\": \"\xff\"}", false, false},
        {std::string(10000, '[') , false, false},
    };
    for (const Case& c : cases) {
        game::ResponseData r;
        std::string error;
        EXPECT_EQ(game::ResponseData::Parse(c.body, r, error), c.ok) << c.body.substr(0, 60);
        // After a failed parse this has to be false, so a broken answer can never bring up the
        // question.
        EXPECT_EQ(r.NeedConsent(), c.needConsent) << c.body.substr(0, 60);
        // The error text is filled exactly when parsing fails, so a caller may rely on either one.
        EXPECT_EQ(error.empty(), c.ok);
    }
    game::ResponseData r;
    std::string error;
    ASSERT_TRUE(game::ResponseData::Parse(cases[0].body, r, error));
    EXPECT_EQ(r.country_code, "JP");
    EXPECT_EQ(r.city_name, "Tokyo");
    EXPECT_EQ(r.postal_code, "100");
    // Multi-byte spaces are removed whole, three bytes in front and two behind, and the space
    // between the letters stays.
    EXPECT_EQ(game::trimSpace("\xe3\x80\x80 a b \xc2\xa0"), "a b");
}

TEST(AdjustResolutionRect, MovesTheTopDownAndTheBottomUpWhateverThePivot) {
    // A change of size spreads around the pivot: at 0 only the top edge would move, at 1 only the
    // bottom. The position has to make up for that, so all three pivots must give the same edges.
    for (const float pivotY : {0.0f, 0.5f, 1.0f}) {
        testing_support::TestWorld tw;
        tw.world.screen() = {750, 1334};
        tw.load(std::string(R"({"objects": [{"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
          {"name": "Area", "components": [
            {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, )") +
                std::to_string(pivotY) + R"(], "sizeDelta": [0, 0]},
            {"class": "AdjustResolutionRect", "NormalOffset": {"top": 40, "bottom": 30, "left": 9, "right": 9},
             "iPhoneXPortraitOffset": {"top": 88}}]}]}]})");
        engine::Object* area = tw.world.find("Area");
        tw.frames(1);
        engine::Rect r;
        ASSERT_TRUE(tw.world.system<engine::UiSystem>().rectOf(*area, r));
        // The y axis points up, so max.y is the top edge: 1334 - 40 = 1294. With the
        // iPhoneXPortraitOffset of 88 it would be 1246, so this also shows that NormalOffset was
        // chosen for this screen.
        EXPECT_NEAR(r.max.y, 1334 - 40, 0.01) << pivotY;
        EXPECT_NEAR(r.min.y, 30, 0.01) << pivotY;
        // The left and right offsets of 9 are given in the scene but leave the width alone.
        EXPECT_NEAR(r.min.x, 0, 0.01);
        EXPECT_NEAR(r.max.x, 750, 0.01);
    }
}

}  // namespace
