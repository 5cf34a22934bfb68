// The consent gate against a server in this process: the dialog and its two answers, answers
// that need no consent, every way the service can fail (each leading on within the deadline and
// storing nothing), the second launch, the start-up step, the editor branch and the retry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/canvas_group.h"
#include "engine/ui/rich_text.h"
#include "game/consent/kivo_opt_out.h"
#include "game/game_components.h"
#include "consent_fixture.h"
#include "tests/support/local_servers.h"

namespace {

using consent_testing::Gate;
using consent_testing::kOptedIn;
using consent_testing::kOptedOut;
using consent_testing::switchesOf;
using game::KivoConsent;

// Full scene paths of the two answer buttons. They have to follow any renaming or re-parenting in
// the consent scene, since the taps below name the buttons by these strings alone.
const char* kAgree = "Canvas/ConsentDialog/SafeArea/Panel/ButtonAgree";
const char* kDisagree = "Canvas/ConsentDialog/SafeArea/Panel/ButtonDisagree";

TEST(ConsentGate, AMessageShowsTheDialogAndTheAnswerIsStoredAndApplied) {
    // Each answer gets a server and a gate of its own, so the single request and the unset values
    // checked below hold in the second round too.
    for (const bool agree : {true, false}) {
        testing_support::LocalHttpServer server;
        // The padding around the message is deliberate: the dialog is expected to show it
        // untrimmed, with only the placeholder replaced.
        server.reply("/consent", 200, R"({"country_code": "DE", "message": "  %D_NAME% asks: may we?  "})");
        Gate g(server.url("/consent"));
        g.open();
        // Waits on the gate's state and not on a fixed number of frames, because the answer
        // arrives over a real connection and may take any number of them.
        ASSERT_TRUE(g.runUntil([&] { return g.gate->_mStatus == KivoConsent::ProgressStatus::DisplayedDialog; }));
        const auto seen = server.seen();
        ASSERT_EQ(seen.size(), 1u);
        // Searching from position 0 and getting 0 back is a prefix test. The prefix is 17
        // characters long, which is where the number is cut out below.
        ASSERT_EQ(seen[0].rfind("/consent?nocache=", 0), 0u) << seen[0];
        const int millis = std::stoi(seen[0].substr(17));
        // Only the range can be checked, as the value differs from run to run.
        EXPECT_TRUE(millis >= 0 && millis <= 999);

        game::KivoConsentDialog* d = g.dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->_mMessageText->text, "  Tiny Games asks: may we?  ");
        const engine::RichText& dev = *d->_mDeveloperText;
        EXPECT_NE(dev.text.find("Tiny Games"), std::string::npos);
        ASSERT_EQ(dev.linkCount(), 2);
        EXPECT_EQ(dev.linkId(0), "https://tiny.example/privacy");
        EXPECT_EQ(dev.linkId(1), "https://tiny.example/terms");

        // While the dialog opens its buttons do nothing.
        g.tap(agree ? kAgree : kDisagree);
        // The first tap comes before any further frame and the second a few frames into the
        // animation; both have to be ignored. A stored value of -1 stands for a key that was never
        // written.
        g.tw.frames(3);
        g.tap(agree ? kAgree : kDisagree);
        EXPECT_EQ(g.stored("kivoisconsent"), -1);
        EXPECT_FALSE(d->_mUserInteractionEnabled);
        g.tw.frames(20);  // the show animation ends
        ASSERT_TRUE(d->_mUserInteractionEnabled);
        g.tap(agree ? kAgree : kDisagree);  // answers, and the next scene loads at the frame's end
        EXPECT_TRUE(g.left());
        // This key is 1 after either answer: it records that the question is settled, not that the
        // player agreed. The choice itself is in kivo_optout, which is 0 for agree and 1 for
        // disagree.
        EXPECT_EQ(g.stored("kivoisconsent"), 1);
        EXPECT_EQ(g.stored("kivo_optout"), agree ? 0 : 1);
        EXPECT_FALSE(g.store.dirty()) << "written through at once";
        EXPECT_EQ(switchesOf(g.tw.world), agree ? kOptedIn : kOptedOut);
        EXPECT_EQ(g.logCount(agree ? "### KivoOptOut : Done OptIn" : "### KivoOptOut : Done OptOut"), 1);
    }
}

TEST(ConsentGate, ABlankMessageNeedsNoConsentAndStoresNothing) {
    // An empty string, ASCII white space written as JSON escapes, and the three UTF-8 bytes of the
    // ideographic space U+3000. All count as blank, so trimming has to know more than ASCII.
    for (const char* body : {R"({"message": ""})", R"({"message": " \n\t "})", "{\"message\": \"\xe3\x80\x80\"}"}) {
        testing_support::LocalHttpServer server;
        server.reply("/c", 200, body);
        Gate g(server.url("/c"));
        g.open();
        ASSERT_TRUE(g.runUntil([&] { return g.left(); })) << body;
        EXPECT_EQ(g.logCount("### KivoConsent 同意不要"), 1) << body;
        EXPECT_EQ(g.stored("kivoisconsent"), -1);
        EXPECT_EQ(g.stored("kivo_optout"), -1);
    }
}

// Every failure of the service leads on within the deadline and stores nothing; the slow ones
// run side by side, so the whole case costs one deadline.
TEST(ConsentGate, EveryFailureLeadsOnWithinTheDeadlineStoringNothing) {
    testing_support::LocalHttpServer server;
    // The body would be a valid question, so only the status code can turn this answer down.
    server.reply("/500", 500, R"({"message": "x"})");
    server.reply("/garbage", 200, "\x01<html>not json");
    // Well-formed JSON whose top level is not an object; the two replies after it are objects
    // whose message is absent or not a string.
    server.reply("/array", 200, R"(["message", "x"])");
    server.reply("/nomessage", 200, R"({"country_code": "FR"})");
    server.reply("/number", 200, R"({"message": 12})");
    testing_support::RawServer garbage(testing_support::raw_scripts::garbage);
    testing_support::RawServer reset(testing_support::raw_scripts::reset);
    testing_support::RawServer silent(testing_support::raw_scripts::silence);
    const std::vector<std::string> endpoints = {
        server.url("/500"), server.url("/garbage"), server.url("/array"), server.url("/nomessage"),
        server.url("/number"), server.url("/big"), server.url("/endless"), server.url("/hang"), server.url("/drip"),
        garbage.url("/"), reset.url("/"), silent.url("/"), "", "http://example.com/consent"};
    // The gates are declared after the servers and so are destroyed before them, including those
    // whose request is still open. Holding them by pointer keeps each gate at one address while
    // the vector grows.
    std::vector<std::unique_ptr<Gate>> gates;
    for (const auto& e : endpoints) {
        gates.push_back(std::make_unique<Gate>(e));
        gates.back()->open();
    }
    // Each gate's time counts from its own first frame, when it sends its request.
    using consent_testing::Clock;
    const auto t0 = Clock::now();
    std::vector<Clock::time_point> startedAt(gates.size());
    std::vector<double> leftAfter(gates.size(), -1.0);
    std::vector<bool> started(gates.size(), false);
    // Moves forward whenever a gate runs its first frame, so the 15 seconds of the loop count from
    // the last start and slow early frames do not use them up.
    Clock::time_point lastStart = t0;
    while (std::chrono::duration<double>(Clock::now() - lastStart).count() < 15.0) {
        bool all = true;
        for (std::size_t i = 0; i < gates.size(); ++i) {
            // A negative time marks a gate that is still waiting. One that has led on gets no more
            // frames, so its recorded time stays as it was.
            if (leftAfter[i] >= 0.0) continue;
            if (!started[i]) startedAt[i] = lastStart = Clock::now();
            started[i] = true;
            gates[i]->tw.frames(1);
            if (gates[i]->left()) leftAfter[i] = std::chrono::duration<double>(Clock::now() - startedAt[i]).count();
            else all = false;
        }
        if (all) break;
        // Without this pause the loop would keep a processor busy while it waits for sockets and
        // the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::size_t i = 0; i < gates.size(); ++i) {
        // This check is needed beside the upper limit: a gate that never left keeps -1, which
        // would pass the test for less than 8.
        EXPECT_GE(leftAfter[i], 0.0) << endpoints[i] << " never led on";
        // The deadline is 5 s; the rest is room for a loaded machine (a sanitizer build beside the
        // whole suite), where the frame that notices it can come late. A hang would take far longer.
        EXPECT_LT(leftAfter[i], 8.0) << endpoints[i];
        EXPECT_EQ(gates[i]->stored("kivoisconsent"), -1) << endpoints[i];
        EXPECT_EQ(gates[i]->stored("kivo_optout"), -1) << endpoints[i];
    }
}

TEST(ConsentGate, ASettledLaunchAppliesTheStoredChoiceAndAsksNothing) {
    for (const int optout : {0, 1}) {
        testing_support::LocalHttpServer server;
        server.reply("/c", 200, R"({"message": "ask me"})");
        Gate g(server.url("/c"));
        // Both values are stored before the launch steps run, because that is when they are read
        // and applied.
        g.store.setInt("kivoisconsent", 1);
        g.store.setInt("kivo_optout", optout);
        game::runLaunchSteps(g.tw.world);
        EXPECT_EQ(g.logCount("### KivoConsent 起動時 DoOptInOrOut"), 1);
        // The gate scene is not open yet, so the switches can only have been set by the launch
        // step.
        EXPECT_EQ(switchesOf(g.tw.world), optout ? kOptedOut : kOptedIn);
        g.open();
        g.tw.frames(1);  // its first frame leads on
        EXPECT_TRUE(g.left());
        // The server has a question ready, so an empty list shows that the gate did not even send
        // a request.
        EXPECT_TRUE(server.seen().empty());
    }
}

TEST(ConsentGate, TheStartUpStepBeforeConsentOnlyOptsOutWhenTheToggleOrALinkDid) {
    {
        Gate g("");
        game::runLaunchSteps(g.tw.world);
        EXPECT_EQ(g.logCount("### KivoConsent 同意前なので処理なし"), 1);
        // With neither key stored, the services are left as they are: silence is taken neither as
        // agreement nor as refusal.
        EXPECT_EQ(g.logCount("### KivoOptOut : DoOptOut"), 0);
        EXPECT_EQ(g.logCount("### KivoOptOut : DoOptIn"), 0);
    }
    {
        Gate g("");
        // An opt-out without settled consent is the state a deep link leaves behind. The launch
        // step has to honour it although the question is still open.
        g.store.setInt("kivo_optout", 1);
        game::runLaunchSteps(g.tw.world);
        EXPECT_EQ(g.logCount("### KivoConsent 同意前なので処理なし"), 1);
        EXPECT_EQ(g.logCount("ただし、設定画面からオプトアウトしてる可能性もあるので、オプトアウト状態だったらオプトアウトだけさせる"), 1);
        EXPECT_EQ(switchesOf(g.tw.world), kOptedOut);
    }
}

TEST(ConsentGate, InTheEditorAMessageIsSettledAsConsentWithoutTheDialog) {
    testing_support::LocalHttpServer server;
    server.reply("/c", 200, R"({"message": "ask me"})");
    Gate g(server.url("/c"));
    // Set before the scene opens, so that it is in place when the answer arrives. The same message
    // without this setting brings up the dialog.
    g.tw.world.application().settings["consent.in_editor"] = "true";
    g.open();
    ASSERT_TRUE(g.runUntil([&] { return g.left(); }));
    // The stored values and switches are the same as after a tap on the agree button.
    EXPECT_EQ(g.stored("kivoisconsent"), 1);
    EXPECT_EQ(g.stored("kivo_optout"), 0);
    EXPECT_EQ(switchesOf(g.tw.world), kOptedIn);
}

TEST(ConsentGate, TheErrorDialogBlocksTapsOnlyWhileShownAndRetryAsksAgain) {
    testing_support::LocalHttpServer server;
    server.reply("/now", 200, R"({"message": ""})");
    Gate g(server.url("/hang"));  // the first request stays unanswered
    g.open();
    engine::Object* errorObject = g.tw.world.find("ErrorDialog");
    ASSERT_NE(errorObject, nullptr);
    auto* error = errorObject->getComponent<game::KivoConsentErrorDialog>();
    auto* group = errorObject->getComponent<engine::CanvasGroup>();
    EXPECT_FALSE(group->blocksRaycasts);
    g.tw.frames(1);  // the gate's first frame: the first request
    // Shown by hand, since the first request is still pending and nothing has failed yet.
    error->Show();
    EXPECT_TRUE(group->blocksRaycasts);
    g.tw.frames(30);
    ASSERT_FALSE(g.left());
    // The new address goes in before the tap, so the retry has to read the setting again; one that
    // reused the old address would hang once more.
    g.tw.world.application().settings["consent.developers.0.endpoint"] = server.url("/now");
    g.tap("Canvas/ErrorDialog/SafeArea/Panel/ButtonRetry");
    EXPECT_FALSE(group->blocksRaycasts);
    ASSERT_TRUE(g.runUntil([&] { return g.left(); }));
    EXPECT_EQ(server.seen().size(), 1u);
    EXPECT_EQ(g.logCount("### KivoConsent 同意不要"), 1);
    // A handler is given in a scene as text such as KivoOptOutButton.OnClick, which the compiler
    // cannot check. A name that finds nothing would be noticed only through the log.
    for (const auto& line : g.tw.world.log().captured())
        EXPECT_EQ(line.find("no receiver"), std::string::npos) << line;
}

TEST(ConsentGate, TheShippedSceneReadsItsDeveloperTextWithLinks) {
    Gate g("");
    g.open();
    const engine::RichText& dev = *g.dialog()->_mDeveloperText;
    // No frame has run since the scene opened, so the placeholders are still in the text. Later
    // they are replaced, and the ids inside the link tags become the addresses that the first case
    // reads back.
    EXPECT_NE(dev.text.find("%D_NAME%"), std::string::npos);
    EXPECT_NE(dev.text.find("<link=\"%P_LINK%\">"), std::string::npos);
    EXPECT_NE(dev.text.find("<link=\"%T_LINK%\">"), std::string::npos);
}

}  // namespace
