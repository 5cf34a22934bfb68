// The engine's analytics stand-in: ordered typed parameters, refusals, durable events that a
// later run reads back, and the progress sender's failure on a repeated parameter name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/flow/main_code.h"
#include "sdk/analytics.h"
#include "store_test_dir.h"

using sdk::Analytics;
using sdk::EventParams;
using store_testing::readBytes;
using store_testing::writeBytes;

namespace {

// Tests both send this pair and compare it with what was kept. The last test also expects it from
// MainCode's sender, so names, order and types must match that call.
EventParams levelParams(int index, const std::string& version) {
    EventParams p;
    p.add("level_index", index);
    p.add("dl_version", version);
    return p;
}

// Worlds launched within one test share its folder, which is how a later run finds the earlier
// run's events. GoogleTest builds a new fixture for each test, so nothing carries over between
// tests.
class AnalyticsTest : public testing::Test {
protected:
    /// A fresh world on the shared data folder, as a later launch would be.
    std::unique_ptr<engine::World> launch(bool onDisk = true) {
        auto w = std::make_unique<engine::World>();
        w->log().setEchoToStderr(false);
        // Captured lines let a test assert both that a warning was logged and that none was.
        w->log().setCapture(true);
        // The folder is set before a test first asks the world for Analytics.
        if (onDisk) w->application().dataDir = dir.path();
        return w;
    }
    store_testing::TempDir dir;
};

TEST(EventParamsTest, KeepsOrderAndTypesAndRefusesARepeatedName) {
    EventParams p;
    p.add("b", 2);
    p.add("a", std::string("x"));
    p.add("", 0);
    // A repeat is refused whatever its type: "a" holds a string and is offered an int, "b" the
    // reverse. Both throws leave the three entries as they were. An empty parameter name is
    // accepted.
    EXPECT_THROW(p.add("a", 5), std::invalid_argument);
    EXPECT_THROW(p.add("b", std::string("again")), std::invalid_argument);
    ASSERT_EQ(p.entries().size(), 3u);
    EXPECT_EQ(p.entries()[0].first, "b");
    EXPECT_EQ(std::get<int>(p.entries()[0].second), 2);
    EXPECT_EQ(p.entries()[1].first, "a");
    EXPECT_EQ(std::get<std::string>(p.entries()[1].second), "x");
    ASSERT_NE(p.find("a"), nullptr);
    EXPECT_EQ(p.find("missing"), nullptr);
}

TEST_F(AnalyticsTest, AcceptedEventsAreKeptAndReadBackByALaterRun) {
    {
        auto w = launch();
        w->frame(1.0 / 60.0);
        Analytics& a = w->system<Analytics>();
        EXPECT_TRUE(a.events().empty());
        EXPECT_EQ(a.customEvent("level_start", levelParams(3, "1.0")), Analytics::kAccepted);
        // The empty version string must come back as an empty value, not as a missing parameter.
        EXPECT_EQ(a.customEvent("level_complete", levelParams(3, "")), Analytics::kAccepted);
        ASSERT_EQ(a.events().size(), 2u);
        EXPECT_EQ(a.events()[0].name, "level_start");
        EXPECT_EQ(a.events()[0].params, levelParams(3, "1.0"));
        // No frame runs between sending and this check, so the world's clock still shows the time
        // of the event.
        EXPECT_DOUBLE_EQ(a.events()[0].worldSeconds, w->time().unscaledTime);
        // The bound tells milliseconds from seconds: today's time in seconds is near 1.7 billion
        // and would fail.
        EXPECT_GT(a.events()[0].unixMillis, 1600000000000LL);
        EXPECT_EQ(a.filePath(), dir.file("analytics_events.jsonl"));
    }
    // One JSON object per line, flushed as sent.
    const std::string text = readBytes(dir.file("analytics_events.jsonl"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(text.rfind("{", 0), 0u);

    auto w = launch();
    Analytics& a = w->system<Analytics>();
    // Sending is the first thing asked of the new run's service, and the two stored events must
    // still come before this one, making three.
    EXPECT_EQ(a.customEvent("level_start", levelParams(4, "1.0")), Analytics::kAccepted);
    ASSERT_EQ(a.events().size(), 3u);
    EXPECT_EQ(a.events()[0].name, "level_start");
    EXPECT_EQ(a.events()[0].params, levelParams(3, "1.0"));
    EXPECT_EQ(a.events()[1].name, "level_complete");
    EXPECT_EQ(a.events()[1].params, levelParams(3, ""));
    EXPECT_EQ(a.events()[2].params, levelParams(4, "1.0"));
    // A clean file is read back without any warning.
    EXPECT_TRUE(w->log().captured().empty());
}

TEST_F(AnalyticsTest, RefusedEventsAreNotKept) {
    // The first two cases send a valid name, so their refusal can only come from what prepare did
    // to the service. The lambdas capture nothing and so convert to plain function pointers.
    struct Case {
        const char* what;
        void (*prepare)(Analytics&);
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"disabled", [](Analytics& a) { a.setEnabled(false); }, "level_start", Analytics::kRefusedDisabled},
        {"told to fail", [](Analytics& a) { a.failNext(7); }, "level_start", 7},
        {"empty name", [](Analytics&) {}, "", Analytics::kRefusedInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own folder, so one case's file can't affect the next. It is declared
        // before the world and is therefore destroyed after it.
        store_testing::TempDir own;
        engine::World w;
        w.log().setEchoToStderr(false);
        w.application().dataDir = own.path();
        Analytics& a = w.system<Analytics>();
        c.prepare(a);
        EXPECT_EQ(a.customEvent(c.name, levelParams(1, "1.0")), c.code);
        EXPECT_TRUE(a.events().empty());
        EXPECT_EQ(readBytes(own.file("analytics_events.jsonl")), "");
    }
}

TEST_F(AnalyticsTest, SwitchesHoldTheirStateAndAFailureLastsOneEvent) {
    auto w = launch();
    Analytics& a = w->system<Analytics>();
    EXPECT_TRUE(a.enabled());
    a.setDeviceStatisticsEnabled(false);
    a.setLimitTracking(true);
    a.setInitializeOnStartup(false);
    EXPECT_FALSE(a.deviceStatisticsEnabled());
    EXPECT_TRUE(a.limitTracking());
    EXPECT_FALSE(a.initializeOnStartup());

    a.failNext(3);
    EXPECT_EQ(a.customEvent("level_start", levelParams(1, "v")), 3);
    EXPECT_EQ(a.customEvent("level_start", levelParams(1, "v")), Analytics::kAccepted);
    a.setEnabled(false);
    EXPECT_NE(a.customEvent("level_start", levelParams(2, "v")), Analytics::kAccepted);
    a.setEnabled(true);
    EXPECT_EQ(a.customEvent("level_start", levelParams(3, "v")), Analytics::kAccepted);
    ASSERT_EQ(a.events().size(), 2u);
    // Of the four events sent, the first fails with 3 and the third meets a disabled service. The
    // second kept event is therefore the one with index 3, which shows that an event refused while
    // disabled is not held back and sent later.
    EXPECT_EQ(std::get<int>(*a.events()[1].params.find("level_index")), 3);
}

TEST_F(AnalyticsTest, ATornOrForeignLineIsSkippedAndLaterEventsStayReadable) {
    {
        auto w = launch();
        w->system<Analytics>().customEvent("level_start", levelParams(1, "1.0"));
    }
    const std::string file = dir.file("analytics_events.jsonl");
    // Two bad lines follow the good one: valid JSON that is not an object, and an event cut off in
    // the middle with no line end.
    writeBytes(file, readBytes(file) + "[1,2]\n{\"name\":\"level_complete\",\"params\":[[\"level_ind");
    {
        auto w = launch();
        Analytics& a = w->system<Analytics>();
        EXPECT_EQ(a.events().size(), 1u);
        // Both bad lines are reported in a single message that gives their count.
        ASSERT_EQ(w->log().captured().size(), 1u);
        EXPECT_NE(w->log().captured()[0].find("skipped 2"), std::string::npos) << w->log().captured()[0];
        // The file still ends in the torn text. This event must not be joined to it, or the next
        // launch would skip the event along with the torn line.
        EXPECT_EQ(a.customEvent("level_complete", levelParams(1, "1.0")), Analytics::kAccepted);
    }
    auto w = launch();
    const auto& events = w->system<Analytics>().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, "level_complete");
    EXPECT_EQ(events[1].params, levelParams(1, "1.0"));
}

TEST_F(AnalyticsTest, WithoutADataFolderNothingIsWritten) {
    auto w = launch(false);
    Analytics& a = w->system<Analytics>();
    // The event is still accepted and kept in memory; only the file is left out.
    EXPECT_EQ(a.customEvent("level_start", levelParams(1, "1.0")), Analytics::kAccepted);
    EXPECT_EQ(a.events().size(), 1u);
    EXPECT_EQ(a.filePath(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(AnalyticsTest, ProgressSenderLogsThenFailsOnARepeatedNameWithoutSending) {
    auto w = launch();
    auto& main = w->createObject("MainCode").addComponent<game::MainCode>();
    main.sendUACustomEvent_INT_STR("level_start", "level_index", 3, "dl_version", "1.0");
    // The repeated name makes the sender throw before anything reaches the service. Its log line
    // is written earlier, so the log shows both calls while only the first is kept as an event.
    EXPECT_THROW(main.sendUACustomEvent_INT_STR("level_start", "level_index", 4, "level_index", "1.0"),
                 std::invalid_argument);
    EXPECT_TRUE(w->log().contains("level_start=level_index:3,dl_version:1.0"));
    EXPECT_TRUE(w->log().contains("level_start=level_index:4,level_index:1.0"));
    const auto& events = w->system<Analytics>().events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].params, levelParams(3, "1.0"));
}

}  // namespace
