// Rich-text labels: markup, wrapping, which link lies under a tap, and taps reaching a click
// handler on the label.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/ui/pointer_click_handler.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_world.h"

using engine::RichText;

namespace {

TEST(UiRichText, MarkupTable) {
    struct Case {
        const char* text;
        const char* plain;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"plain", "plain", {}},
        {"Read <link=\"https://a.example/pp\">the policy</link> now", "Read the policy now", {"https://a.example/pp"}},
        {"<link=one>1</link> and <link='two'>2</link>", "1 and 2", {"one", "two"}},
        {"<b>bold</b> <color=#FF0000>red</color>", "bold red", {}},
        {"a < b and <unknown> stay", "a < b and <unknown> stay", {}},
        {"<color=#XYZ>odd</color>", "<color=#XYZ>odd", {}},
        {"cut <b", "cut <b", {}},
    };
    for (const auto& c : cases) {
        RichText rt;
        rt.setText(c.text);
        EXPECT_EQ(rt.plainText(), c.plain) << c.text;
        ASSERT_EQ(rt.linkCount(), int(c.links.size())) << c.text;
        for (std::size_t i = 0; i < c.links.size(); ++i) EXPECT_EQ(rt.linkId(int(i)), c.links[i]);
        EXPECT_EQ(rt.linkId(int(c.links.size())), "");
        EXPECT_EQ(rt.linkId(-1), "");
    }
}

// 750 x 1334 screen: one canvas unit is one pixel. The label spans 40..710 x 1034..1334.
const char* kConsent = R"({"objects": [
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Message", "components": [
      {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [-80, 300]},
      {"class": "RichText", "fontSize": 30,
       "text": "See <link=\"https://example.com/privacy\">Privacy Policy</link> and <link=\"https://example.com/terms\">Terms</link>."}]}]}]})";

/// Opens the link under a tap, the way the consent kit's link opener does.
class LinkOpener : public engine::Behaviour, public engine::PointerClickHandler {
public:
    std::vector<std::string> opened;
    int misses = 0;
    void onPointerClick(glm::vec2 px) override {
        auto* rt = object().getComponent<RichText>();
        int i = rt->findLinkAt(px);
        if (i < 0) ++misses;
        else opened.push_back(rt->linkId(i));
    }
};

TEST(UiRichText, TapsFindTheLinkUnderThem) {
    testing_support::TestWorld tw;
    tw.world.screen() = {750, 1334};
    tw.load(kConsent);
    engine::Object* msg = tw.find("Message");
    auto* rt = msg->getComponent<RichText>();
    auto& opener = msg->addComponent<LinkOpener>();
    // Lay it out once to learn where the words went.
    engine::Rect rect;
    float unit = 0;
    ASSERT_TRUE(tw.world.system<engine::UiSystem>().placeOf(*msg, rect, unit));
    EXPECT_FLOAT_EQ(unit, 1.0f);
    ASSERT_EQ(rt->findLinkAt({0, 0}), -1);
    ASSERT_EQ(rt->underlines().size(), 2u);
    const auto pp = rt->underlines()[0], terms = rt->underlines()[1];
    EXPECT_EQ(pp.link, 0);
    EXPECT_EQ(terms.link, 1);
    EXPECT_LT(pp.x1, terms.x0);
    EXPECT_GT(pp.y, rect.max.y - 60);  // on the first line, from the top

    auto tap = [&](glm::vec2 at) {
        auto& p = tw.world.pointer();
        p.wentDown = p.wentUp = true;
        p.held = false;
        p.position = at;
        tw.frames(1);
        p.wentDown = p.wentUp = false;
    };
    tap({(pp.x0 + pp.x1) * 0.5f, pp.y + 10});
    tap({(terms.x0 + terms.x1) * 0.5f, terms.y + 10});
    tap({rect.min.x + 5, pp.y + 10});  // "See": no link
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.com/privacy", "https://example.com/terms"}));
    EXPECT_EQ(opener.misses, 1);
}

TEST(UiRichText, WrapsToItsWidth) {
    testing_support::TestWorld tw;
    tw.load(kConsent);
    auto* rt = tw.find("Message")->getComponent<RichText>();
    const float one = rt->preferredHeight(2000);
    const float narrow = rt->preferredHeight(200);
    EXPECT_NEAR(one, 30 * 1.2f, 1e-3);
    EXPECT_GE(narrow, 3 * one);
    // Every glyph of a narrow layout stays inside the width, but for a word longer than it.
    for (auto& g : rt->glyphs()) EXPECT_LE(g.max.x, 200.0f + 1.0f);
    rt->setText("line one\nline two");
    EXPECT_NEAR(rt->preferredHeight(2000), 2 * one, 1e-3);
}

// Japanese has no spaces: lines break between its characters, never before a closing mark.
TEST(UiRichText, WrapsJapaneseBetweenCharactersKeepingClosingMarks) {
    testing_support::TestWorld tw;
    tw.load(kConsent);
    auto* rt = tw.find("Message")->getComponent<RichText>();
    // "We use data to improve the service. Please agree." in Japanese, twice.
    const std::string jp = "\u30b5\u30fc\u30d3\u30b9\u6539\u5584\u306e\u305f\u3081\u306b\u30c7\u30fc\u30bf\u3092"
                           "\u5229\u7528\u3057\u307e\u3059\u3002\u540c\u610f\u3057\u3066\u304f\u3060\u3055\u3044\u3002";
    rt->setText(jp + jp);
    const float one = 30 * 1.2f;
    const float h = rt->preferredHeight(200);
    EXPECT_GE(h, 4 * one);
    float lastX = 1e9f;
    int lines = 0;
    for (auto& g : rt->glyphs()) {
        EXPECT_LE(g.max.x, 200.0f + 1.0f);
        if (g.min.x < lastX) {  // the pen went back: a new line
            ++lines;
            EXPECT_NE(g.codepoint, U'\u3002') << "a line begins with the full stop";
        }
        lastX = g.min.x;
    }
    EXPECT_GE(lines, 4);
}

}  // namespace
