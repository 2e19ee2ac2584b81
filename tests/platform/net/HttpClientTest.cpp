#include "platform/net/HttpClient.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkSession.h"
#include "tests/support/SandboxTest.h"

using platform::HttpClient;
using platform::HttpFollowUp;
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
        HttpClient::create()->send(request,
                                   [outcome](const HttpResponse& response, const std::optional<HttpError>& error) {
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
    server().script("GET", "/info",
                    SandboxReply::text("{\"a\":1}", 404)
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

// A reply is read through a buffer of about a kilobyte: bodies and header lines on either side of its size, or many
// times it, plain or compressed, arrive byte for byte, on handles that earlier replies were read through.
TEST_F(HttpClientTest, RepliesAroundAndPastTheReadBufferArriveWhole) {
    auto text = [](size_t length) {
        std::string made(length, ' ');
        for (size_t i = 0; i < length; ++i) made[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
        return made;
    };
    struct Case {
        const char* name;
        std::string body;
        std::string field;  // the value of X-Long
        bool gzipped;
    };
    const Case cases[] = {
        {"short", "{}", "v", false},
        {"a byte under a kilobyte", text(1023), "v", false},
        {"a kilobyte", text(1024), "v", false},
        {"a byte over a kilobyte", text(1025), "v", false},
        {"several kilobytes", text(9000), "v", false},
        {"a header line of several kilobytes", "{}", text(3000), false},
        {"compressed, inflating to many kilobytes", text(20000), text(1500), true},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            auto reply = SandboxReply::text(c.body).withHeader("X-Long", c.field);
            server().script("GET", "/long", c.gzipped ? reply.gzipped(1) : reply);
            auto outcome = sendAndWait(HttpRequest(url("/long")));
            ASSERT_FALSE(outcome->error) << c.name << ": " << outcome->error->description();
            EXPECT_EQ(outcome->response.statusCode(), 200) << c.name;
            EXPECT_EQ(outcome->response.body(), c.body) << c.name;
            EXPECT_EQ(outcome->response.header("X-Long"), c.field) << c.name;
        }
    }
}

// Compressed replies end as they always have, whoever inflates them: whole, or refused for a broken stream or for
// bytes after its end, one after another on the handles and inflaters earlier replies used.
TEST_F(HttpClientTest, CompressedRepliesArriveWholeOrAreRefused) {
    const std::string body(3000, 'q');
    auto gzipOf = [&] { return SandboxReply::text(body).gzipped(1); };
    auto broken = gzipOf();
    for (size_t i = 12; i < broken.body.size() - 8; ++i) broken.body[i] = static_cast<char>(broken.body[i] ^ 0x5a);
    auto trailing = gzipOf();
    trailing.body += "left over";
    auto cut = gzipOf();
    cut.body.resize(cut.body.size() - 6);
    struct Case {
        const char* name;
        SandboxReply reply;
        std::string error;  // the start of the error's message; empty: none
        std::string body;
    };
    const Case cases[] = {
        {"whole", gzipOf(), "", body},
        {"a broken stream", broken, "Error while processing content unencoding: ", ""},
        {"bytes after the stream's end", trailing, "Failed writing received data", ""},
        {"cut short", cut, "", body},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            server().script("GET", "/packed", c.reply);
            auto outcome = sendAndWait(HttpRequest(url("/packed")));
            if (c.error.empty()) {
                ASSERT_FALSE(outcome->error) << c.name << ": " << outcome->error->description();
                EXPECT_EQ(outcome->response.body(), c.body) << c.name;
            } else {
                ASSERT_TRUE(outcome->error) << c.name;
                EXPECT_EQ(outcome->error->kind(), HttpError::Kind::Other) << c.name;
                EXPECT_EQ(outcome->error->message().rfind(c.error, 0), 0u)
                    << c.name << ": " << outcome->error->message();
            }
        }
    }
}

// Many compressed replies under way at once, each read in several pieces between those of the others, are each
// inflated on their own.
TEST_F(HttpClientTest, CompressedRepliesUnderWayAtOnceEachArriveWhole) {
    constexpr int kReplies = 40;
    std::vector<std::string> bodies;
    for (int i = 0; i < kReplies; ++i) {
        std::string made(6000, ' ');
        unsigned state = 7u + static_cast<unsigned>(i);
        for (auto& c : made) c = static_cast<char>('a' + (state = state * 1103515245u + 12345u) % 26);
        bodies.push_back(made);
        server().script("GET", "/packed/" + std::to_string(i), SandboxReply::text(made).gzipped(1));
    }
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < kReplies; ++i) outcomes.push_back(send(HttpRequest(url("/packed/" + std::to_string(i)))));
    ASSERT_TRUE(
        runUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; }); }));
    for (int i = 0; i < kReplies; ++i) {
        ASSERT_FALSE(outcomes[i]->error) << i << ": " << outcomes[i]->error->description();
        EXPECT_EQ(outcomes[i]->response.body(), bodies[i]) << i;
    }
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
        {"blank in a query value", [](auto& base) { return HttpRequest(base + "/a?msisdn=1 2"); },
         HttpError::Kind::BadURL},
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
    ASSERT_TRUE(
        runUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; }); }));
    for (int i = 0; i < 60; ++i) {
        EXPECT_FALSE(outcomes[i]->error) << i;
        EXPECT_EQ(outcomes[i]->response.body(), "n=" + std::to_string(i));
    }
    // The connections of the first burst carry a second one.
    outcomes.clear();
    for (int i = 0; i < 60; ++i) outcomes.push_back(send(HttpRequest(url("/echo?again=" + std::to_string(i)))));
    ASSERT_TRUE(
        runUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; }); }));
    for (int i = 0; i < 60; ++i) EXPECT_EQ(outcomes[i]->response.body(), "again=" + std::to_string(i));
}

// Connections wait for the next request between bursts; those the server closes meanwhile (past its keep-alive
// time, a second here) keep no network thread busy, and the next burst gets its replies on new ones.
TEST_F(HttpClientTest, ConnectionsTheServerClosesWhileTheyWaitAreLetGoQuietly) {
    server().addRoute("GET", "/echo", [](const sandbox::SandboxRequest& request) {
        return SandboxReply::text(request.query).withDelay(0.02);
    });
    auto burst = [&](const std::string& name) {
        std::vector<std::shared_ptr<Outcome>> outcomes;
        for (int i = 0; i < 20; ++i) outcomes.push_back(send(HttpRequest(url("/echo?" + name + std::to_string(i)))));
        ASSERT_TRUE(
            runUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; }); }));
        for (int i = 0; i < 20; ++i) {
            EXPECT_FALSE(outcomes[i]->error) << name << i;
            EXPECT_EQ(outcomes[i]->response.body(), name + std::to_string(i));
        }
    };
    auto processorSeconds = [] {
        rusage used{};
        getrusage(RUSAGE_SELF, &used);
        return static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
               static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    };
    burst("first");
    const double before = processorSeconds();
    runUntil([] { return false; }, 2.5);
    // A closed connection left among the sockets waited on would be reported at every turn of its thread.
    EXPECT_LT(processorSeconds() - before, 0.5);
    burst("second");
    burst("third");  // on the second's connections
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
    auto task =
        HttpClient::shared()->send(HttpRequest(url("/slow")),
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
        server().script("GET", "/burst/" + std::to_string(i),
                        SandboxReply::text("reply " + std::to_string(i)).withDelay(0.3));
    std::vector<std::shared_ptr<Outcome>> outcomes;
    std::vector<std::shared_ptr<platform::HttpTask>> tasks;
    for (int i = 0; i < kRequests; ++i) {
        auto outcome = std::make_shared<Outcome>();
        tasks.push_back(
            HttpClient::create()->send(HttpRequest(url("/burst/" + std::to_string(i))),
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
        server().script("GET", "/json",
                        SandboxReply::text(c.body, c.status).withHeader("Content-Type", "application/json"));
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

// A request sent after another one (send's `next`, an HttpFollowUp) goes out from the network thread as soon as the
// first has a success reply, the main loop standing still, and reaches the completion of a send of that follow-up
// made while the first's completion runs, whether its reply is still on its way or has come already. Each request
// reaches the server once.
class FollowUpTest : public HttpClientTest {
protected:
    // Waits without turning the main loop: what happens meanwhile happens on the network threads.
    static bool waitWithoutLoop(const std::function<bool()>& condition) {
        for (int i = 0; i < 600 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return condition();
    }
    size_t requestsTo(const std::string& path) {
        size_t n = 0;
        for (auto& request : server().requests()) n += request.path == path;
        return n;
    }
    void runFor(double seconds) {
        runUntil([] { return false; }, seconds);
    }
    void restart() {
        server().clearScripts();
        server().clearRequests();
    }
    std::shared_ptr<HttpFollowUp> second(HttpFollowUp::Accepts accepts = nullptr) {
        return HttpFollowUp::create(HttpRequest(url("/second")), std::move(accepts));
    }

    // What the first request's completion sends: nothing, the follow-up through its handle, or `other` on its own.
    enum class Then { Nothing, TakeIt, Other };
    // Sends /first with `next` and, from its completion, what `then` says; the outcome of what it sent.
    std::shared_ptr<Outcome> sendFirst(Then then, std::shared_ptr<HttpFollowUp> next, HttpRequest other = {}) {
        auto outcome = std::make_shared<Outcome>();
        firstDone = false;
        HttpClient::create()->send(
            HttpRequest(url("/first")),
            [this, outcome, then, next, other](const HttpResponse&, const std::optional<HttpError>&) {
                firstDone = true;
                wentAhead = next && next->wentAhead();
                auto record = [outcome](const HttpResponse& response, const std::optional<HttpError>& error) {
                    outcome->done = true;
                    outcome->response = response;
                    outcome->error = error;
                };
                if (then == Then::TakeIt) HttpClient::create()->send(next, record);
                if (then == Then::Other) HttpClient::create()->send(other, record);
            },
            next);
        return outcome;
    }
    bool firstDone = false;
    bool wentAhead = false;  // the follow-up, when the first request's completion ran
};

TEST_F(FollowUpTest, TheNextRequestGoesOutWithoutTheMainLoopAndItsHandleTakesIt) {
    for (double secondDelay : {0.3, 0.0}) {
        restart();
        server().script("GET", "/first", SandboxReply::text("one"));
        server().script("GET", "/second", SandboxReply::text("two").withDelay(secondDelay));
        auto outcome = sendFirst(Then::TakeIt, second());
        ASSERT_TRUE(waitWithoutLoop([&] { return requestsTo("/second") == 1; })) << secondDelay;
        EXPECT_FALSE(firstDone);
        if (secondDelay == 0.0) std::this_thread::sleep_for(std::chrono::milliseconds(100));  // its reply comes first
        ASSERT_TRUE(runUntil([&] { return outcome->done; })) << secondDelay;
        EXPECT_FALSE(outcome->error) << secondDelay;
        EXPECT_EQ(outcome->response.body(), "two");
        EXPECT_EQ(requestsTo("/second"), 1u) << secondDelay;
    }
}

// The follow-up a taken one names as its own next goes out when that one's reply comes, again without the loop.
TEST_F(FollowUpTest, ATakenRequestCarriesTheNextStepOfTheChain) {
    server().script("GET", "/first", SandboxReply::text("one"));
    server().script("GET", "/second", SandboxReply::text("two").withDelay(0.5));
    server().script("GET", "/third", SandboxReply::text("three"));
    auto third = std::make_shared<Outcome>();
    bool secondDone = false;
    auto secondStep = second();
    auto thirdStep = HttpFollowUp::create(HttpRequest(url("/third")));
    HttpClient::create()->send(
        HttpRequest(url("/first")),
        [&, third](const HttpResponse&, const std::optional<HttpError>&) {
            HttpClient::create()->send(
                secondStep,
                [&, third](const HttpResponse&, const std::optional<HttpError>&) {
                    secondDone = true;
                    HttpClient::create()->send(thirdStep,
                                               [third](const HttpResponse& response, const std::optional<HttpError>&) {
                                                   third->done = true;
                                                   third->response = response;
                                               });
                },
                thirdStep);
        },
        secondStep);
    ASSERT_TRUE(runUntil([&] { return requestsTo("/second") == 1 && server().requestCount() >= 2; }));
    ASSERT_TRUE(waitWithoutLoop([&] { return requestsTo("/third") == 1; }));
    EXPECT_FALSE(secondDone);
    ASSERT_TRUE(runUntil([&] { return third->done; }));
    EXPECT_EQ(third->response.body(), "three");
    EXPECT_EQ(server().requestCount(), 3u);
}

// What the main thread does not take is dropped: a completion that sends nothing, or one that sends an equal request
// of its own (not the follow-up), which then goes out on its own; after a failed reply nothing goes ahead, and the
// follow-up's handle sends it then.
TEST_F(FollowUpTest, WhatTheCompletionDoesNotTakeIsDropped) {
    struct Case {
        const char* name;
        int firstStatus;
        Then then;
        size_t fewest, most;  // requests to /second: a dropped one may have reached the server before it was cancelled
    };
    const Case cases[] = {
        {"nothing sent", 200, Then::Nothing, 0, 1},
        {"an equal request of its own", 200, Then::Other, 1, 2},
        {"taken after a failure", 500, Then::TakeIt, 1, 1},
        {"nothing after a failure", 500, Then::Nothing, 0, 0},
    };
    for (const auto& c : cases) {
        restart();
        server().script("GET", "/first", SandboxReply::text("one", c.firstStatus));
        server().script("GET", "/second", SandboxReply::text("two").withDelay(0.6));
        auto outcome = sendFirst(c.then, second(), HttpRequest(url("/second")));
        ASSERT_TRUE(runUntil([&] { return firstDone; })) << c.name;
        if (c.then != Then::Nothing) {
            ASSERT_TRUE(runUntil([&] { return outcome->done; })) << c.name;
            EXPECT_EQ(outcome->response.body(), "two") << c.name;
        }
        // The dropped transfer ends before its reply would come, and nothing else calls back.
        EXPECT_TRUE(runUntil([] { return platform::NetworkSession::shared()->activeTransferCount() == 0; }, 0.4))
            << c.name;
        runFor(0.3);
        EXPECT_GE(requestsTo("/second"), c.fewest) << c.name;
        EXPECT_LE(requestsTo("/second"), c.most) << c.name;
        EXPECT_EQ(requestsTo("/first"), 1u) << c.name;
    }
}

// A follow-up goes ahead only after a reply its rule accepts, only while the session generation it was made under
// is in force, and only as a GET. One that did not go ahead is sent by its handle from the completion. The first
// reply is held, so that the session moves on before it comes. The same holds for a follow-up whose request is made
// when needed (HttpFollowUp::Maker): one that goes ahead is made on the network thread only, never on the main
// thread, and reaches the server as the same request as one made at once; one that did not go ahead is made on the
// main thread once, when its handle sends it. A made request that cannot be sent is not sent ahead either.
TEST_F(FollowUpTest, AFollowUpGoesAheadOnlyAsAGETAfterAReplyItsRuleAcceptsUnderItsSession) {
    struct Case {
        const char* name;
        bool accepted;
        bool sessionMovesOn;
        const char* method;
        const char* headerValue;  // of "X-Step"
        bool goesAhead;
    };
    const Case cases[] = {
        {"accepted", true, false, "GET", "2", true},
        {"refused by its rule", false, false, "GET", "2", false},
        {"after the session moved on", true, true, "GET", "2", false},
        {"a POST", true, false, "POST", "2", false},
        {"an unsafe header", true, false, "GET", "a\r\nb", false},
    };
    std::vector<std::vector<std::pair<std::string, std::string>>> headersSeen[2];
    for (bool made : {false, true}) {
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (made ? ", made when needed" : ", made at once");
            restart();
            server().script("GET", "/first", SandboxReply::text("{\"step\": 1}"));
            server().script("*", "/second", SandboxReply::text("two"));
            server().holdReplies("/first");
            server().holdReplies("/second");
            HttpRequest request(url("/second"), c.method);
            request.addHeader("X-Step", c.headerValue);
            std::string readOnTheNetworkThread;
            auto accepts = [&, accepted = c.accepted](const HttpResponse& reply) {
                readOnTheNetworkThread = reply.body();
                return accepted;
            };
            std::atomic<int> madeOnMain{0}, madeElsewhere{0};
            auto next = made ? HttpFollowUp::create(
                                   [&, request] {
                                       ++(platform::isMainThread() ? madeOnMain : madeElsewhere);
                                       return request;
                                   },
                                   request.parsesJSONReply(), accepts)
                             : HttpFollowUp::create(request, accepts);
            auto outcome = sendFirst(Then::TakeIt, next);
            ASSERT_TRUE(runUntil([&] { return server().heldCount() == 1; })) << name;
            if (c.sessionMovesOn) platform::NetworkSession::moveSessionGenerationOn();
            server().releaseReplies("/first");
            ASSERT_TRUE(runUntil([&] { return firstDone; })) << name;
            EXPECT_EQ(wentAhead, c.goesAhead) << name;
            server().releaseReplies("/second");
            ASSERT_TRUE(runUntil([&] { return outcome->done; })) << name;
            if (std::string(c.headerValue) == "2") {
                EXPECT_EQ(outcome->response.body(), "two") << name;
                EXPECT_EQ(requestsTo("/second"), 1u) << name;
            } else {
                ASSERT_TRUE(outcome->error) << name;
                EXPECT_EQ(outcome->error->kind(), HttpError::Kind::InvalidHeader) << name;
                EXPECT_EQ(requestsTo("/second"), 0u) << name;
            }
            if (!c.sessionMovesOn && std::string(c.method) == "GET" && std::string(c.headerValue) == "2") {
                EXPECT_EQ(readOnTheNetworkThread, "{\"step\": 1}") << name;
            }
            if (made) {
                EXPECT_EQ(madeOnMain.load(), c.goesAhead ? 0 : 1) << name;
                if (c.goesAhead) {
                    EXPECT_EQ(madeElsewhere.load(), 1) << name;
                }
            }
            if (c.goesAhead)
                for (auto& seen : server().requests())
                    if (seen.path == "/second") headersSeen[made].push_back(seen.headers);
        }
    }
    ASSERT_EQ(headersSeen[1].size(), 1u);
    EXPECT_EQ(headersSeen[0], headersSeen[1]);
}

// Cancelling the first request cancels the one it would have been followed by.
TEST_F(FollowUpTest, ACancelledRequestTakesItsNextWithIt) {
    server().script("GET", "/first", SandboxReply::text("one").withDelay(0.6));
    auto task = HttpClient::create()->send(
        HttpRequest(url("/first")), [&](const HttpResponse&, const std::optional<HttpError>&) { firstDone = true; },
        second());
    ASSERT_TRUE(runUntil([&] { return requestsTo("/first") == 1; }));
    task->cancel();
    runFor(0.8);
    EXPECT_FALSE(firstDone);
    EXPECT_EQ(requestsTo("/second"), 0u);
    EXPECT_EQ(platform::NetworkSession::shared()->activeTransferCount(), 0u);
}

// A follow-up that carries the next one: the whole chain goes ahead of the main thread, each step as soon as the
// reply before it is accepted, and the main thread takes each in turn as it handles the replies in their order. A
// step's reply reads "stop" when the chain ends there (the rule of the step after it, and the main thread's).
class ChainTest : public FollowUpTest {
protected:
    static bool goesOn(const HttpResponse& reply) { return reply.body() != "stop"; }
    static std::shared_ptr<HttpFollowUp> step(HttpRequest request, std::shared_ptr<HttpFollowUp> after = nullptr) {
        return HttpFollowUp::create(std::move(request), goesOn, std::move(after));
    }

    struct Run {
        std::vector<std::string> handled;  // the replies the main thread handled, in order
        bool secondAhead = false, thirdAhead = false;
        bool over = false;
    };
    // Sends /first carrying /second carrying /third. Each completion takes the step after it when `takes` holds for
    // its reply (by default: a success the chain goes on after), else ends the chain.
    std::shared_ptr<Run> sendChain(
        std::function<bool(const HttpResponse&, const std::optional<HttpError>&)> takes = {}) {
        if (!takes)
            takes = [](const HttpResponse& reply, const std::optional<HttpError>& error) {
                return !error && reply.statusCode() / 100 == 2 && goesOn(reply);
            };
        auto run = std::make_shared<Run>();
        auto third = step(HttpRequest(url("/third")));
        auto second = step(HttpRequest(url("/second")), third);
        auto client = HttpClient::create();
        auto handle = [run](const HttpResponse& reply) {
            run->handled.push_back(reply.statusCode() ? reply.body() : "(none)");
        };
        client->send(
            HttpRequest(url("/first")),
            [=](const HttpResponse& reply, const std::optional<HttpError>& error) {
                handle(reply);
                run->secondAhead = second->wentAhead();
                if (!takes(reply, error)) return void(run->over = true);
                client->send(second, [=](const HttpResponse& reply, const std::optional<HttpError>& error) {
                    handle(reply);
                    run->thirdAhead = third->wentAhead();
                    if (!takes(reply, error)) return void(run->over = true);
                    client->send(third, [=](const HttpResponse& reply, const std::optional<HttpError>&) {
                        handle(reply);
                        run->over = true;
                    });
                });
            },
            second);
        return run;
    }
    bool quiet() {
        return runUntil([] { return platform::NetworkSession::shared()->activeTransferCount() == 0; }, 2.0);
    }
};

// With the main loop standing still, the whole chain reaches the server, one request after another; the main thread
// then handles the three replies in order, each request having gone out once. Whether a step's reply comes before
// or after the main thread takes it makes no difference.
TEST_F(ChainTest, TheWholeChainGoesAheadOfTheMainLoopAndIsTakenInOrder) {
    for (double lateReply : {0.0, 0.4}) {
        restart();
        server().script("GET", "/first", SandboxReply::text("one"));
        server().script("GET", "/second", SandboxReply::text("two"));
        server().script("GET", "/third", SandboxReply::text("three").withDelay(lateReply));
        auto run = sendChain();
        ASSERT_TRUE(waitWithoutLoop([&] { return requestsTo("/third") == 1; })) << lateReply;
        EXPECT_TRUE(run->handled.empty()) << lateReply;
        ASSERT_TRUE(runUntil([&] { return run->over; })) << lateReply;
        EXPECT_EQ(run->handled, (std::vector<std::string>{"one", "two", "three"})) << lateReply;
        EXPECT_TRUE(run->secondAhead && run->thirdAhead) << lateReply;
        EXPECT_TRUE(quiet());
        EXPECT_EQ(server().requestCount(), 3u) << lateReply;
    }
}

// A step the chain does not go on after (refused by the rule of the step after it, or failed) ends it: nothing after
// it is ever sent, ahead or by the main thread. When the main thread sends a step that did not go ahead itself, the
// rest of the chain goes ahead after it again.
TEST_F(ChainTest, ARefusedStepEndsTheChainThere) {
    struct Case {
        const char* name;
        SandboxReply first, second;
        bool takesAfterAFailure;
        std::vector<std::string> handled;
        size_t seconds, thirds;
    };
    const Case cases[] = {
        {"the first refused", SandboxReply::text("stop"), SandboxReply::text("two"), false, {"stop"}, 0, 0},
        {"the second refused", SandboxReply::text("one"), SandboxReply::text("stop"), false, {"one", "stop"}, 1, 0},
        {"the second failed", SandboxReply::text("one"), SandboxReply::text("two", 500), false, {"one", "two"}, 1, 0},
        {"the second sent after a failure",
         SandboxReply::text("one", 503),
         SandboxReply::text("two"),
         true,
         {"one", "two", "three"},
         1,
         1},
    };
    for (const auto& c : cases) {
        restart();
        server().script("GET", "/first", c.first);
        server().script("GET", "/second", c.second);
        server().script("GET", "/third", SandboxReply::text("three"));
        auto run = sendChain([&c](const HttpResponse& reply, const std::optional<HttpError>& error) {
            return c.takesAfterAFailure ? !error && goesOn(reply)
                                        : !error && reply.statusCode() == 200 && goesOn(reply);
        });
        ASSERT_TRUE(runUntil([&] { return run->over; })) << c.name;
        EXPECT_TRUE(quiet()) << c.name;
        runFor(0.2);
        EXPECT_EQ(run->handled, c.handled) << c.name;
        EXPECT_EQ(requestsTo("/second"), c.seconds) << c.name;
        EXPECT_EQ(requestsTo("/third"), c.thirds) << c.name;
        if (c.takesAfterAFailure) {
            EXPECT_FALSE(run->secondAhead) << c.name;
            EXPECT_TRUE(run->thirdAhead) << c.name;
        }
    }
}

// The session ends (a log-out) between two steps sent ahead, the main thread having taken the second while its reply
// is held: the third never reaches the server, and the main thread, which sends nothing for an ended session, handles
// the replies that came.
TEST_F(ChainTest, NothingAfterTheEndOfTheSessionReachesTheServer) {
    server().script("GET", "/first", SandboxReply::text("one"));
    server().script("GET", "/second", SandboxReply::text("two"));
    server().script("GET", "/third", SandboxReply::text("three"));
    server().holdReplies("/second");
    const auto session = platform::NetworkSession::sessionGeneration();
    auto run = sendChain([session](const HttpResponse& reply, const std::optional<HttpError>& error) {
        return !error && goesOn(reply) && platform::NetworkSession::sessionGeneration() == session;
    });
    ASSERT_TRUE(runUntil([&] { return server().heldCount() == 1 && run->handled.size() == 1; }));
    platform::NetworkSession::moveSessionGenerationOn();
    server().releaseReplies("/second");
    ASSERT_TRUE(runUntil([&] { return run->over; }));
    EXPECT_TRUE(quiet());
    runFor(0.2);
    EXPECT_EQ(run->handled, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(run->thirdAhead);
    EXPECT_EQ(requestsTo("/third"), 0u);
}

// A step sent ahead that the main thread does not take is withdrawn with what it carries: the step after it neither
// goes any more nor, when it is under way already, calls back. The main thread is held until the third step is at
// the server.
TEST_F(ChainTest, AStepNotTakenIsWithdrawnWithTheStepsAfterIt) {
    for (const bool thirdUnderWay : {false, true}) {
        const char* name = thirdUnderWay ? "the third under way" : "the second's reply held";
        restart();
        server().script("GET", "/first", SandboxReply::text("one"));
        server().script("GET", "/second", SandboxReply::text("two"));
        server().script("GET", "/third", SandboxReply::text("three"));
        server().holdReplies(thirdUnderWay ? "/third" : "/second");
        auto run = sendChain([](const HttpResponse&, const std::optional<HttpError>&) { return false; });
        ASSERT_TRUE(waitWithoutLoop([&] { return server().heldCount() == 1; })) << name;
        ASSERT_TRUE(runUntil([&] { return run->over; })) << name;
        EXPECT_TRUE(quiet()) << name;
        server().releaseReplies(thirdUnderWay ? "/third" : "/second");
        runFor(0.3);
        EXPECT_EQ(run->handled, std::vector<std::string>{"one"}) << name;
        EXPECT_EQ(requestsTo("/third"), thirdUnderWay ? 1u : 0u) << name;
        EXPECT_EQ(platform::NetworkSession::shared()->activeTransferCount(), 0u) << name;
    }
}

#ifndef NDEBUG
// The follow-up list is the main thread's: a follow-up sent from another thread stops the program, naming the list.
TEST_F(FollowUpTest, AFollowUpSentFromAnotherThreadStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([this] { HttpClient::create()->send(second(), nullptr); });
            other.join();
        },
        "HttpClient's follow-up list is main thread only");
    EXPECT_DEATH(
        {
            std::thread other([this] { HttpClient::create()->send(HttpRequest(url("/first")), nullptr, second()); });
            other.join();
        },
        "HttpFollowUp::offered_ is main thread only");
}
#endif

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
