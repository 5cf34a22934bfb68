// Every recorded track under tests/stages is replayed against the real physics through the
// game's own program; NAME-win.json must end "won" and NAME-lose.json "lost".
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> tracks() {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(STROKEFALL_TEST_DIR "/stages"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string expectedVerdict(const std::string& name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "-win") == 0) return "won";
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "-lose") == 0) return "lost";
    return "";
}

class Replay : public ::testing::TestWithParam<std::string> {};

TEST_P(Replay, EndsWithTheRecordedVerdict) {
    const std::string name = GetParam();
    const std::string expected = expectedVerdict(name);
    ASSERT_FALSE(expected.empty()) << name << ": a track's name ends in -win or -lose";
    fs::path data = fs::temp_directory_path() / ("strokefall-replay-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(data);
    std::string cmd = std::string("'") + STROKEFALL_BINARY + "' --replay '" STROKEFALL_TEST_DIR "/stages/" + name +
                      ".json' --data-dir '" + data.string() + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    fs::remove_all(data);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("verdict: " + expected + "\n"), std::string::npos) << name << ": " << out;
}

INSTANTIATE_TEST_SUITE_P(Tracks, Replay, ::testing::ValuesIn(tracks()), [](const auto& p) {
    std::string n = p.param;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
