// The SQLite store on disk: nothing is written before a commit, commits reach other
// connections and processes, a failed commit keeps its changes, and an unusable file is moved
// aside untouched while play starts with an empty store.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"
#include "store_test_dir.h"

namespace fs = std::filesystem;
using engine::SqliteStore;
using store_testing::readBytes;
using store_testing::TempDir;
using store_testing::writeBytes;

namespace {

class SqliteStoreTest : public testing::Test {
protected:
    SqliteStoreTest() {
        log.setEchoToStderr(false);
        log.setCapture(true);
    }
    std::unique_ptr<SqliteStore> open() {
        std::string error;
        auto s = SqliteStore::open(path, log, error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    /// Sets the 259 keys of one progress save, every value derived from GEN.
    static void setProgress(engine::KeyValueStore& s, int gen) {
        s.setInt("data_active_count", gen);
        s.setString("data_dl_version", "v" + std::to_string(gen));
        s.setInt("data_current_stage", gen);
        for (int i = 0; i < 256; ++i) s.setInt("data_stage_status[" + std::to_string(i) + "]", gen + i);
    }
    static ::testing::AssertionResult holdsProgress(const engine::KeyValueStore& s, int gen) {
        if (s.getInt("data_active_count", -1) != gen || s.getString("data_dl_version") != "v" + std::to_string(gen) ||
            s.getInt("data_current_stage", -1) != gen)
            return ::testing::AssertionFailure() << "named keys do not hold generation " << gen;
        for (int i = 0; i < 256; ++i)
            if (s.getInt("data_stage_status[" + std::to_string(i) + "]", -1) != gen + i)
                return ::testing::AssertionFailure() << "status " << i << " does not hold generation " << gen;
        return ::testing::AssertionSuccess();
    }
    /// Every file in the data folder other than the store's own.
    std::vector<std::string> movedFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            std::string name = e.path().filename().string();
            if (name.rfind("progress.db.corrupt-", 0) == 0) out.push_back(e.path().string());
        }
        return out;
    }

    TempDir dir;
    std::string path = dir.file("progress.db");
    engine::Log log;
};

TEST_F(SqliteStoreTest, NothingReachesTheFileBeforeCommit) {
    auto writer = open();
    ASSERT_TRUE(writer);
    setProgress(*writer, 3);
    EXPECT_TRUE(writer->dirty());
    {
        auto other = open();
        ASSERT_TRUE(other);
        EXPECT_FALSE(other->hasKey("data_active_count"));
    }
    ASSERT_TRUE(writer->commit());
    EXPECT_FALSE(writer->dirty());
    auto other = open();
    ASSERT_TRUE(other);
    EXPECT_TRUE(holdsProgress(*other, 3));

    // Changes never committed are gone with the store.
    writer->setInt("data_active_count", 99);
    writer.reset();
    EXPECT_TRUE(holdsProgress(*open(), 3));
}

TEST_F(SqliteStoreTest, LaterCommitsCarryChangesDeletionsAndTypeSwaps) {
    {
        auto s = open();
        setProgress(*s, 1);
        s->setInt("check", 1);
        s->setInt("swap", 5);
        ASSERT_TRUE(s->commit());
        setProgress(*s, 2);
        s->deleteKey("check");
        s->setString("swap", "five");
        ASSERT_TRUE(s->commit());
        s->setInt("check", 7);
        s->deleteKey("check");  // set and deleted again before a commit: stays deleted
        ASSERT_TRUE(s->commit());
    }
    auto s = open();
    EXPECT_TRUE(holdsProgress(*s, 2));
    EXPECT_FALSE(s->hasKey("check"));
    EXPECT_EQ(s->getString("swap"), "five");
    EXPECT_EQ(s->getInt("swap", -1), -1);
    EXPECT_EQ(s->movedAsidePath(), "");
    EXPECT_TRUE(movedFiles().empty());
}

int runChild(const std::function<bool()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SqliteStoreTest, ValuesPersistAcrossProcesses) {
    ASSERT_EQ(runChild([&] {
                  engine::Log quiet;
                  quiet.setEchoToStderr(false);
                  std::string error;
                  auto s = SqliteStore::open(path, quiet, error);
                  if (!s) return false;
                  setProgress(*s, 11);
                  return s->commit();
              }),
              0);
    {
        auto s = open();
        ASSERT_TRUE(s);
        EXPECT_TRUE(holdsProgress(*s, 11));
        setProgress(*s, 12);
        ASSERT_TRUE(s->commit());
    }
    EXPECT_EQ(runChild([&] {
                  engine::Log quiet;
                  quiet.setEchoToStderr(false);
                  std::string error;
                  auto s = SqliteStore::open(path, quiet, error);
                  return s && holdsProgress(*s, 12);
              }),
              0);
}

TEST_F(SqliteStoreTest, FailedCommitReportsFailureAndKeepsChangesPending) {
    {
        auto s = open();
        s->setInt("small", 1);
        ASSERT_TRUE(s->commit());
    }
    // The child may not grow any file past its current size, so the commit cannot be written.
    int rc = runChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        engine::Log childLog;
        childLog.setEchoToStderr(false);
        childLog.setCapture(true);
        std::string error;
        auto s = SqliteStore::open(path, childLog, error);
        if (!s) return false;
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        rlimit tight = lim;
        tight.rlim_cur = 64 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &tight) != 0) return false;
        s->setString("big", std::string(512 * 1024, 'x'));
        s->setInt("small", 2);
        bool failed = !s->commit() && !s->commit();
        bool pending = s->dirty() && s->getInt("small") == 2;
        bool loggedOnce = childLog.captured().size() == 1;
        setrlimit(RLIMIT_FSIZE, &lim);
        return failed && pending && loggedOnce && s->commit() && !s->dirty();
    });
    ASSERT_EQ(rc, 0);
    auto s = open();
    EXPECT_EQ(s->getInt("small"), 2);
    EXPECT_EQ(s->getString("big").size(), 512u * 1024u);
}

TEST_F(SqliteStoreTest, FolderThatCannotHoldAStoreIsAnError) {
    std::string error;
    auto s = SqliteStore::open(dir.file("missing/progress.db"), log, error);
    EXPECT_FALSE(s);
    EXPECT_NE(error.find("missing/progress.db"), std::string::npos) << error;
    EXPECT_TRUE(log.captured().empty());
}

TEST_F(SqliteStoreTest, EmptyFileIsAFreshStoreNotADamagedOne) {
    writeBytes(path, "");
    auto s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->movedAsidePath(), "");
    s->setInt("check", 1);
    EXPECT_TRUE(s->commit());
    EXPECT_TRUE(movedFiles().empty());
}

// ---- unusable files ------------------------------------------------------------------------

/// A sound store with the progress keys, closed (checkpointed) so the file stands alone.
void makeSoundStore(const std::string& path) {
    engine::Log quiet;
    quiet.setEchoToStderr(false);
    std::string error;
    auto s = SqliteStore::open(path, quiet, error);
    ASSERT_TRUE(s) << error;
    for (int i = 0; i < 256; ++i) s->setString("data_stage_status[" + std::to_string(i) + "]", std::string(40, 'a' + i % 26));
    ASSERT_TRUE(s->commit());
}

struct DamageCase {
    const char* name;
    void (*damage)(const std::string& path);
};

void writeGarbage(const std::string& path) { writeBytes(path, "this is not a database, just some text\n\x01\x02\x03"); }
void writeZeros(const std::string& path) { writeBytes(path, std::string(8192, '\0')); }
void otherSchemaVersion(const std::string& path) {
    makeSoundStore(path);
    std::string bytes = readBytes(path);
    ASSERT_GT(bytes.size(), 64u);
    bytes[63] = 7;  // the header's user version, big-endian at offset 60
    writeBytes(path, bytes);
}
void scribbleOverTablePages(const std::string& path) {
    makeSoundStore(path);
    std::string bytes = readBytes(path);
    ASSERT_GE(bytes.size(), 3u * 4096u);
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
    writeBytes(path, bytes);
}
void truncateMidway(const std::string& path) {
    makeSoundStore(path);
    std::string bytes = readBytes(path);
    writeBytes(path, bytes.substr(0, bytes.size() / 2 + 100));
}

class DamagedStore : public SqliteStoreTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStore, IsMovedAsideIntactAndPlayStartsFresh) {
    GetParam().damage(path);
    if (HasFatalFailure()) return;
    const std::string original = readBytes(path);

    auto s = open();
    ASSERT_TRUE(s);
    int keys = 0;
    s->forEach([&](const std::string&, engine::KeyValueStore::Type, int, const std::string&) { ++keys; });
    EXPECT_EQ(keys, 0);

    const std::vector<std::string> moved = movedFiles();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(s->movedAsidePath(), moved[0]);
    EXPECT_EQ(readBytes(moved[0]), original) << "the damaged file is kept byte for byte";
    ASSERT_EQ(log.captured().size(), 1u);
    EXPECT_NE(log.captured()[0].find(moved[0]), std::string::npos) << log.captured()[0];

    // The fresh store works and survives a reopen without being taken for damaged again.
    s->setInt("check", 1);
    ASSERT_TRUE(s->commit());
    s.reset();
    s = open();
    EXPECT_EQ(s->getInt("check"), 1);
    EXPECT_EQ(s->movedAsidePath(), "");
    EXPECT_EQ(movedFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStore,
                         testing::Values(DamageCase{"Garbage", writeGarbage}, DamageCase{"Zeros", writeZeros},
                                         DamageCase{"OtherSchemaVersion", otherSchemaVersion},
                                         DamageCase{"ScribbledPages", scribbleOverTablePages},
                                         DamageCase{"Truncated", truncateMidway}),
                         [](const testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

TEST_F(SqliteStoreTest, ASecondDamagedFileNeverOverwritesTheFirst) {
    writeGarbage(path);
    ASSERT_TRUE(open());
    writeBytes(path, "second garbage");
    ASSERT_TRUE(open());
    std::vector<std::string> moved = movedFiles();
    ASSERT_EQ(moved.size(), 2u);
    std::vector<std::string> contents = {readBytes(moved[0]), readBytes(moved[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], "second garbage");
    EXPECT_EQ(contents[1].rfind("this is not a database", 0), 0u);
}

}  // namespace
