// The SQLite store on disk: nothing is written before a commit, commits reach other
// connections and processes, a failed commit keeps its changes, and a file is used for what it
// still holds: a bad value costs only its own key, a newer version's file is read and never
// written, and only a file SQLite cannot use is moved aside, untouched, keeping what it gave.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"
#include "store_sql.h"
#include "store_test_dir.h"

namespace fs = std::filesystem;
using engine::SqliteStore;
using store_testing::readBytes;
using store_testing::TempDir;
using store_testing::writeBytes;

namespace {

// Gives each test its own folder, store path and captured log, so a test can count log lines from
// zero. Stores are locals of the test bodies, so they close before the fixture removes the folder.
class SqliteStoreTest : public testing::Test {
protected:
    SqliteStoreTest() {
        log.setEchoToStderr(false);
        log.setCapture(true);
    }
    // A failed open is reported with its message but does not stop the test: the result is then
    // null, and a caller that cannot go on without a store must assert it.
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
        // Neighbouring statuses differ (generation 4 puts 14 in slot 10), so a value that lands
        // under the wrong key is noticed as well as a lost one.
        for (int i = 0; i < 256; ++i) s.setInt("data_stage_status[" + std::to_string(i) + "]", gen + i);
    }
    static ::testing::AssertionResult holdsProgress(const engine::KeyValueStore& s, int gen) {
        // The fallback -1 is never written by the generations used here, so an absent key fails
        // the comparison instead of passing by chance.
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
            // Only names that begin with this prefix count, which leaves out the database and
            // SQLite's side files such as -wal or -journal. The folder is listed in no fixed
            // order, so callers must not rely on which entry comes first.
            if (name.rfind("progress.db.corrupt-", 0) == 0) out.push_back(e.path().string());
        }
        return out;
    }

    TempDir dir;
    // Built from dir, so it has to stay declared after it: members are initialised in the order of
    // their declaration.
    std::string path = dir.file("progress.db");
    engine::Log log;
};

TEST_F(SqliteStoreTest, NothingReachesTheFileBeforeCommit) {
    auto writer = open();
    ASSERT_TRUE(writer);
    setProgress(*writer, 3);
    EXPECT_TRUE(writer->dirty());
    {
        // A second connection while the writer is still open sees only what is in the file, not
        // the writer's 259 pending keys.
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
    // Destroying the store must not act as a hidden commit: the 99 is dropped and the file still
    // holds generation 3.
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
        // The second commit mixes overwritten values, a deletion and a key that changes from
        // integer to string, so all three kinds of change must travel together.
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
    // After the swap the old integer 5 must not shine through: a string key read as an integer
    // gives the fallback.
    EXPECT_EQ(s->getInt("swap", -1), -1);
    EXPECT_EQ(s->movedAsidePath(), "");
    EXPECT_TRUE(movedFiles().empty());
}

// Runs the body in a forked process and returns 0 for true, 1 for false, or 128 plus the signal
// number if it was killed (signal 11 gives 139). The callers close their stores first, because an
// SQLite connection must not be carried across a fork.
int runChild(const std::function<bool()>& body) {
    pid_t pid = fork();
    // _exit leaves without running the destructors and exit handlers inherited from the parent, so
    // the child cannot remove the test folder or go on as a second test run. The body's own
    // locals, its store among them, are already destroyed by then.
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
    // The other direction: a new process must find what this one saved over the first child's
    // values.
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
        // By default this signal kills a process that writes past its file size limit. Ignored,
        // the write fails with an error instead, which SQLite can hand back to the store.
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
        // Only the soft limit is lowered, so the child may raise it again later. The limit is
        // 65536 bytes, and the 524288-byte string set below cannot fit under it.
        tight.rlim_cur = 64 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &tight) != 0) return false;
        s->setString("big", std::string(512 * 1024, 'x'));
        s->setInt("small", 2);
        // The second attempt must fail as well: a first failure that dropped the changes would
        // leave nothing to write, and the second commit would then succeed.
        bool failed = !s->commit() && !s->commit();
        bool pending = s->dirty() && s->getInt("small") == 2;
        // Two failed commits may leave only one captured line, so a store that keeps failing does
        // not fill the log.
        bool loggedOnce = childLog.captured().size() == 1;
        setrlimit(RLIMIT_FSIZE, &lim);
        // With the limit lifted, the same pending changes must go through without being set again.
        // The parent then checks both values in the file.
        return failed && pending && loggedOnce && s->commit() && !s->dirty();
    });
    ASSERT_EQ(rc, 0);
    auto s = open();
    EXPECT_EQ(s->getInt("small"), 2);
    EXPECT_EQ(s->getString("big").size(), 512u * 1024u);
}

TEST_F(SqliteStoreTest, FolderThatCannotHoldAStoreIsAnError) {
    std::string error;
    // Nothing creates the missing folder. The failure comes back as a null store and a message
    // naming the path, and the log stays empty because the caller has the message.
    auto s = SqliteStore::open(dir.file("missing/progress.db"), log, error);
    EXPECT_FALSE(s);
    EXPECT_NE(error.find("missing/progress.db"), std::string::npos) << error;
    EXPECT_TRUE(log.captured().empty());
}

TEST_F(SqliteStoreTest, EmptyFileIsAFreshStoreNotADamagedOne) {
    // SQLite takes a file of zero bytes for a new, empty database, so there is nothing here to
    // move aside.
    writeBytes(path, "");
    auto s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->movedAsidePath(), "");
    s->setInt("check", 1);
    EXPECT_TRUE(s->commit());
    EXPECT_TRUE(movedFiles().empty());
}

// ---- files that cannot be used as they stand ----------------------------------------------

std::string statusKey(int i) { return "data_stage_status[" + std::to_string(i) + "]"; }
// Forty times one letter, chosen by the index: 0 gives 'a', 27 gives 'b'. The 256 values take
// 10240 bytes before any keys, so the rows spread over several 4096-byte pages and damage can hit
// some of them.
std::string statusValue(int i) { return std::string(40, static_cast<char>('a' + i % 26)); }

/// A sound store with 256 string keys, closed (checkpointed) so the file stands alone.
void makeSoundStore(const std::string& path) {
    engine::Log quiet;
    quiet.setEchoToStderr(false);
    std::string error;
    auto s = SqliteStore::open(path, quiet, error);
    ASSERT_TRUE(s) << error;
    for (int i = 0; i < 256; ++i) s->setString(statusKey(i), statusValue(i));
    ASSERT_TRUE(s->commit());
}

// One way to spoil a store: the function receives only the path and leaves the finished file
// there, with every connection closed. The name becomes part of the test's name.
struct DamageCase {
    const char* name;
    void (*damage)(const std::string& path);
};

// Lacks the header that every SQLite database starts with.
void writeGarbage(const std::string& path) { writeBytes(path, "this is not a database, just some text\n\x01\x02\x03"); }
void writeZeros(const std::string& path) { writeBytes(path, std::string(8192, '\0')); }
// Leaves the first 4096 bytes alone, so the header stays in place and the damage lies in the pages
// after it.
void scribbleOverTablePages(const std::string& path) {
    makeSoundStore(path);
    std::string bytes = readBytes(path);
    // At least two pages must follow the first, or there would be too little to spoil.
    ASSERT_GE(bytes.size(), 3u * 4096u);
    // The pattern depends only on the position, so each run damages the file alike: byte 4096
    // becomes 0xA5 and byte 4097 becomes 0xBA.
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
    writeBytes(path, bytes);
}
void truncateMidway(const std::string& path) {
    makeSoundStore(path);
    std::string bytes = readBytes(path);
    // The extra 100 bytes put the cut inside a page. A file of five 4096-byte pages, 20480 bytes,
    // would end at 10340, within its third page, while its header still describes the full length.
    writeBytes(path, bytes.substr(0, bytes.size() / 2 + 100));
}
// A perfectly valid database that lacks the store's table, with its version number left at 0.
void foreignDatabase(const std::string& path) {
    store_testing::Sql db(path);
    db.run("CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes(body) VALUES('hello')");
}
void tableWithoutKey(const std::string& path) {
    store_testing::Sql db(path);
    // The column names and version number fit, but nothing makes the key column unique. The row
    // can still be read, which is why the test below accepts a "check" of 1.
    db.run("CREATE TABLE kv(key TEXT, type INTEGER, ival INTEGER, sval TEXT); PRAGMA user_version = 1;"
           "INSERT INTO kv VALUES('check', 0, 1, NULL)");
}

// The store table's name given to a query of the file's own, one that never ends.
void endlessView(const std::string& path) {
    // The recursion counts up from 1 and has no end, while the filter asks for a negative x. No
    // row ever comes out, so a plain read of this view would neither return nor fail.
    store_testing::Sql db(path);
    db.run("CREATE VIEW kv(key, type, ival, sval) AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
           "SELECT 'check', 0, x, NULL FROM c WHERE x < 0; PRAGMA user_version = 1");
}
// A sound store with a trigger of its own that would empty it at the next save.
void tableWithATrigger(const std::string& path) {
    // The rows stay readable, since only an insert fires the trigger. It then deletes every row,
    // including the one just inserted.
    makeSoundStore(path);
    store_testing::Sql db(path);
    db.run("CREATE TRIGGER wipe AFTER INSERT ON kv BEGIN DELETE FROM kv; END");
}

// Adds a parameter to the plain fixture, so these tests share its helpers and folder handling with
// the unparameterised ones.
class DamagedStore : public SqliteStoreTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStore, IsMovedAsideIntactKeepingWhatItStillGave) {
    GetParam().damage(path);
    // A failed ASSERT inside the damage function returns from that function only, so the test has
    // to stop itself here.
    if (HasFatalFailure()) return;
    // Taken before the store is opened, as the measure for the byte-for-byte comparison of the
    // moved file.
    const std::string original = readBytes(path);

    auto s = open();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->readOnly());
    // Whatever could still be read is exactly what was written.
    s->forEach([&](const std::string& key, engine::KeyValueStore::Type, int i, const std::string& v) {
        // The prefix "data_stage_status[" has 18 characters, so key 27 leaves "27]", which stoi
        // reads as 27. Keys may be missing, but one that is present must have its exact value.
        if (key == "check") EXPECT_EQ(i, 1);
        else EXPECT_EQ(v, statusValue(std::stoi(key.substr(18)))) << key;
    });

    const std::vector<std::string> moved = movedFiles();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(s->movedAsidePath(), moved[0]);
    EXPECT_EQ(readBytes(moved[0]), original) << "the damaged file is kept byte for byte";
    ASSERT_FALSE(log.captured().empty());
    EXPECT_NE(log.captured()[0].find(moved[0]), std::string::npos) << log.captured()[0];

    // The fresh store works and survives a reopen without being taken for damaged again.
    s->setInt("check", 1);
    ASSERT_TRUE(s->commit());
    // How many keys survive depends on the damage, so the count is taken here, with "check"
    // included, and compared after the reopen instead of with a fixed number.
    int keys = 0;
    s->forEach([&](const std::string&, engine::KeyValueStore::Type, int, const std::string&) { ++keys; });
    s.reset();
    // Drops the lines about the first opening, so the final check speaks for the reopen alone.
    log.clearCaptured();
    s = open();
    EXPECT_EQ(s->getInt("check"), 1);
    int reopened = 0;
    s->forEach([&](const std::string&, engine::KeyValueStore::Type, int, const std::string&) { ++reopened; });
    EXPECT_EQ(reopened, keys) << "what was kept from the damaged file was saved in the fresh one";
    EXPECT_EQ(s->movedAsidePath(), "");
    EXPECT_EQ(movedFiles().size(), 1u);
    EXPECT_TRUE(log.captured().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStore,
                         testing::Values(DamageCase{"Garbage", writeGarbage}, DamageCase{"Zeros", writeZeros},
                                         DamageCase{"ScribbledPages", scribbleOverTablePages},
                                         DamageCase{"Truncated", truncateMidway},
                                         DamageCase{"ForeignDatabase", foreignDatabase},
                                         DamageCase{"TableWithoutKey", tableWithoutKey},
                                         DamageCase{"EndlessView", endlessView},
                                         DamageCase{"TableWithATrigger", tableWithATrigger}),
                         [](const testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

TEST_F(SqliteStoreTest, ASecondDamagedFileNeverOverwritesTheFirst) {
    writeGarbage(path);
    // The store is a temporary and closes at the end of this statement, before the next line
    // writes garbage over the fresh file it left.
    ASSERT_TRUE(open());
    writeBytes(path, "second garbage");
    ASSERT_TRUE(open());
    std::vector<std::string> moved = movedFiles();
    ASSERT_EQ(moved.size(), 2u);
    std::vector<std::string> contents = {readBytes(moved[0]), readBytes(moved[1])};
    // The folder's listing order is not fixed, so the contents are sorted: "second" comes before
    // "this".
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], "second garbage");
    EXPECT_EQ(contents[1].rfind("this is not a database", 0), 0u);
}

// ---- one bad value ----------------------------------------------------------------------------

struct BadValue {
    const char* name;
    const char* key;  // the key spoiled
    const char* set;  // SQL columns to set on its row
    const char* said; // how the log line describes what it holds
};

class BadValueStore : public SqliteStoreTest, public testing::WithParamInterface<BadValue> {};

TEST_P(BadValueStore, CostsOnlyItsOwnKey) {
    {
        auto s = open();
        setProgress(*s, 4);
        s->setInt("check", 1);
        ASSERT_TRUE(s->commit());
    }
    {
        store_testing::Sql db(path);
        db.run(std::string("PRAGMA ignore_check_constraints = 1; UPDATE kv SET ") + GetParam().set +
               " WHERE key = '" + GetParam().key + "'");
    }
    const std::string key = GetParam().key;
    auto s = open();
    ASSERT_TRUE(s);
    EXPECT_TRUE(movedFiles().empty());
    EXPECT_FALSE(s->readOnly());
    // The spoiled key reads as absent (each reader's own default)...
    EXPECT_EQ(s->getInt(key, -7), -7);
    EXPECT_EQ(s->getString(key, "none"), "none");
    // The key still counts as present although both typed readers fall back and forEach passes
    // over it.
    EXPECT_TRUE(s->hasKey(key));
    // ...and every other key as it was saved.
    int keys = 0;
    s->forEach([&](const std::string&, engine::KeyValueStore::Type, int, const std::string&) { ++keys; });
    EXPECT_EQ(keys, 259);  // 260 saved, one spoiled
    EXPECT_EQ(s->getInt("check"), 1);
    for (int i = 0; i < 256; ++i)
        if (statusKey(i) != key) {
            EXPECT_EQ(s->getInt(statusKey(i), -1), 4 + i) << statusKey(i);
        }
    if (key != std::string("data_dl_version")) {
        EXPECT_EQ(s->getString("data_dl_version"), "v4");
    }
    // One line for the one bad value, even after several reads of it. It must give the key in
    // quotes and say what was found there.
    ASSERT_EQ(log.captured().size(), 1u);
    EXPECT_NE(log.captured()[0].find("\"" + key + "\""), std::string::npos) << log.captured()[0];
    EXPECT_NE(log.captured()[0].find(GetParam().said), std::string::npos) << log.captured()[0];

    // The next save of that key repairs it.
    s->setInt(key, 12);
    ASSERT_TRUE(s->commit());
    s.reset();
    log.clearCaptured();
    s = open();
    EXPECT_EQ(s->getInt(key, -1), 12);
    EXPECT_TRUE(log.captured().empty());
}

// 4294967296 is 2 to the power of 32, and its low 32 bits are all zero: cut down to an int it
// would pass as a believable 0, so the range must be checked before narrowing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BadValueStore,
    testing::Values(BadValue{"TextInAnInteger", "data_current_stage", "ival = 'five'", "text"},
                    BadValue{"RealInAnInteger", "data_current_stage", "ival = 2.5", "a real number"},
                    BadValue{"NullInAnInteger", "data_stage_status[3]", "ival = NULL", "no value"},
                    BadValue{"BeyondThirtyTwoBits", "data_active_count", "ival = 4294967296", "beyond 32 bits"},
                    BadValue{"BlobInAnInteger", "data_stage_status[255]", "ival = x'0102'", "a blob"},
                    BadValue{"BlobInAString", "data_dl_version", "sval = x'00ff'", "a blob"},
                    BadValue{"UnknownType", "data_stage_status[0]", "type = 9", "no known type"}),
    [](const testing::TestParamInfo<BadValue>& p) { return std::string(p.param.name); });

// ---- a newer version's file -----------------------------------------------------------------

TEST_F(SqliteStoreTest, NewerVersionsFileIsReadAndNeverWritten) {
    {
        auto s = open();
        setProgress(*s, 6);
        ASSERT_TRUE(s->commit());
    }
    { store_testing::Sql(path).run("PRAGMA user_version = 2"); }
    // Read once the helper connection has closed, so its version change is already part of the
    // expected bytes.
    const std::string before = readBytes(path);

    auto s = open();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->readOnly());
    EXPECT_TRUE(holdsProgress(*s, 6)) << "what this version understands is read";
    ASSERT_EQ(log.captured().size(), 1u);
    EXPECT_NE(log.captured()[0].find("newer version"), std::string::npos) << log.captured()[0];
    EXPECT_NE(log.captured()[0].find("read-only"), std::string::npos) << log.captured()[0];

    // Play goes on in memory; nothing reaches the file.
    s->setInt("data_current_stage", 9);
    EXPECT_EQ(s->getInt("data_current_stage"), 9);
    EXPECT_FALSE(s->commit());
    s->settle();
    // The store is closed before the comparison, because SQLite can still write to a database
    // while closing it.
    s.reset();
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(movedFiles().empty());
}

TEST_F(SqliteStoreTest, NewerVersionOfAnotherLayoutOpensEmptyAndUntouched) {
    {
        store_testing::Sql db(path);
        // This file has no kv table either, yet unlike the foreign database above it must stay in
        // place: its higher version number decides before the layout does.
        db.run("CREATE TABLE settings(name TEXT PRIMARY KEY, value) WITHOUT ROWID; PRAGMA user_version = 5");
    }
    const std::string before = readBytes(path);
    auto s = open();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->readOnly());
    EXPECT_FALSE(s->hasKey("check"));
    s.reset();
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(movedFiles().empty());
}

// ---- reading only ---------------------------------------------------------------------------

/// Every file of the folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    // Keyed by file name, so a comparison also notices side files that were added or removed, not
    // just changed bytes.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = readBytes(e.path().string());
    return files;
}

TEST_F(SqliteStoreTest, ReadingOnlyNeverChangesTheFolder) {
    struct Case {
        const char* what;
        std::function<void()> make;
        // Whether opening for reading must give a store. A missing or empty file counts as
        // readable, while a damaged one gives an error and is not moved aside.
        bool readable;
    };
    const std::vector<Case> cases = {
        {"a sound store", [&] { makeSoundStore(path); }, true},
        {"no store at all", [] {}, true},
        {"an empty file", [&] { writeBytes(path, ""); }, true},
        {"a bad value", [&] {
             makeSoundStore(path);
             store_testing::Sql(path).run("UPDATE kv SET sval = 4.5 WHERE key = 'data_stage_status[7]'");
         }, true},
        {"a newer version", [&] {
             makeSoundStore(path);
             store_testing::Sql(path).run("PRAGMA user_version = 3");
         }, true},
        {"garbage", [&] { writeGarbage(path); }, false},
        {"a damaged file", [&] { truncateMidway(path); }, false},
        {"a view that never ends", [&] { endlessView(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This deletes the fixture's folder itself, so it is made again under the same path and
        // each case starts empty.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        c.make();
        if (HasFatalFailure()) return;
        const auto before = snapshot(dir.path());
        std::string error;
        auto s = SqliteStore::openForReading(path, log, error);
        EXPECT_EQ(s != nullptr, c.readable) << error;
        if (s) {
            EXPECT_TRUE(s->readOnly());
            // The change is accepted in memory, but the commit must refuse it.
            s->setInt("check", 2);
            EXPECT_FALSE(s->commit());
            s->settle();
        } else {
            EXPECT_NE(error.find(path), std::string::npos) << error;
        }
        s.reset();
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST_F(SqliteStoreTest, ReadingOnlySeesWhatAPlayingStoreHasCommitted) {
    auto player = open();
    setProgress(*player, 8);
    ASSERT_TRUE(player->commit());
    std::string error;
    auto reader = SqliteStore::openForReading(path, log, error);
    ASSERT_TRUE(reader) << error;
    EXPECT_TRUE(holdsProgress(*reader, 8));
    reader.reset();
    // The player goes on saving after the look.
    setProgress(*player, 9);
    // The reader was opened and closed while the player stayed open, and must leave no lock behind
    // that would make this save fail.
    EXPECT_TRUE(player->commit());
}

TEST_F(SqliteStoreTest, AfterCommitHookRunsForEveryCommitThatWrote) {
    auto s = open();
    int calls = 0;
    s->setAfterCommit([&] { ++calls; });
    EXPECT_TRUE(s->commit());
    EXPECT_EQ(calls, 0) << "nothing to write";
    s->setInt("check", 1);
    ASSERT_TRUE(s->commit());
    // Setting the stored value again is no change: the commit succeeds without writing, and the
    // hook's count stays at 1.
    s->setInt("check", 1);
    ASSERT_TRUE(s->commit());
    EXPECT_EQ(calls, 1);
    s->deleteKey("check");
    ASSERT_TRUE(s->commit());
    EXPECT_EQ(calls, 2);
}

}  // namespace
