// The game's program and its data folder: one game per folder (a second one is refused and
// touches nothing, two started together lose no save), a look at the store that never changes
// it, and a start-up route that cannot loop back on itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/data_dir_lock.h"
#include "tests/engine/store_sql.h"
#include "tests/support/run_program.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kAlreadyRunning = 3;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Every file of a folder with its bytes and modification time.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] =
            readFile(e.path()) + "@" + std::to_string(fs::last_write_time(e.path()).time_since_epoch().count());
    return files;
}

/// The game started in the background with ARGS, its output into OUT (or nowhere).
pid_t startGame(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
    std::vector<std::string> all = {STROKEFALL_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

/// The exit status of a started game; -1 when it did not exit by itself.
int waitGame(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AppStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("strokefall-appstore-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dataArg() const { return "--data-dir '" + dir.string() + "'"; }
    testing_support::ProgramResult run(const std::string& args) { return testing_support::runGame(args); }
    /// The value of KEY as --dump-store shows it, or "(absent)".
    std::string dumped(const std::string& key) {
        auto r = testing_support::runGame(dataArg() + " --dump-store", false);
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(key + "\t", 0) == 0) return line.substr(line.rfind('\t') + 1);
        return "(absent)";
    }
    fs::path dir;
};

TEST_F(AppStore, ASecondGameIsRefusedWhileTheFirstPlays) {
    ASSERT_EQ(run("--headless --frames 10 " + dataArg()).status, 0);
    pid_t first = startGame({"--headless", "--frames", "100000000", "--data-dir", dir.string()});
    ASSERT_GT(first, 0);
    // The first holds the folder once its process id is in the lock file.
    const std::string lockFile = (dir / engine::DataDirLock::fileName()).string();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (readFile(lockFile) != std::to_string(first) + "\n" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(readFile(lockFile), std::to_string(first) + "\n");
    // And its launch is saved (on a busy machine that may come well after the lock).
    while (dumped("data_active_count") != "2" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(dumped("data_active_count"), "2") << "the first game's launch was never saved";

    auto second = run("--headless --frames 10 " + dataArg());
    kill(first, SIGKILL);
    waitGame(first);
    EXPECT_EQ(second.status, kAlreadyRunning) << second.out;
    EXPECT_NE(second.out.find("already running with the data folder " + dir.string()), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("process " + std::to_string(first)), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("==="), std::string::npos) << "the second game read or wrote the store";
    EXPECT_EQ(dumped("data_active_count"), "2") << "the first two launches count, the refused one does not";
}

TEST_F(AppStore, ARefusedGameTouchesNothingInTheFolder) {
    ASSERT_EQ(run("--headless --frames 10 " + dataArg()).status, 0);
    std::unique_ptr<engine::DataDirLock> held;
    std::string detail;
    ASSERT_EQ(engine::DataDirLock::acquire(dir.string(), held, detail), engine::DataDirLock::Result::Acquired);
    const auto before = snapshot(dir);
    for (const char* mode : {"--headless --frames 10", "--replay '" STROKEFALL_TEST_DIR "/stages/stage1-win.json'"}) {
        auto r = run(std::string(mode) + " " + dataArg());
        EXPECT_EQ(r.status, kAlreadyRunning) << mode << ": " << r.out;
    }
    EXPECT_EQ(snapshot(dir), before);
    // A look at the store needs no lock and changes nothing either.
    EXPECT_EQ(dumped("data_active_count"), "1");
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(AppStore, GamesStartedTogetherLoseNoLaunch) {
    // Each game that runs counts one launch; one refused counts none. Without one owner per
    // folder, two that overlap each write their own count over the other's.
    int ran = 0;
    for (int round = 0; round < 12; ++round) {
        const std::vector<std::string> args = {"--headless", "--frames", "20", "--data-dir", dir.string()};
        pid_t a = startGame(args);
        pid_t b = startGame(args);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        for (int status : {waitGame(a), waitGame(b)}) {
            ASSERT_TRUE(status == 0 || status == kAlreadyRunning) << "round " << round << ": status " << status;
            if (status == 0) ++ran;
        }
    }
    ASSERT_GE(ran, 12);
    EXPECT_EQ(dumped("data_active_count"), std::to_string(ran));
}

TEST_F(AppStore, DumpingTheStoreNeverChangesIt) {
    // No folder yet: nothing is shown and nothing is made.
    fs::remove_all(dir);
    auto none = run(dataArg() + " --dump-store");
    EXPECT_EQ(none.status, 0) << none.out;
    EXPECT_EQ(none.out, "");
    EXPECT_FALSE(fs::exists(dir));
    fs::create_directories(dir);

    // Unreadable: an error, and the file stays where it is as it is.
    std::ofstream(dir / "progress.db") << "not a store";
    const auto garbage = snapshot(dir);
    auto bad = run(dataArg() + " --dump-store");
    EXPECT_EQ(bad.status, 2) << bad.out;
    EXPECT_NE(bad.out.find("progress.db"), std::string::npos) << bad.out;
    EXPECT_EQ(snapshot(dir), garbage);
    fs::remove(dir / "progress.db");

    ASSERT_EQ(run("--headless --frames 10 " + dataArg()).status, 0);
    const auto before = snapshot(dir);
    EXPECT_EQ(dumped("data_current_stage"), "1");
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(AppStore, AnEntrySceneThatWouldLoadItselfIsRefusedNotLooped) {
    std::ofstream(dir / "config.json") << R"({"launch_scene": "intro"})";
    auto r = run("--headless --frames 600 --config '" + (dir / "config.json").string() + "' " + dataArg());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("scene load refused: \"intro\""), std::string::npos) << r.out;
    // One launch, one start-up: the entry scene ran once.
    std::size_t saves = 0;
    for (std::size_t at = r.out.find("=== SAVE DATA ==="); at != std::string::npos;
         at = r.out.find("=== SAVE DATA ===", at + 1))
        ++saves;
    EXPECT_EQ(saves, 1u) << r.out;
    EXPECT_EQ(dumped("data_active_count"), "1");
}

TEST_F(AppStore, OneBadKeyCostsOnlyThatKey) {
    ASSERT_EQ(run("--headless --frames 10 " + dataArg()).status, 0);
    {
        store_testing::Sql db((dir / "progress.db").string());
        db.run("UPDATE kv SET ival = 2 WHERE key = 'data_stage_status[1]';"
               "UPDATE kv SET ival = 4 WHERE key = 'data_current_stage';"
               "UPDATE kv SET ival = 'lots' WHERE key = 'data_active_count';"
               "UPDATE kv SET ival = 1.5 WHERE key = 'check'");
    }
    auto r = run("--headless --frames 10 " + dataArg());
    ASSERT_EQ(r.status, 0) << r.out;
    // Named once each; a "check" that cannot be read still marks a store in use: no reset.
    EXPECT_NE(r.out.find("key \"data_active_count\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("key \"check\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("=== CONTINUE DATA ==="), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("moved aside"), std::string::npos) << r.out;
    EXPECT_EQ(dumped("data_current_stage"), "4");
    EXPECT_EQ(dumped("data_stage_status[1]"), "2");
    EXPECT_EQ(dumped("data_active_count"), "1") << "read as 0, then counted";
    // Every key the game saves is sound again at the next launch ("check" is written only by
    // a first launch, so it stays as it is and still counts as there).
    auto again = run("--headless --frames 10 " + dataArg());
    EXPECT_EQ(again.out.find("key \"data_active_count\""), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("=== CONTINUE DATA ==="), std::string::npos) << again.out;
    EXPECT_EQ(dumped("data_active_count"), "2");
}

TEST_F(AppStore, ANewerVersionsStoreIsPlayedButNotWritten) {
    ASSERT_EQ(run("--headless --frames 10 " + dataArg()).status, 0);
    { store_testing::Sql((dir / "progress.db").string()).run("PRAGMA user_version = 2"); }
    const std::string before = readFile(dir / "progress.db");
    auto r = run("--replay '" STROKEFALL_TEST_DIR "/stages/stage1-win.json' " + dataArg());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("verdict: won"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("newer version of the game"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir / "progress.db"), before);
    EXPECT_EQ(dumped("data_active_count"), "1");
    EXPECT_EQ(fs::exists(dir / "progress.db-wal") && fs::file_size(dir / "progress.db-wal") > 0, false);
}

TEST_F(AppStore, ASavedStageOutsideTheLoopStillPlays) {
    // A damaged store that kept "check" but lost the stage reads it as 0; a hand edit can say
    // anything. The stage scene of that number does not exist, and the launch's stage plays on.
    struct Case {
        const char* edit;
        const char* number;
    } cases[] = {
        {"DELETE FROM kv WHERE key = 'data_current_stage'", "0"},
        {"UPDATE kv SET ival = 300 WHERE key = 'data_current_stage'", "300"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_EQ(run("--headless --frames 10 " + dataArg()).status, 0);
        { store_testing::Sql((dir / "progress.db").string()).run(c.edit); }
        for (int launch = 0; launch < 2; ++launch) {
            auto r = run("--headless --frames 600 " + dataArg());
            EXPECT_EQ(r.status, 0) << c.number << ":\n" << r.out;
            EXPECT_NE(r.out.find(std::string("no scene named \"stage") + c.number + "\""), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(std::string("[start] current_stage:") + c.number), std::string::npos) << r.out;
        }
    }
}

TEST_F(AppStore, AReplayWithoutAFolderLeavesThePlayersProgressAlone) {
    // The player's own folder, where the game saves when no --data-dir is given.
    const std::string home = "env XDG_DATA_HOME='" + dir.string() + "' ";
    const fs::path own = dir / "strokefall";
    ASSERT_EQ(testing_support::runCommand(home + "'" STROKEFALL_BINARY "' --headless --frames 10").status, 0);
    { store_testing::Sql((own / "progress.db").string()).run("UPDATE kv SET ival = 20 WHERE key = 'data_current_stage'"); }
    const std::string before = readFile(own / "progress.db");
    auto r = testing_support::runCommand(home + "'" STROKEFALL_BINARY "' --replay '" STROKEFALL_TEST_DIR "/stages/stage5-win.json'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("verdict: won"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(own / "progress.db"), before);
    auto saved = testing_support::runCommand(home + "'" STROKEFALL_BINARY "' --dump-store", false);
    EXPECT_NE(saved.out.find("data_current_stage\tint\t20"), std::string::npos) << saved.out;
}

}  // namespace
