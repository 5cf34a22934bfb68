// A process killed at any moment of a save leaves every key with its old or its new value:
// a child saves the whole progress over and over, each save one generation, and is killed at
// random moments; after each kill the file must open cleanly with one generation throughout,
// never older than the last save the child saw succeed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"
#include "store_test_dir.h"

namespace {

constexpr int kStatusKeys = 256;

std::string statusKey(int i) { return "data_stage_status[" + std::to_string(i) + "]"; }

[[noreturn]] void saveForever(const std::string& path, int ackFd) {
    engine::Log quiet;
    quiet.setEchoToStderr(false);
    std::string error;
    auto store = engine::SqliteStore::open(path, quiet, error);
    if (!store) _exit(2);
    std::int32_t gen = store->getInt("data_active_count", 0);
    const std::int32_t opened = 0;
    if (write(ackFd, &opened, sizeof opened) != static_cast<ssize_t>(sizeof opened)) _exit(4);
    for (;;) {
        ++gen;
        store->setInt("data_active_count", gen);
        store->setString("data_dl_version", std::to_string(gen));
        store->setInt("data_current_stage", gen);
        for (int i = 0; i < kStatusKeys; ++i) store->setInt(statusKey(i), gen);
        if (!store->commit()) _exit(3);
        if (write(ackFd, &gen, sizeof gen) != static_cast<ssize_t>(sizeof gen)) _exit(4);
    }
}

/// The generation every key of the store holds; fails when keys disagree or some are missing.
::testing::AssertionResult singleGeneration(const engine::KeyValueStore& store, int& gen) {
    int keys = 0;
    store.forEach([&](const std::string&, engine::KeyValueStore::Type, int, const std::string&) { ++keys; });
    if (keys == 0) {
        gen = 0;
        return ::testing::AssertionSuccess();
    }
    if (keys != kStatusKeys + 3) return ::testing::AssertionFailure() << keys << " keys instead of 259";
    gen = store.getInt("data_active_count", -1);
    if (store.getString("data_dl_version") != std::to_string(gen) || store.getInt("data_current_stage", -1) != gen)
        return ::testing::AssertionFailure() << "named keys disagree with generation " << gen;
    for (int i = 0; i < kStatusKeys; ++i)
        if (store.getInt(statusKey(i), -1) != gen)
            return ::testing::AssertionFailure()
                   << statusKey(i) << " holds " << store.getInt(statusKey(i), -1) << ", not generation " << gen;
    return ::testing::AssertionSuccess();
}

TEST(StoreCrash, KilledMidSaveLeavesOldOrNewValueOfEveryKey) {
    store_testing::TempDir dir;
    const std::string path = dir.file("progress.db");
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMicros(0, 20000);

    int known = 0;  // generation verified after the previous kill
    int advanced = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            saveForever(path, fds[1]);
        }
        close(fds[1]);
        // Most rounds time the kill from the child's first save so that a busy machine still
        // kills mid-save; every fifth counts from the fork and may kill the open itself.
        std::int32_t g = -1;
        if (round % 5 != 0 && read(fds[0], &g, sizeof g) != static_cast<ssize_t>(sizeof g)) g = -1;
        usleep(static_cast<useconds_t>(delayMicros(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself, status " << status;

        int acked = known;
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        while (read(fds[0], &g, sizeof g) == static_cast<ssize_t>(sizeof g))
            if (g > 0) acked = g;
        close(fds[0]);

        engine::Log log;
        log.setEchoToStderr(false);
        log.setCapture(true);
        std::string error;
        auto store = engine::SqliteStore::open(path, log, error);
        ASSERT_TRUE(store) << error;
        ASSERT_EQ(store->movedAsidePath(), "") << "the store was found damaged";
        int gen = -1;
        ASSERT_TRUE(singleGeneration(*store, gen));
        // The save in flight at the kill may or may not have landed; every acknowledged one has.
        ASSERT_TRUE(gen == acked || gen == acked + 1) << "generation " << gen << ", last acknowledged " << acked;
        if (gen > known) ++advanced;
        known = gen;
    }
    EXPECT_GE(advanced, 5) << "too few rounds got a save through; the test is not exercising saves";
}

}  // namespace
