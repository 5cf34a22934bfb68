// The application controller's start-up: first launch, later launches, a lost "check" key, and
// the progress events with their log lines.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/store/memory_store.h"
#include "game/flow/main_code.h"
#include "sdk/analytics.h"

using game::MainCode;

namespace {

/// One launch of the application over a store that outlives it.
struct Launch {
    // Log capture, version and store are all set before the component is added, so the start-up
    // sees them and its first lines are caught. The single frame then runs the start-up to its
    // end.
    explicit Launch(engine::KeyValueStore& store, std::string version = "1.0") {
        world.log().setEchoToStderr(false);
        world.log().setCapture(true);
        world.application().version = std::move(version);
        // The world gets only a pointer. The test owns the store, which is how a second Launch can
        // read what the first one saved.
        world.setStore(&store);
        engine::Object& o = world.createObject("MainCode");
        main = &o.addComponent<MainCode>();
        o.addComponent<game::DontDestroyCode>();
        world.frame(1.0 / 60.0);
    }
    engine::World world;
    // Points into an object of the world above, so it is valid only as long as this Launch.
    MainCode* main = nullptr;
};

std::size_t keyCount(const engine::KeyValueStore& store) {
    std::size_t n = 0;
    store.forEach([&](const std::string&, engine::KeyValueStore::Type, int, const std::string&) { ++n; });
    return n;
}

TEST(MainCodeStartup, FirstLaunchInitialisesAndSavesEveryKey) {
    engine::MemoryStore store;
    Launch l(store, "1.0.0");
    const auto& lines = l.world.log().captured();
    // The lines are indexed next, so a log that is too short must stop the test here.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "=== RESET DATA ===");
    EXPECT_EQ(lines[1], "=== SAVE DATA ===");
    EXPECT_EQ(store.getInt("check"), 1);
    EXPECT_EQ(store.getInt("data_active_count"), 1);
    EXPECT_EQ(store.getInt("data_current_stage"), 1);
    EXPECT_EQ(store.getString("data_dl_version"), "1.0.0");
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(store.hasKey(MainCode::statusKey(i))) << i;
        // The default of -1 differs from the expected 0, so a value that was never written cannot
        // pass as a saved one.
        EXPECT_EQ(store.getInt(MainCode::statusKey(i), -1), 0);
    }
    // 256 status keys and the four checked above: "check", the launch count, the current stage and
    // the version. An additional key would fail here.
    EXPECT_EQ(keyCount(store), 260u);
    EXPECT_EQ(MainCode::statusKey(255), "data_stage_status[255]");
    EXPECT_EQ(l.world.time().timeScale, 1.0f);
    EXPECT_EQ(l.world.time().targetFrameRate, 60);
    EXPECT_EQ(l.world.time().vSyncCount, 0);
    EXPECT_TRUE(l.world.survivesSceneLoads(*l.world.find("MainCode")));
}

TEST(MainCodeStartup, LaterLaunchCountsAndKeepsTheFirstVersion) {
    engine::MemoryStore store;
    { Launch first(store, "1.0"); }
    // Written straight into the store between two launches, standing for progress made in the
    // first.
    store.setInt("data_current_stage", 5);
    store.setInt(MainCode::statusKey(4), 2);
    Launch second(store, "2.0");
    EXPECT_TRUE(second.world.log().contains("=== CONTINUE DATA ==="));
    EXPECT_FALSE(second.world.log().contains("=== RESET DATA ==="));
    EXPECT_EQ(store.getInt("data_active_count"), 2);
    // The second launch runs as "2.0", yet the version of the first one stays, while the count has
    // gone from 1 to 2.
    EXPECT_EQ(store.getString("data_dl_version"), "1.0");
    EXPECT_EQ(second.main->data_current_stage, 5);
    EXPECT_EQ(second.main->data_stage_status[4], 2);
    EXPECT_EQ(second.main->current_stage, 1);  // every launch starts at 1
}

// "check" alone decides whether there is saved data. The stage and status are still in the store
// when the second launch starts, and are overwritten by the reset; the count starts again at 1 and
// does not go to 2.
TEST(MainCodeStartup, LosingOnlyCheckStartsOver) {
    engine::MemoryStore store;
    { Launch first(store); }
    store.setInt("data_current_stage", 9);
    store.setInt(MainCode::statusKey(3), 2);
    store.deleteKey("check");
    Launch again(store);
    EXPECT_TRUE(again.world.log().contains("=== RESET DATA ==="));
    EXPECT_EQ(store.getInt("data_current_stage"), 1);
    EXPECT_EQ(store.getInt(MainCode::statusKey(3)), 0);
    EXPECT_EQ(store.getInt("data_active_count"), 1);
}

TEST(MainCodeStartup, StoredValuesAreTakenAsTheyAre) {
    engine::MemoryStore store;
    store.setInt("check", 1);
    store.setInt("data_current_stage", 99);
    Launch l(store);
    // The stage is not limited to a valid range. The keys that are missing read as an empty
    // version and a count of 0, which this launch raises to 1.
    EXPECT_EQ(l.main->data_current_stage, 99);
    EXPECT_EQ(l.main->data_dl_version, "");
    EXPECT_EQ(store.getInt("data_active_count"), 1);
}

TEST(MainCodeSave, EveryChangeSinceTheLastSaveReachesTheStore) {
    engine::MemoryStore store;
    Launch l(store);
    // Changed after a save, in either direction, and changed back before the next one.
    l.main->data_stage_status[7] = 2;
    // Slot 7 goes 0, 2, 0: a save that compared with the values read at launch would see no change
    // and leave 2 in the store. Slot 200 goes to 3 and back to 1 between saves, so the stored 1 is
    // already right.
    l.main->data_stage_status[200] = 1;
    l.main->saveData();
    l.main->data_stage_status[7] = 0;
    l.main->data_stage_status[8] = 1;
    l.main->data_stage_status[200] = 3;
    l.main->data_stage_status[200] = 1;
    l.main->saveData();
    // All 256 slots are compared, so a save that disturbs one nobody changed fails as well.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(store.getInt(MainCode::statusKey(i), -1), l.main->data_stage_status[static_cast<std::size_t>(i)]) << i;
}

TEST(MainCodeSave, TheFirstSaveOfALaunchRepairsWhatItCouldNotRead) {
    engine::MemoryStore store;
    { Launch first(store); }
    // Unreadable as a number: read as 0, and written back as one by the next launch's save.
    store.setString(MainCode::statusKey(5), "garbage");
    Launch again(store);
    EXPECT_EQ(again.main->data_stage_status[5], 0);
    // In memory the slot is 0, the same as a status that was never touched, so the first save
    // cannot go by changed values alone. It has to write the slot for a number to be found here.
    EXPECT_EQ(store.getInt(MainCode::statusKey(5), -1), 0);
}

TEST(MainCodeEvents, LogLineThenEventWithTypedParameters) {
    engine::MemoryStore store;
    Launch l(store, "1.0");
    l.main->sendUACustomEvent_INT_STR("level_start", "level_index", 3, "dl_version", "1.0");
    l.main->sendUACustomEvent_STR("s", "k", "v");
    l.main->sendUACustomEvent_INT("i", "k", -7);
    // The line is name=key:value, with further pairs joined by commas, and it is the same for
    // numbers and text.
    EXPECT_TRUE(l.world.log().contains("level_start=level_index:3,dl_version:1.0"));
    EXPECT_TRUE(l.world.log().contains("s=k:v"));
    EXPECT_TRUE(l.world.log().contains("i=k:-7"));
    const auto& events = l.world.system<sdk::Analytics>().events();
    // Exactly the three sent here, so the start-up itself sends no event.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "level_start");
    using Entries = std::vector<std::pair<std::string, sdk::EventParams::Value>>;
    // The kind of value counts as well as its content: 3 must arrive as an integer and "1.0" as
    // text.
    EXPECT_EQ(events[0].params.entries(), (Entries{{"level_index", 3}, {"dl_version", std::string("1.0")}}));
    EXPECT_EQ(events[1].params.entries(), (Entries{{"k", std::string("v")}}));
    EXPECT_EQ(events[2].params.entries(), (Entries{{"k", -7}}));
}

TEST(MainCodeEvents, RefusalIsIgnoredAndTheNextEventGoesOut) {
    engine::MemoryStore store;
    Launch l(store);
    auto& analytics = l.world.system<sdk::Analytics>();
    // Refuses one event only. The caller sees no exception, and the log line is still written.
    analytics.failNext(sdk::Analytics::kRefusedInvalid);
    EXPECT_NO_THROW(l.main->sendUACustomEvent_INT_STR("level_start", "level_index", 2, "dl_version", "1.0"));
    EXPECT_TRUE(l.world.log().contains("level_start=level_index:2,dl_version:1.0"));
    EXPECT_TRUE(analytics.events().empty());
    l.main->sendUACustomEvent_INT_STR("level_start", "level_index", 2, "dl_version", "1.0");
    // One and not two: the refused event is not kept and sent again later.
    EXPECT_EQ(analytics.events().size(), 1u);
}

TEST(MainCodeEvents, EmptyVersionIsSentAsAnEmptyString) {
    engine::MemoryStore store;
    Launch l(store, "");
    l.main->sendUACustomEvent_INT_STR("level_start", "level_index", 1, "dl_version", "");
    EXPECT_TRUE(l.world.log().contains("level_start=level_index:1,dl_version:"));
    const auto& events = l.world.system<sdk::Analytics>().events();
    ASSERT_EQ(events.size(), 1u);
    // A null result would mean that the parameter was dropped, so this check separates a missing
    // version from an empty one.
    const sdk::EventParams::Value* version = events[0].params.find("dl_version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(*version, sdk::EventParams::Value(std::string()));
}

TEST(MainCodeEvents, RepeatedParameterNameFailsAfterTheLogLineAndSendsNothing) {
    engine::MemoryStore store;
    Launch l(store);
    // The repeated name is reported to the caller by an exception, unlike a refusal by the
    // service. The log line is already out by then, and no event goes out with only the first
    // value.
    EXPECT_THROW(l.main->sendUACustomEvent_INT_STR("e", "a", 1, "a", "x"), std::invalid_argument);
    EXPECT_TRUE(l.world.log().contains("e=a:1,a:x"));
    EXPECT_TRUE(l.world.system<sdk::Analytics>().events().empty());
}

}  // namespace
