// A deep link handed to the program on a fresh data folder opts out at once, and the next
// launch opts out again before any consent answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// The link is given to the first launch only, so the opt-out seen in the second one can come only
// from the store.
TEST(Deeplink, OptOutLinkOnAFreshLaunchIsStoredAndAppliedAgainNextTime) {
    const fs::path dir = fs::temp_directory_path() / ("strokefall-deeplink-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string data = "--data-dir '" + dir.string() + "'";
    // The quotes keep the shell from treating the question mark in the link as a file pattern.
    const auto first = testing_support::runGame("--headless --frames 5 " + data + " --deeplink 'strokefall://open?optout=1'");
    ASSERT_EQ(first.status, 0) << first.out;
    const auto link = first.out.find("### KivoDeeplink optout=1 : opting out");
    ASSERT_NE(link, std::string::npos) << first.out;
    // Searching on from the link's line proves the order: link read, opt-out begun, opt-out done.
    const auto out = first.out.find("### KivoOptOut : DoOptOut", link);
    ASSERT_NE(out, std::string::npos) << first.out;
    EXPECT_NE(first.out.find("### KivoOptOut : Done OptOut", out), std::string::npos);

    const auto dump = testing_support::runGame(data + " --dump-store", false);
    EXPECT_NE(dump.out.find("kivo_optout\tint\t1\n"), std::string::npos) << dump.out;
    // Opting out must not be recorded as an answer to the consent question, so the key may not
    // exist at all, whatever its value.
    EXPECT_EQ(dump.out.find("kivoisconsent"), std::string::npos) << dump.out;

    const auto second = testing_support::runGame("--headless --frames 2 " + data);
    ASSERT_EQ(second.status, 0) << second.out;
    // The first Japanese line says nothing is processed before consent; the second says that a
    // player who has already opted out still gets the opt-out applied.
    EXPECT_NE(second.out.find("### KivoConsent 同意前なので処理なし"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("ただし、設定画面からオプトアウトしてる可能性もあるので、オプトアウト状態だったらオプトアウトだけさせる"),
              std::string::npos);
    EXPECT_NE(second.out.find("### KivoOptOut : Done OptOut"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
