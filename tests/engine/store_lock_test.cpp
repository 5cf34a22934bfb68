// One owner per data folder: the lock is exclusive, names its holder, and goes when its holder
// goes, however it goes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "engine/store/data_dir_lock.h"
#include "store_test_dir.h"

using engine::DataDirLock;

namespace {

// Takes the lock on a data folder through DataDirLock::acquire, which returns a result, fills the
// pointer on success and describes the holder or the fault in a text. The lock lasts as long as
// the lock object and its process. Resetting the pointer or killing the process therefore lets the
// next acquire succeed.
TEST(DataDirLock, SecondHolderIsToldWhoHasItUntilItIsGiven) {
    store_testing::TempDir dir;
    std::unique_ptr<DataDirLock> first, second;
    std::string detail;
    ASSERT_EQ(DataDirLock::acquire(dir.path(), first, detail), DataDirLock::Result::Acquired) << detail;
    EXPECT_EQ(DataDirLock::acquire(dir.path(), second, detail), DataDirLock::Result::Held);
    EXPECT_FALSE(second);
    EXPECT_EQ(detail, "process " + std::to_string(getpid()));
    first.reset();
    EXPECT_EQ(DataDirLock::acquire(dir.path(), second, detail), DataDirLock::Result::Acquired) << detail;
}

TEST(DataDirLock, AKilledHolderLeavesNoStaleLock) {
    store_testing::TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::unique_ptr<DataDirLock> held;
        std::string detail;
        char ok = DataDirLock::acquire(dir.path(), held, detail) == DataDirLock::Result::Acquired ? '1' : '0';
        if (write(fds[1], &ok, 1) != 1) _exit(1);
        // Keeps the process, and with it the lock object, alive until the parent's kill.
        pause();
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried for the lock, so the parent cannot get there first.
    ASSERT_EQ(read(fds[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    std::unique_ptr<DataDirLock> mine;
    std::string detail;
    EXPECT_EQ(DataDirLock::acquire(dir.path(), mine, detail), DataDirLock::Result::Held);
    EXPECT_EQ(detail, "process " + std::to_string(pid));
    kill(pid, SIGKILL);
    // Waits until the child is really gone; acquiring straight after the signal could still find
    // the lock held.
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(DataDirLock::acquire(dir.path(), mine, detail), DataDirLock::Result::Acquired) << detail;
}

TEST(DataDirLock, AFolderThatCannotHoldTheLockIsAFailure) {
    store_testing::TempDir dir;
    std::unique_ptr<DataDirLock> lock;
    std::string detail;
    EXPECT_EQ(DataDirLock::acquire(dir.file("missing"), lock, detail), DataDirLock::Result::Failed);
    EXPECT_NE(detail.find("missing"), std::string::npos) << detail;
}

}  // namespace
