// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Http.hpp"

#include "support/LoopbackServer.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <giomm/init.h>

#include <chrono>

using namespace torvia;
using namespace torvia::test;

namespace {

// Wraps http.get in a task for runUntilDone, with no headers and a timeout of 0 unless a caller
// passes them.
Task<HttpResponse> getOnce(Http& http, std::string url, HttpHeaders headers = {}, unsigned timeoutMs = 0) {
    co_return co_await http.get(std::move(url), std::move(headers), timeoutMs);
}

// Runs one GET and returns the kind of HttpError raised; a success is a test failure, and Network
// is returned only so the function has a value.
HttpError::Kind failureKind(Http& http, const std::string& url, unsigned timeoutMs = 0) {
    try {
        runUntilDone(getOnce(http, url, {}, timeoutMs));
    } catch (const HttpError& e) {
        return e.kind;
    }
    ADD_FAILURE() << "no failure for " << url;
    return HttpError::Kind::Network;
}

} // namespace

// Header lookup on the response ignores case: the lowercase name finds X-RateLimit-Remaining.
TEST(Http, GetReturnsStatusHeadersAndBody) {
    LoopbackServer server;
    LoopbackReply reply = LoopbackReply::json(R"({"total_count": 1})");
    reply.headers = {{"X-RateLimit-Remaining", "59"}};
    server.on("/search/repositories", reply);

    Http http;
    HttpResponse r =
        runUntilDone(getOnce(http, Http::url(server.baseUrl(), "/search/repositories", {{"q", "gtk theme"}}),
                             {{"Authorization", "Bearer secret-token"}, {"Accept", "application/json"}}));
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.body, R"({"total_count": 1})");
    EXPECT_EQ(r.header("x-ratelimit-remaining"), "59");
    EXPECT_EQ(r.header("Content-Type"), "application/json");

    ASSERT_EQ(server.requests().size(), 1u);
    const LoopbackRequest& got = server.requests()[0];
    EXPECT_EQ(got.method, "GET");
    // The server sees the decoded "gtk theme", so the space was escaped in the URL and undone on
    // arrival.
    EXPECT_EQ(got.param("q"), "gtk theme");
    EXPECT_EQ(got.header("Authorization"), "Bearer secret-token");
}

TEST(Http, PostSendsBody) {
    LoopbackServer server;
    // The echo answer is method:body, so one string shows that both arrived.
    server.on("/echo", [](const LoopbackRequest& r) { return LoopbackReply::json(r.method + ":" + r.body); });
    Http http;
    HttpRequest req;
    req.method = "POST";
    req.url = server.baseUrl() + "/echo";
    req.body = "{\"a\":1}";
    req.contentType = "application/json";
    HttpResponse r = runUntilDone(http.send(req));
    EXPECT_EQ(r.body, "POST:{\"a\":1}");
    EXPECT_EQ(server.requests()[0].header("Content-Type"), "application/json");
}

// An error status such as 503 is an answer, not an exception: status and body are kept and ok() is
// false. A path with no handler gets 404 from the loopback server.
TEST(Http, ErrorStatusIsAnAnswer) {
    LoopbackServer server;
    server.on("/gone", LoopbackReply::error(503, "busy"));
    Http http;
    HttpResponse r = runUntilDone(getOnce(http, server.baseUrl() + "/gone"));
    EXPECT_EQ(r.status, 503);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.body, "busy");
    EXPECT_EQ(runUntilDone(getOnce(http, server.baseUrl() + "/no-handler")).status, 404);
}

TEST(Http, LargeBodyArrivesWhole) {
    LoopbackServer server;
    std::string big(700 * 1024, 'x');
    // A letter every 997 bytes makes the body uneven, so a lost or repeated chunk would change it;
    // 700 KB stays under the 1 MB default cap.
    for (size_t i = 0; i < big.size(); i += 997) big[i] = char('a' + i % 26);
    server.on("/big", LoopbackReply::json(big));
    Http http;
    EXPECT_EQ(runUntilDone(getOnce(http, server.baseUrl() + "/big")).body, big);
}

TEST(Http, FailuresRaise) {
    Http http;
    // A closed port and a downed server give Network; text that is not a URL and an ftp scheme
    // give BadAddress.
    EXPECT_EQ(failureKind(http, LoopbackServer::closedPortUrl() + "/x"), HttpError::Kind::Network);
    EXPECT_EQ(failureKind(http, "not an address"), HttpError::Kind::BadAddress);
    EXPECT_EQ(failureKind(http, "ftp://127.0.0.1/x"), HttpError::Kind::BadAddress);

    LoopbackServer server;
    server.on("/x", LoopbackReply::json("{}"));
    server.down();
    EXPECT_EQ(failureKind(http, server.baseUrl() + "/x"), HttpError::Kind::Network);
}

TEST(Http, HeaderWithLineBreakIsRefused) {
    LoopbackServer server;
    Http http;
    // A CR LF in a header value is refused with HttpError before anything is sent, so the server
    // records no request.
    EXPECT_THROW(runUntilDone(getOnce(http, server.baseUrl() + "/", {{"X-A", "a\r\nX-Injected: 1"}})), HttpError);
    EXPECT_TRUE(server.requests().empty());
}

// ioTimeoutMs is an inactivity limit: 200 ms against a 3000 ms delay, with the 2000 ms bound
// showing the reply is not waited out.
TEST(Http, SlowAnswerTimesOut) {
    LoopbackServer server;
    server.on("/slow", LoopbackReply::json("{}").slow(3000));
    HttpOptions o;
    o.ioTimeoutMs = 200;
    Http http(o);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failureKind(http, server.baseUrl() + "/slow"), HttpError::Kind::Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));

    // The same limit as a whole-request deadline.
    Http patient;
    // On a default client the per-request timeoutMs alone also ends the wait with Timeout.
    EXPECT_EQ(failureKind(patient, server.baseUrl() + "/slow", 200), HttpError::Kind::Timeout);
    // An answer inside the limits arrives.
    server.on("/late", LoopbackReply::json("ok").slow(50));
    // 50 ms is inside the 200 ms limit, so the same client gets the body.
    EXPECT_EQ(runUntilDone(getOnce(http, server.baseUrl() + "/late")).body, "ok");
}

TEST(Http, EveryRequestEndsByItsDeadline) {
    // One byte every 20 ms keeps the inactivity limit happy for ever; the
    // whole-request deadline still ends it, as the default one (30 s) does
    // for a caller that sets none.
    LoopbackServer server;
    server.on("/trickle", LoopbackReply::json("{\"a\":1}").trickle(20));
    Http http;
    const auto start = std::chrono::steady_clock::now();
    // The trickle never goes quiet for 20 ms, so only the 300 ms whole-request deadline can give
    // Timeout here.
    EXPECT_EQ(failureKind(http, server.baseUrl() + "/trickle", 300), HttpError::Kind::Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    HttpRequest plain;
    // A plain HttpRequest defaults to a 30000 ms deadline and a body cap of 1 << 20 = 1048576
    // bytes.
    EXPECT_EQ(plain.timeoutMs, 30000u);
    EXPECT_EQ(plain.maxBodyBytes, 1u << 20);
}

TEST(Http, BodiesBeyondTheCapAreRefused) {
    LoopbackServer server;
    // /big is one byte over the default cap and announces it; /endless gives no length and never
    // ends, so only counting bytes as they arrive can stop it; /fits is exactly the cap and must
    // pass.
    server.on("/big", LoopbackReply::json(std::string((1u << 20) + 1, 'x'))); // announced length
    server.on("/endless", LoopbackReply::json("[1,").trickle(1));             // no length, no end
    server.on("/fits", LoopbackReply::json(std::string(1u << 20, 'y')));
    Http http;
    EXPECT_EQ(failureKind(http, server.baseUrl() + "/big"), HttpError::Kind::TooLarge);
    HttpRequest endless;
    endless.url = server.baseUrl() + "/endless";
    endless.maxBodyBytes = 64;
    try {
        runUntilDone(http.send(endless));
        ADD_FAILURE() << "no failure";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind, HttpError::Kind::TooLarge);
        // The message names the cap this request set.
        EXPECT_NE(std::string(e.what()).find("larger than 64 bytes"), std::string::npos) << e.what();
    }
    EXPECT_EQ(runUntilDone(getOnce(http, server.baseUrl() + "/fits")).body.size(), 1u << 20);
    // A caller may allow more.
    EXPECT_EQ(runUntilDone(http.get(server.baseUrl() + "/big", {}, 0, 2u << 20)).body.size(), (1u << 20) + 1);
}

// Gio::init comes before any Cancellable is made. One case cancels before sending, the other 50 ms
// into the 20 s wait; both must end with Kind::Cancelled.
TEST(Http, ACancelledRequestEndsAtOnce) {
    Gio::init();
    LoopbackServer server;
    server.on("/slow", LoopbackReply::json("{}").slow(20000));
    server.on("/quick", LoopbackReply::json("{}"));
    Http http;
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "cancelled before" : "cancelled while waiting");
        HttpRequest r;
        r.url = server.baseUrl() + "/slow";
        r.cancellable = Gio::Cancellable::create();
        if (before) r.cancellable->cancel();
        else
            g_timeout_add(
                50,
                [](gpointer c) {
                    // Returning G_SOURCE_REMOVE makes the timeout fire once; the pointer is the
                    // GCancellable held by r.cancellable, which outlives the request.
                    g_cancellable_cancel(G_CANCELLABLE(c));
                    return G_SOURCE_REMOVE;
                },
                r.cancellable->gobj());
        try {
            runUntilDone(http.send(r));
            ADD_FAILURE() << "no failure";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.kind, HttpError::Kind::Cancelled) << e.what();
        }
    }
    // A cancellable that is never used changes nothing.
    HttpRequest r;
    r.url = server.baseUrl() + "/quick";
    r.cancellable = Gio::Cancellable::create();
    EXPECT_EQ(runUntilDone(http.send(r)).status, 200);
}

// The message keeps the path but must contain neither the query string nor any header value.
TEST(Http, ErrorTextLeavesOutQueryAndHeaders) {
    Http http;
    std::string url = LoopbackServer::closedPortUrl() + "/v1/search?key=query-secret";
    try {
        runUntilDone(getOnce(http, url, {{"Authorization", "header-secret"}}));
        FAIL() << "expected a failure";
    } catch (const HttpError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("/v1/search"), std::string::npos) << what;
        EXPECT_EQ(what.find("query-secret"), std::string::npos) << what;
        EXPECT_EQ(what.find("header-secret"), std::string::npos) << what;
    }
}

TEST(Http, UrlEncodesQuery) {
    // Values are percent-encoded as UTF-8 bytes (é becomes %C3%A9), with space as %20 and &, = and
    // / escaped; parameters keep their order; a path that already has a query gets further ones
    // after &.
    EXPECT_EQ(Http::url("https://api.example.com", "/search", {{"q", "a b&c=d/é"}, {"page", "2"}}),
              "https://api.example.com/search?q=a%20b%26c%3Dd%2F%C3%A9&page=2");
    EXPECT_EQ(Http::url("https://h", "/p?x=1", {{"y", "2"}}), "https://h/p?x=1&y=2");
    // With no parameters no "?" is added.
    EXPECT_EQ(Http::url("https://h", "/p"), "https://h/p");
}
