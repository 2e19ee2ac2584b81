#include "platform/net/HttpClient.h"

#include <thread>

#include "platform/foundation/RunLoop.h"
#include "tests/support/SandboxTest.h"

using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using sandbox::SandboxReply;

namespace {

// What one completion delivered, and on which thread.
struct Outcome {
    bool done = false;
    HttpResponse response;
    std::optional<HttpError> error;
    bool onMainThread = false;
};

class HttpClientTest : public testsupport::SandboxTest {
protected:
    std::shared_ptr<Outcome> send(const HttpRequest& request) {
        auto outcome = std::make_shared<Outcome>();
        HttpClient::create()->send(request, [outcome](const HttpResponse& response, const std::optional<HttpError>& error) {
            outcome->done = true;
            outcome->response = response;
            outcome->error = error;
            outcome->onMainThread = platform::isMainThread();
        });
        return outcome;
    }

    std::shared_ptr<Outcome> sendAndWait(const HttpRequest& request) {
        auto outcome = send(request);
        EXPECT_TRUE(runUntil([&] { return outcome->done; }));
        return outcome;
    }
};

TEST_F(HttpClientTest, DeliversStatusHeadersBodyAndMimeTypeOnTheMainLoop) {
    server().script("GET", "/info", SandboxReply::text("{\"a\":1}", 404)
                                        .withHeader("Content-Type", "Application/JSON; charset=UTF-8")
                                        .withHeader("X-Reply", "yes"));
    auto outcome = sendAndWait(HttpRequest(url("/info")));
    ASSERT_FALSE(outcome->error);
    EXPECT_TRUE(outcome->onMainThread);
    EXPECT_EQ(outcome->response.statusCode(), 404);
    EXPECT_EQ(outcome->response.body(), "{\"a\":1}");
    EXPECT_EQ(outcome->response.header("x-reply"), "yes");
    EXPECT_EQ(outcome->response.mimeType(), "application/json");
    EXPECT_EQ(outcome->response.textEncodingName(), "utf-8");
    EXPECT_EQ(outcome->response.expectedContentLength(), 7);
}

TEST_F(HttpClientTest, HeadersAddedTwiceArriveAsOneJoinedField) {
    HttpRequest request(url("/headers"));
    request.addHeader("Accept", "application/json");
    request.addHeader("accept", "application/xml");
    request.addHeader("X-Brand", "one");
    request.setHeader("X-Brand", "two");
    sendAndWait(request);

    auto received = server().requestsTo("GET", "/headers");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].headerCount("Accept"), 1u);
    EXPECT_EQ(received[0].header("Accept"), "application/json, application/xml");
    EXPECT_EQ(received[0].header("X-Brand"), "two");
}

TEST_F(HttpClientTest, ACookieIsSentOnlyWhereTheRequestSetsOne) {
    server().script("GET", "/login", SandboxReply::text("ok").withHeader("Set-Cookie", "session=secret; Path=/"));
    sendAndWait(HttpRequest(url("/login")));
    sendAndWait(HttpRequest(url("/next")));
    HttpRequest withCookie(url("/next"));
    withCookie.addHeader("Cookie", "ticket=abc");
    sendAndWait(withCookie);

    auto next = server().requestsTo("GET", "/next");
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].headerCount("Cookie"), 0u);
    EXPECT_EQ(next[1].header("Cookie"), "ticket=abc");
}

TEST_F(HttpClientTest, BodiesAreSentWithTheirMethodAndTheirOwnLength) {
    HttpRequest put(url("/products"), "PUT");
    put.setBody("{\"Username\":\"jürgen\"}");
    put.addHeader("Content-Length", "3");  // a wrong length from the caller never reaches the wire
    sendAndWait(put);
    HttpRequest post(url("/ticket"), "POST");
    sendAndWait(post);

    auto received = server().requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].method, "PUT");
    EXPECT_EQ(received[0].body, "{\"Username\":\"jürgen\"}");
    EXPECT_EQ(received[0].header("Content-Length"), std::to_string(put.body().size()));
    EXPECT_EQ(received[1].method, "POST");
    EXPECT_EQ(received[1].header("Content-Length"), "0");
}

// The handles of ended transfers serve later ones: nothing of a request goes with the next one on its handle.
TEST_F(HttpClientTest, ARequestCarriesNothingOfTheOneBeforeIt) {
    HttpRequest put(url("/products"), "PUT");
    put.setBody("{\"Username\":\"jürgen\"}");
    put.addHeader("X-Only-Here", "1");
    put.addHeader("Cookie", "ticket=abc");
    sendAndWait(put);
    sendAndWait(HttpRequest(url("/next")));
    HttpRequest head(url("/next"), "HEAD");
    sendAndWait(head);

    auto received = server().requests();
    ASSERT_EQ(received.size(), 3u);
    for (size_t i = 1; i < received.size(); ++i) {
        EXPECT_EQ(received[i].body, "") << i;
        EXPECT_EQ(received[i].headerCount("X-Only-Here"), 0u) << i;
        EXPECT_EQ(received[i].headerCount("Cookie"), 0u) << i;
        EXPECT_EQ(received[i].headerCount("Content-Length"), 0u) << i;
    }
    EXPECT_EQ(received[1].method, "GET");
    EXPECT_EQ(received[2].method, "HEAD");
}

TEST_F(HttpClientTest, RefusedRequestsFailWithStatusZeroThroughTheCallbackOnly) {
    struct Case {
        const char* name;
        std::function<HttpRequest(const std::string& base)> make;
        HttpError::Kind kind;
    };
    const std::vector<Case> cases = {
        {"blank in the address", [](auto& base) { return HttpRequest(base + "/a b"); }, HttpError::Kind::BadURL},
        {"blank in a query value", [](auto& base) { return HttpRequest(base + "/a?msisdn=1 2"); }, HttpError::Kind::BadURL},
        {"no scheme", [](auto&) { return HttpRequest("127.0.0.1/x"); }, HttpError::Kind::BadURL},
        {"file scheme", [](auto&) { return HttpRequest("file:///etc/passwd"); }, HttpError::Kind::BadURL},
        {"empty address", [](auto&) { return HttpRequest(""); }, HttpError::Kind::BadURL},
        {"LF in a header value",
         [](auto& base) {
             HttpRequest request(base + "/x");
             request.addHeader("STS-MSISDN", "123\nX-Injected: 1");
             return request;
         },
         HttpError::Kind::InvalidHeader},
        {"CR in a header value",
         [](auto& base) {
             HttpRequest request(base + "/x");
             request.addHeader("Cookie", "a=b\r");
             return request;
         },
         HttpError::Kind::InvalidHeader},
        {"blank in a header name",
         [](auto& base) {
             HttpRequest request(base + "/x");
             request.addHeader("X Bad", "1");
             return request;
         },
         HttpError::Kind::InvalidHeader},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = send(c.make(server().baseURL()));
        EXPECT_FALSE(outcome->done) << "called back inside send";
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->kind(), c.kind);
        EXPECT_EQ(outcome->response.statusCode(), 0);
    }
    EXPECT_EQ(server().requestCount(), 0u);
}

TEST_F(HttpClientTest, TenConcurrentRequestsCompleteOnTheMainThreadNeverInsideSend) {
    server().script("GET", "/slow", SandboxReply::text("late").withDelay(0.4));
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 10; ++i) {
        outcomes.push_back(send(HttpRequest(url("/slow"))));
        EXPECT_FALSE(outcomes.back()->done);
    }
    size_t receivedWhenFirstDone = 0;
    ASSERT_TRUE(runUntil([&] {
        bool any = std::any_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; });
        if (any && receivedWhenFirstDone == 0) receivedWhenFirstDone = server().requestCount();
        return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; });
    }));
    // All ten were at the server before the first reply came back: nothing waits in a queue.
    EXPECT_EQ(receivedWhenFirstDone, 10u);
    for (auto& outcome : outcomes) {
        EXPECT_TRUE(outcome->onMainThread);
        EXPECT_FALSE(outcome->error);
        EXPECT_EQ(outcome->response.body(), "late");
    }
}

// Many transfers at once, started in one burst and answered in another: each gets its own reply, none is lost
// between the starts that wake the network thread and the sockets it waits on.
TEST_F(HttpClientTest, SixtyConcurrentRequestsEachGetTheirOwnReply) {
    server().addRoute("GET", "/echo", [](const sandbox::SandboxRequest& request) {
        return SandboxReply::text(request.query).withDelay(0.05);
    });
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 60; ++i) outcomes.push_back(send(HttpRequest(url("/echo?n=" + std::to_string(i)))));
    ASSERT_TRUE(runUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; }); }));
    for (int i = 0; i < 60; ++i) {
        EXPECT_FALSE(outcomes[i]->error) << i;
        EXPECT_EQ(outcomes[i]->response.body(), "n=" + std::to_string(i));
    }
    // The connections of the first burst carry a second one.
    outcomes.clear();
    for (int i = 0; i < 60; ++i) outcomes.push_back(send(HttpRequest(url("/echo?again=" + std::to_string(i)))));
    ASSERT_TRUE(runUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; }); }));
    for (int i = 0; i < 60; ++i) EXPECT_EQ(outcomes[i]->response.body(), "again=" + std::to_string(i));
}

TEST_F(HttpClientTest, ADelayPastTheTimeOutFailsWithStatusZero) {
    server().script("GET", "/stall", SandboxReply::text("too late").withDelay(5));
    HttpRequest request(url("/stall"));
    request.setTimeoutInterval(0.3);
    auto outcome = sendAndWait(request);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->kind(), HttpError::Kind::TimedOut);
    EXPECT_EQ(outcome->response.statusCode(), 0);
}

TEST_F(HttpClientTest, ARefusedPortFailsWithStatusZero) {
    auto outcome = sendAndWait(HttpRequest(refusedURL("/x")));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->kind(), HttpError::Kind::CannotConnect);
    EXPECT_EQ(outcome->response.statusCode(), 0);
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndTheFinalReplyIsReported) {
    server().script("GET", "/old", SandboxReply::text("moved", 302).withHeader("Location", "/new"));
    server().script("GET", "/new", SandboxReply::text("here").withHeader("X-Final", "1"));
    auto outcome = sendAndWait(HttpRequest(url("/old")));
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(outcome->response.statusCode(), 200);
    EXPECT_EQ(outcome->response.body(), "here");
    EXPECT_EQ(outcome->response.header("X-Final"), "1");
    EXPECT_FALSE(outcome->response.header("Location"));
    EXPECT_EQ(outcome->response.url(), url("/new"));
}

TEST_F(HttpClientTest, ACancelledTaskNeverCallsBack) {
    server().script("GET", "/slow", SandboxReply::text("late").withDelay(0.3));
    bool called = false;
    auto task = HttpClient::shared()->send(HttpRequest(url("/slow")),
                                           [&](const HttpResponse&, const std::optional<HttpError>&) { called = true; });
    ASSERT_TRUE(runUntil([&] { return server().requestCount() == 1; }));
    task->cancel();
    // A later request to the same server completes after the cancelled one would have.
    server().script("GET", "/later", SandboxReply::text("x").withDelay(0.5));
    auto later = sendAndWait(HttpRequest(url("/later")));
    EXPECT_FALSE(later->error);
    EXPECT_FALSE(called);
    EXPECT_TRUE(task->isCancelled());
}

// Requests started together run side by side (on several network threads where the machine has the processors):
// each gets its own reply, and a cancelled one never calls back, whichever thread it ran on.
TEST_F(HttpClientTest, ABurstOfRequestsEachGetsItsReplyAndCancelledOnesStaySilent) {
    constexpr int kRequests = 12;
    for (int i = 0; i < kRequests; ++i)
        server().script("GET", "/burst/" + std::to_string(i), SandboxReply::text("reply " + std::to_string(i)).withDelay(0.3));
    std::vector<std::shared_ptr<Outcome>> outcomes;
    std::vector<std::shared_ptr<platform::HttpTask>> tasks;
    for (int i = 0; i < kRequests; ++i) {
        auto outcome = std::make_shared<Outcome>();
        tasks.push_back(HttpClient::create()->send(
            HttpRequest(url("/burst/" + std::to_string(i))),
            [outcome](const HttpResponse& response, const std::optional<HttpError>& error) {
                outcome->done = true;
                outcome->response = response;
                outcome->error = error;
            }));
        outcomes.push_back(outcome);
    }
    ASSERT_TRUE(runUntil([&] { return server().requestCount() == kRequests; }));
    for (int i = 0; i < kRequests; i += 2) tasks[static_cast<size_t>(i)]->cancel();
    ASSERT_TRUE(runUntil([&] {
        for (int i = 1; i < kRequests; i += 2)
            if (!outcomes[static_cast<size_t>(i)]->done) return false;
        return true;
    }));
    server().script("GET", "/after", SandboxReply::text("x").withDelay(0.4));
    EXPECT_FALSE(sendAndWait(HttpRequest(url("/after")))->error);  // past the time the cancelled ones would have ended
    for (int i = 0; i < kRequests; ++i) {
        auto& outcome = *outcomes[static_cast<size_t>(i)];
        if (i % 2 == 0) {
            EXPECT_FALSE(outcome.done) << i;
        } else {
            EXPECT_FALSE(outcome.error) << i;
            EXPECT_EQ(outcome.response.body(), "reply " + std::to_string(i));
        }
    }
}

// A request that asks for it gets its successful reply read as JSON before the completion runs; a failed status or
// an empty body is not read, and text that is not JSON comes back refused, with the reason.
TEST_F(HttpClientTest, AJSONReplyIsReadBeforeTheCompletionWhenAsked) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool asked;
        bool read;
        bool refused;
    };
    const Case cases[] = {
        {"json", 200, "{\"a\":[1,2,{\"b\":{}}]}", true, true, false},
        {"not asked", 200, "{\"a\":1}", false, false, false},
        {"error status", 500, "{\"a\":1}", true, false, false},
        {"empty", 200, "", true, false, false},
        {"not json", 200, "<html>", true, true, true},
    };
    for (const auto& c : cases) {
        server().script("GET", "/json", SandboxReply::text(c.body, c.status).withHeader("Content-Type", "application/json"));
        HttpRequest request(url("/json"));
        request.setParsesJSONReply(c.asked);
        auto outcome = sendAndWait(request);
        ASSERT_FALSE(outcome->error) << c.name;
        EXPECT_EQ(outcome->response.body(), c.body) << c.name;
        auto& parsed = outcome->response.parsedJSON();
        ASSERT_EQ(parsed != nullptr, c.read) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->value.is_discarded(), c.refused) << c.name;
        EXPECT_EQ(parsed->refusal != platform::JSONRefusal::None, c.refused) << c.name;
        if (!c.refused) {
            EXPECT_EQ(parsed->value["a"][1], 2) << c.name;
        }
        EXPECT_EQ(parsed->objects, c.refused ? 0u : 3u) << c.name;  // the objects, counted with it
    }
}

TEST_F(HttpClientTest, SynchronousSendWorksFromAWorkerThread) {
    server().script("POST", "/sync", SandboxReply::text("done", 201));
    platform::HttpResult result;
    std::thread worker([&] {
        HttpRequest request(url("/sync"), "POST");
        request.setBody("payload");
        result = HttpClient::shared()->sendSynchronously(request);
    });
    worker.join();
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.response.statusCode(), 201);
    EXPECT_EQ(result.response.body(), "done");
    EXPECT_EQ(server().requestsTo("POST", "/sync").at(0).body, "payload");

    auto refused = HttpClient::shared()->sendSynchronously(HttpRequest("http://127.0.0.1:1/ x"));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->kind(), HttpError::Kind::BadURL);
}

}  // namespace
