// The network client against servers in this process: good and bad answers, answers too large,
// and servers that hang, drip or stream forever, which must all end by the one overall deadline.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/net/http_client.h"
#include "engine/net/threaded_http_client.h"
#include "engine/net/url.h"
#include "tests/support/local_servers.h"
#include "tests/support/test_world.h"

namespace {

using engine::net::HttpRequest;
using engine::net::HttpResponse;
using Clock = std::chrono::steady_clock;

/// Waits on this thread until the request is ready (as the frame loop would, once a frame).
const HttpResponse& await(HttpRequest& request) {
    while (!request.ready()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The answer is handed on by reference, so callers hold the request's shared_ptr for as long
    // as they read it. The loop above has no limit of its own and relies on the client's deadline
    // to make the request ready.
    return request.response();
}

// The steady clock never jumps when the system time is set, so the bounds below measure real
// elapsed time.
double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

TEST(NetUrl, AcceptsHttpsAnywhereAndPlainHttpOnlyToThisMachine) {
    struct Case {
        const char* address;
        bool ok;
        const char* host;
        int port;
        const char* target;
    };
    const Case cases[] = {
        {"https://example.com/consent?nocache=12", true, "example.com", 443, "/consent?nocache=12"},
        {"HTTPS://Example.com", true, "Example.com", 443, "/"},
        {"https://example.com:8443?x=1#frag", true, "example.com", 8443, "/?x=1"},
        {"http://127.0.0.1:8080/a", true, "127.0.0.1", 8080, "/a"},
        {"http://127.45.0.2/a", true, "127.45.0.2", 80, "/a"},
        {"http://localhost/a", true, "localhost", 80, "/a"},
        {"http://[::1]:9000/a", true, "::1", 9000, "/a"},
        {"http://example.com/a", false, "", 0, ""},
        {"http://128.0.0.1/a", false, "", 0, ""},
        {"http://localhost.example.com/", false, "", 0, ""},
        {"ftp://127.0.0.1/", false, "", 0, ""},
        {"javascript:alert(1)", false, "", 0, ""},
        {"", false, "", 0, ""},
        {"https://", false, "", 0, ""},
        {"https://exa mple.com/", false, "", 0, ""},
        {"https://example.com/\n", false, "", 0, ""},
        {"https://user:pw@example.com/", false, "", 0, ""},
        {"https://example.com:0/", false, "", 0, ""},
        {"https://example.com:70000/", false, "", 0, ""},
        {"https://example.com:8x/", false, "", 0, ""},
        {"https://[::1/", false, "", 0, ""},
        {"https://ex\xc3\xa4mple.com/", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so an error left by an earlier address cannot satisfy the check for
        // a message.
        engine::net::Url url;
        std::string error;
        const bool ok = engine::net::parseFetchableUrl(c.address, url, error);
        EXPECT_EQ(ok, c.ok) << c.address << ": " << error;
        // Also taken when the result differs from the table, since the parsed parts mean nothing
        // for an address that was refused or should have been.
        if (!ok || !c.ok) {
            EXPECT_FALSE(error.empty()) << c.address;
            continue;
        }
        EXPECT_EQ(url.host, c.host) << c.address;
        EXPECT_EQ(url.port, c.port) << c.address;
        EXPECT_EQ(url.target, c.target) << c.address;
    }
}

TEST(NetHttpClient, ReadsAGoodAnswerAndReportsBadOnes) {
    testing_support::LocalHttpServer server;
    server.reply("/ok", 200, R"({"message": "hello"})");
    server.reply("/fail", 500, R"({"message": "oops"})");
    server.reply("/moved", 302, "");
    server.reply("/empty", 200, "");
    // Its /big sends exactly the largest body the client accepts, which marks the inclusive side
    // of the limit; /big on the default server has to be refused.
    testing_support::LocalHttpServer exactly(engine::net::kMaxBodyBytes);
    testing_support::RawServer garbage(testing_support::raw_scripts::garbage);
    testing_support::RawServer reset(testing_support::raw_scripts::reset);
    engine::net::ThreadedHttpClient client;

    struct Case {
        std::string address;
        bool ok;
        int status;
        std::string body;
    };
    // A failed request keeps the status if one arrived: 500 for /fail, and even 200 for a body
    // that is too large. Where no usable HTTP answer came, or the address was refused, the status
    // is 0. The body is empty for every failure, although /fail does send one.
    const std::vector<Case> cases = {
        {server.url("/ok"), true, 200, R"({"message": "hello"})"},
        {server.url("/empty"), true, 200, ""},
        {exactly.url("/big"), true, 200, std::string(engine::net::kMaxBodyBytes, 'x')},
        {server.url("/fail"), false, 500, ""},
        {server.url("/moved"), false, 302, ""},
        {server.url("/missing"), false, 404, ""},
        {server.url("/big"), false, 200, ""},
        {server.url("/endless"), false, 200, ""},
        {garbage.url("/"), false, 0, ""},
        {reset.url("/"), false, 0, ""},
        {"http://127.0.0.1:1/", false, 0, ""},  // nobody listens
        {"", false, 0, ""},
        {"http://example.com/", false, 0, ""},
    };
    // Holding the shared pointers keeps the requests from being abandoned before their answers are
    // read.
    std::vector<std::shared_ptr<HttpRequest>> requests;
    const auto t0 = Clock::now();
    // All requests start before the first wait, so the time bound at the end covers them as a
    // group.
    for (const Case& c : cases) requests.push_back(client.get(c.address, 5.0));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const HttpResponse& r = await(*requests[i]);
        EXPECT_EQ(r.ok, cases[i].ok) << cases[i].address << ": " << r.error;
        EXPECT_EQ(r.status, cases[i].status) << cases[i].address;
        EXPECT_EQ(r.body, cases[i].body) << cases[i].address;
        // An error text is present exactly when the request failed, so callers may test either
        // one.
        EXPECT_EQ(r.error.empty(), r.ok) << cases[i].address;
    }
    // None of them needs the 5 s deadline (the bound leaves room for a loaded machine).
    EXPECT_LT(secondsSince(t0), 4.0);
}

TEST(NetHttpClient, OneDeadlineEndsServersThatHangDripOrNeverAnswer) {
    testing_support::LocalHttpServer server;
    testing_support::RawServer silent(testing_support::raw_scripts::silence);
    testing_support::RawServer headerDrip(testing_support::raw_scripts::headerDrip);
    engine::net::ThreadedHttpClient client;
    const double timeout = 0.6;
    const std::vector<std::string> addresses = {server.url("/hang"), server.url("/drip"),
                                                silent.url("/"), headerDrip.url("/")};
    const auto t0 = Clock::now();
    std::vector<std::shared_ptr<HttpRequest>> requests;
    // Requests have to run side by side: one after another, four timeouts of 0.6 s would take 2.4
    // s, beyond the 2.1 s allowed below.
    for (const auto& a : addresses) requests.push_back(client.get(a, timeout));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const HttpResponse& r = await(*requests[i]);
        // Counted from the common start, so a later reading includes the waits for the requests
        // before it.
        const double took = secondsSince(t0);
        EXPECT_FALSE(r.ok) << addresses[i];
        EXPECT_EQ(r.error, "timed out") << addresses[i];
        // An earlier end would mean that the request failed for some reason other than its
        // deadline; 0.05 s is slack for timing.
        EXPECT_GE(took, timeout - 0.05) << addresses[i];
        // Room for a loaded machine; without the deadline these would never end.
        EXPECT_LT(took, timeout + 1.5) << addresses[i];
    }
}

TEST(NetHttpClient, AbandoningARequestFreesItsThreadsPromptly) {
    // Declared outside the block, so it outlives the request and the client, and its own shutdown
    // is not part of the measured time.
    testing_support::LocalHttpServer server;
    const auto t0 = Clock::now();
    {
        engine::net::ThreadedHttpClient client;
        auto request = client.get(server.url("/hang"), 30.0);
        // Gives the worker time to get into the exchange with the server, so that a request under
        // way is abandoned and not one that has yet to begin.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(request->ready());
    }  // the request and then the client go; the client waits for the worker to let go
    EXPECT_LT(secondsSince(t0), 5.0);  // far from the request's 30 s
}

// A server whose certificate nobody vouches for is refused.
TEST(NetHttpClient, HttpsRefusesACertificateThatDoesNotVerify) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    // X.509 stores the version less one, so 2 means version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // Valid from now for an hour, so that expiry cannot be the reason for the refusal.
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer equals the subject, which makes the certificate self-signed, with no authority
    // behind it. The name pointer belongs to the certificate and is not freed here.
    X509_set_issuer_name(cert, name);
    // Signing comes last because the signature covers the fields set above. The call returns the
    // signature's length, or 0 on failure.
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    // Written on the server's thread and read after the join, which is what lets a plain bool do.
    bool served = false;
    {
        httplib::SSLServer tls(cert, key);
        tls.Get("/ok", [&](const httplib::Request&, httplib::Response& res) {
            served = true;
            res.set_content("{}", "application/json");
        });
        // Binding before the thread starts makes the port known here, ready for the address below.
        const int port = tls.bind_to_any_port("127.0.0.1");
        std::thread th([&] { tls.listen_after_bind(); });
        while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine::net::ThreadedHttpClient client;
        auto request = client.get("https://127.0.0.1:" + std::to_string(port) + "/ok", 5.0);
        const HttpResponse& r = await(*request);
        EXPECT_FALSE(r.ok);
        // Status 0 shows that the exchange ended in the TLS handshake, before any HTTP answer.
        EXPECT_EQ(r.status, 0);
        // The listening call returns once the server is stopped, so a join placed before this
        // would wait forever.
        tls.stop();
        th.join();
    }
    EXPECT_FALSE(served);
    // Freed after the server's block has closed. The certificate holds its own reference to the
    // key, so both need freeing.
    X509_free(cert);
    EVP_PKEY_free(key);
}

/// Fetches ADDRESS in a routine and counts the frames that ran meanwhile.
class Fetcher : public engine::Behaviour {
public:
    // Not owned. It has to be set before start() runs, because the routine uses it at once.
    engine::net::HttpClient* client = nullptr;
    std::string address;
    int framesWhileWaiting = 0;
    bool done = false;
    HttpResponse response;

    void start() override { startRoutine(fetch()); }
    void update() override {
        if (!done) ++framesWhileWaiting;
    }

private:
    engine::Routine fetch() {
        // The routine keeps the shared pointer across the wait, so the request lives on while
        // frames run.
        auto request = client->get(address, 5.0);
        co_await engine::waitFor(*request);
        // Copied before done is set, so whoever sees done also finds the answer, even after the
        // request has gone.
        response = request->response();
        done = true;
    }
};

TEST(NetHttpClient, ARoutineWaitsForTheAnswerWhileFramesGoOn) {
    testing_support::LocalHttpServer server;
    server.reply("/slow", 200, R"({"message": ""})", 200);
    engine::net::ThreadedHttpClient client;
    // Declared after the client and therefore destroyed before it, along with any routine still
    // holding a request.
    testing_support::TestWorld tw;
    auto& fetcher = tw.world.createObject("fetcher").addComponent<Fetcher>();
    fetcher.client = &client;
    fetcher.address = server.url("/slow");
    const auto t0 = Clock::now();
    // The time limit ends the loop if the answer never comes; the assertion after it then reports
    // the failure.
    while (!fetcher.done && secondsSince(t0) < 5.0) {
        tw.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fetcher.done);
    EXPECT_TRUE(fetcher.response.ok) << fetcher.response.error;
    EXPECT_EQ(fetcher.response.body, R"({"message": ""})");
    // Each turn sleeps 5 ms, so more than 10 counted frames show that the wait did not block the
    // loop.
    EXPECT_GT(fetcher.framesWhileWaiting, 10);
}

TEST(NetHttpClient, ARefusedAddressIsReadyAtOnce) {
    engine::net::ThreadedHttpClient client;
    for (const char* address : {"", "http://example.com/", "file:///etc/passwd"}) {
        auto request = client.get(address, 5.0);
        // Checked without any waiting: a refused address has its result by the time get() returns.
        ASSERT_TRUE(request->ready()) << address;
        EXPECT_FALSE(request->response().ok);
        EXPECT_FALSE(request->response().error.empty());
    }
}

}  // namespace
