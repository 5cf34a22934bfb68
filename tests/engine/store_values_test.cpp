// Typed values, fallbacks, deletion, dirty tracking and key order, for both store kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "store_test_dir.h"

using engine::KeyValueStore;

namespace {

struct StoreCase {
    const char* name;
    bool durable;
};

// Runs each test once per store kind through the common interface. The store is declared last and
// so destroyed first, while the log and folder it was opened with still exist.
class StoreValues : public testing::TestWithParam<StoreCase> {
protected:
    void SetUp() override {
        log_.setEchoToStderr(false);
        log_.setCapture(true);
        if (GetParam().durable) reopen();
        else store_ = std::make_unique<engine::MemoryStore>();
    }
    /// The durable kind reads everything back from its file; the memory kind stays as it is.
    void reopen() {
        if (!GetParam().durable) return;
        // The old store goes first, so its file is closed and the new one can only know what was
        // committed.
        store_.reset();
        std::string error;
        store_ = engine::SqliteStore::open(dir_.file("progress.db"), log_, error);
        ASSERT_TRUE(store_) << error;
    }
    KeyValueStore& store() { return *store_; }

    store_testing::TempDir dir_;
    engine::Log log_;
    std::unique_ptr<KeyValueStore> store_;
};

TEST_P(StoreValues, AbsentKeysReadAsFallbacks) {
    EXPECT_EQ(store().getInt("check"), 0);
    EXPECT_EQ(store().getInt("check", -7), -7);
    EXPECT_EQ(store().getString("data_dl_version"), "");
    EXPECT_EQ(store().getString("data_dl_version", "none"), "none");
    EXPECT_FALSE(store().hasKey("check"));
    EXPECT_FALSE(store().dirty());
}

TEST_P(StoreValues, KeyHoldsOneTypeAtATime) {
    store().setInt("k", 42);
    EXPECT_EQ(store().getInt("k"), 42);
    EXPECT_EQ(store().getString("k", "fb"), "fb");

    store().setString("k", "text");
    EXPECT_EQ(store().getString("k"), "text");
    EXPECT_EQ(store().getInt("k", 5), 5);

    store().setInt("k", 0);
    // A stored 0 is a value like any other and must not be mistaken for an absent key, hence the
    // fallback of 9.
    EXPECT_EQ(store().getInt("k", 9), 0);
    EXPECT_EQ(store().getString("k", "fb"), "fb");
}

TEST_P(StoreValues, ExtremeAndOddValuesSurviveACommit) {
    // The length is given because the string holds a zero byte: without it, construction would
    // stop after the "a". All 5 bytes must survive, as a value and as a key.
    const std::string bytes("a\0b\xff\x01", 5);
    store().setInt("min", INT32_MIN);
    store().setInt("max", INT32_MAX);
    store().setString("empty", "");
    store().setString("bytes", bytes);
    store().setString(bytes, "odd key");
    // The quote would end an SQL literal if the key were pasted into a statement, so this key must
    // come back unchanged.
    store().setString("quote'); DROP TABLE kv; --", "x");
    ASSERT_TRUE(store().commit());
    reopen();
    EXPECT_EQ(store().getInt("min", 1), INT32_MIN);
    EXPECT_EQ(store().getInt("max"), INT32_MAX);
    EXPECT_TRUE(store().hasKey("empty"));
    EXPECT_EQ(store().getString("empty", "fb"), "");
    EXPECT_EQ(store().getString("bytes"), bytes);
    EXPECT_EQ(store().getString(bytes), "odd key");
    EXPECT_EQ(store().getString("quote'); DROP TABLE kv; --"), "x");
}

TEST_P(StoreValues, DirtyOnlyForRealChanges) {
    store().setInt("a", 1);
    EXPECT_TRUE(store().dirty());
    ASSERT_TRUE(store().commit());
    EXPECT_FALSE(store().dirty());

    // Changes are judged by comparison with what is held, not by the call itself, so repeating a
    // value or deleting an unknown key leaves nothing to commit.
    store().setInt("a", 1);
    EXPECT_FALSE(store().dirty()) << "setting the stored value again is no change";
    store().deleteKey("never-there");
    EXPECT_FALSE(store().dirty());

    store().setString("a", "1");
    EXPECT_TRUE(store().dirty()) << "a type change is a change";
    ASSERT_TRUE(store().commit());
    store().deleteKey("a");
    EXPECT_TRUE(store().dirty());
    EXPECT_FALSE(store().hasKey("a"));
    EXPECT_EQ(store().getString("a", "gone"), "gone");
    EXPECT_TRUE(store().commit());
    EXPECT_TRUE(store().commit()) << "an empty commit succeeds";
    // The deletion must have reached the file as well: a durable store would otherwise bring the
    // key back here.
    reopen();
    EXPECT_FALSE(store().hasKey("a"));
}

TEST_P(StoreValues, ForEachVisitsKeysInByteOrder) {
    // Given out of order on purpose. By bytes "[10]" comes before "[2]", because '1' is less than
    // '2', and a key comes before its own extensions.
    const std::vector<std::string> keys = {"b", "a", "data_stage_status[10]", "data_stage_status[2]",
                                           "B", "\xc3\xa9", "a\x01", ""};
    for (const auto& k : keys) store().setInt(k, 1);
    store().setString("s", "v");
    ASSERT_TRUE(store().commit());
    reopen();
    std::vector<std::string> seen;
    std::vector<KeyValueStore::Type> types;
    store().forEach([&](const std::string& key, KeyValueStore::Type type, int, const std::string&) {
        seen.push_back(key);
        types.push_back(type);
    });
    // The key starting with byte 0xC3 belongs last: bytes compare as unsigned, whereas signed ones
    // would put it near the front.
    const std::vector<std::string> expected = {"", "B", "a", "a\x01", "b", "data_stage_status[10]",
                                               "data_stage_status[2]", "s", "\xc3\xa9"};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(types.size(), expected.size());
    // Position 7 is "s", the one string key, and position 0 is the empty key.
    EXPECT_EQ(types[7], KeyValueStore::Type::String);
    EXPECT_EQ(types[0], KeyValueStore::Type::Int);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreValues,
                         testing::Values(StoreCase{"Memory", false}, StoreCase{"Sqlite", true}),
                         [](const testing::TestParamInfo<StoreCase>& p) { return std::string(p.param.name); });

}  // namespace
