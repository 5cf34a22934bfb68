// A run without a window never loads the window and sound library, nor the libraries that it
// brings, and a run that makes no request never loads the HTTP and TLS libraries: a headless
// replay starts with the engine's own few. A window run loads the window's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// The loader's own account of every library a run loads, on standard error.
std::string librariesLoaded(const std::string& args) {
    const fs::path data = fs::temp_directory_path() / ("strokefall-libs-" + std::to_string(::getpid()));
    fs::remove_all(data);
    auto r = testing_support::runCommand("LD_DEBUG=files '" STROKEFALL_BINARY "' " + args + " --data-dir '" +
                                         data.string() + "'");
    fs::remove_all(data);
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    return r.out;
}

TEST(StartupLibraries, AHeadlessRunLeavesTheWindowLibraryUnloaded) {
    const std::string out = librariesLoaded("--replay '" STROKEFALL_TEST_DIR "/stages/stage1-win.json' --frames 5");
    EXPECT_NE(out.find("libBulletDynamics"), std::string::npos) << "the loader's account is missing";
    EXPECT_EQ(out.find("libSDL2"), std::string::npos);
    EXPECT_EQ(out.find("libssl"), std::string::npos);
    EXPECT_EQ(out.find("libcpp-httplib"), std::string::npos);
}

TEST(StartupLibraries, AWindowLoadsItWhenItOpens) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const std::string out = librariesLoaded("--frames 3");
    EXPECT_NE(out.find("libSDL2"), std::string::npos);
}

}  // namespace
