// What a server may send: the largest reply body (plain or compressed), the overall deadline, and which
// redirects are followed.
#include "platform/net/ReplyLimits.h"

#include "platform/net/HttpClient.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLEscaping.h"
#include "tests/support/SandboxTest.h"

using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::RedirectPolicy;
using platform::ReplyLimits;
using sandbox::SandboxReply;

namespace {

// Separates three endings of a wait: a reply, an error, and no callback at all, in which case done
// stays false and error stays empty.
struct ReplyOutcome {
    bool done = false;
    HttpResponse response;
    std::optional<HttpError> error;
};

class ReplyLimitsTest : public testsupport::SandboxTest {
protected:
    // Sends the request and runs the test's loop until the callback has fired. It returns the
    // outcome even when the wait runs out, so callers still have to check it.
    std::shared_ptr<ReplyOutcome> sendAndWait(const HttpRequest& request) {
        // The callback holds its own reference, so a reply that comes after the wait has given up
        // still writes to a live object.
        auto outcome = std::make_shared<ReplyOutcome>();
        HttpClient::create()->send(request,
                                   [outcome](const HttpResponse& response, const std::optional<HttpError>& error) {
                                       outcome->done = true;
                                       outcome->response = response;
                                       outcome->error = error;
                                   });
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // has one to return.
        EXPECT_TRUE(runUntil([&] { return outcome->done; }, 30));
        return outcome;
    }
};

TEST_F(ReplyLimitsTest, EachKindHasItsOwnBoundAndRequestsStartWithTheDefault) {
    EXPECT_EQ(ReplyLimits::kJSON, 2u * 1024 * 1024);
    EXPECT_EQ(ReplyLimits::kXMLFile, 4u * 1024 * 1024);
    EXPECT_EQ(ReplyLimits::kImage, 4u * 1024 * 1024);
    EXPECT_EQ(ReplyLimits::kFeed, 2u * 1024 * 1024);
    // Compared with the constant and not a number, so the default may change without touching this
    // test, while the four bounds above are pinned.
    EXPECT_EQ(HttpRequest().maximumBodyLength(), ReplyLimits::kDefault);
    EXPECT_EQ(HttpRequest().deadlineInterval(), HttpRequest::kDefaultDeadlineInterval);
}

// The limit applies to the inflated body, not to the bytes on the wire, and is inclusive: 65536
// bytes pass and 65537 fail.
TEST_F(ReplyLimitsTest, ABodyPastItsLimitFailsPlainOrCompressedAndOneAtTheLimitArrives) {
    constexpr size_t kLimit = 64 * 1024;
    // The argument of gzipped is a repeat count: 65536 / 1024 = 64 copies of this piece inflate to
    // exactly the limit.
    const std::string piece(1024, 'x');
    struct Case {
        const char* name;
        SandboxReply reply;
        bool refused;
    } cases[] = {
        {"exactly the limit", SandboxReply::text(std::string(kLimit, 'a')), false},
        {"one byte more", SandboxReply::text(std::string(kLimit + 1, 'a')), true},
        {"compressed, inflating to the limit", SandboxReply::text(piece).gzipped(kLimit / piece.size()), false},
        // About 100 KB on the wire that would inflate to 100 MB: stopped one inflated piece past the limit.
        {"compressed bomb", SandboxReply::text(std::string(1024 * 1024, '0')).gzipped(100), true},
    };
    for (auto& c : cases) {
        server().script("GET", "/body", c.reply);
        HttpRequest request(url("/body"));
        request.setMaximumBodyLength(kLimit);
        auto outcome = sendAndWait(request);
        if (c.refused) {
            ASSERT_TRUE(outcome->error) << c.name;
            EXPECT_EQ(outcome->error->kind(), HttpError::Kind::ReplyTooLarge) << c.name;
            // A refused reply hands over no partial body, so a caller cannot mistake the first
            // part for the whole.
            EXPECT_TRUE(outcome->response.body().empty()) << c.name;
        } else {
            // The message after the assertion is evaluated only when it fails, which is exactly
            // when there is an error to dereference.
            ASSERT_FALSE(outcome->error) << c.name << ": " << outcome->error->description();
            EXPECT_EQ(outcome->response.body().size(), kLimit) << c.name;
        }
    }
}

// A reply's header lines are bounded like its body: up to kHeaderFields fields arrive, every one found by any
// spelling of its name; one field more, or more than kHeaderBytes of them, fails the transfer.
TEST_F(ReplyLimitsTest, AHeaderPastItsFieldsOrBytesFailsAndOneAtTheLimitArrives) {
    // Builds a reply with count numbered fields, X-Field-0 up to X-Field-(count - 1), each with a
    // value of valueLength bytes.
    auto withFields = [](size_t count, size_t valueLength) {
        auto reply = SandboxReply::text("body");
        for (size_t i = 0; i < count; ++i)
            reply.withHeader("X-Field-" + std::to_string(i), std::string(valueLength, 'v'));
        return reply;
    };
    // The limit covers the server's own fields as well, so the case that must arrive leaves them
    // room. If the server came to add more than this, that case could fail with no change in the
    // client.
    const size_t fixed = 8;  // about as many as the server adds of its own (status, length, type, date ...)
    // The byte case uses only a quarter of the allowed fields, so the field count cannot be what
    // refuses it. Its values add up to about kHeaderFields / 4 * kHeaderBytes / 60, which passes
    // kHeaderBytes once kHeaderFields is above about 240. Keep that in mind when changing either
    // constant.
    struct Case {
        const char* name;
        SandboxReply reply;
        bool refused;
    } cases[] = {
        {"at the field limit", withFields(ReplyLimits::kHeaderFields - fixed, 1), false},
        {"past the field limit", withFields(ReplyLimits::kHeaderFields + 1, 1), true},
        {"past the byte limit", withFields(ReplyLimits::kHeaderFields / 4, ReplyLimits::kHeaderBytes / 60), true},
    };
    for (auto& c : cases) {
        server().script("GET", "/headers", c.reply);
        auto outcome = sendAndWait(HttpRequest(url("/headers")));
        if (c.refused) {
            ASSERT_TRUE(outcome->error) << c.name;
            EXPECT_EQ(outcome->error->kind(), HttpError::Kind::ReplyTooLarge) << c.name;
        } else {
            ASSERT_FALSE(outcome->error) << c.name << ": " << outcome->error->description();
            EXPECT_EQ(outcome->response.body(), "body");
            // Looks up the first field, one in between and the last one sent, in another letter
            // case. Index 100 has to exist, so kHeaderFields must stay above 108.
            for (size_t i : {size_t{0}, size_t{100}, ReplyLimits::kHeaderFields - fixed - 1})
                EXPECT_EQ(outcome->response.header("x-FIELD-" + std::to_string(i)), "v") << i;
        }
    }
}

TEST_F(ReplyLimitsTest, AStreamingConnectionStopsAtTheLimitToo) {
    // Counts the bytes instead of keeping them, since only the amount delivered before the failure
    // matters.
    struct Recorder : platform::URLConnectionDelegate {
        size_t received = 0;
        std::optional<HttpError> failure;
        bool finished = false;
        void didReceiveData(platform::URLConnection&, const std::string& data) override { received += data.size(); }
        void connectionDidFinishLoading(platform::URLConnection&) override { finished = true; }
        void didFailWithError(platform::URLConnection&, const HttpError& error) override { failure = error; }
    };
    // Inflates to 200 MB against a limit of 2 MB, so the transfer must fail long before its end.
    server().script("GET", "/bomb", SandboxReply::text(std::string(1024 * 1024, '0')).gzipped(200));
    auto recorder = std::make_shared<Recorder>();
    HttpRequest request(url("/bomb"));
    request.setMaximumBodyLength(ReplyLimits::kJSON);
    platform::URLConnection::create(request, recorder);
    // Waits for either ending, so a transfer that wrongly succeeds fails at the next assertion
    // instead of using up the wait.
    ASSERT_TRUE(runUntil([&] { return recorder->failure || recorder->finished; }, 30));
    ASSERT_TRUE(recorder->failure);
    EXPECT_EQ(recorder->failure->kind(), HttpError::Kind::ReplyTooLarge);
    // A streaming delegate may already have received data when the failure comes, but never more
    // than the limit in total.
    EXPECT_LE(recorder->received, ReplyLimits::kJSON);
}

TEST_F(ReplyLimitsTest, ATricklingServerMeetsTheDeadlineThoughEveryByteIsProgress) {
    // One byte every 50 ms never trips the idle time-out of 1 s.
    server().script("GET", "/trickle", SandboxReply::text(std::string(200, 't')).trickling(0.05));
    HttpRequest request(url("/trickle"));
    request.setTimeoutInterval(1);
    // The whole body would take about 200 * 0.05 = 10 s, so this deadline falls after roughly
    // eight bytes, while the gaps between them stay far below the idle time-out.
    request.setDeadlineInterval(0.4);
    auto outcome = sendAndWait(request);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->kind(), HttpError::Kind::TimedOut);
    EXPECT_NE(outcome->error->message().find("no whole reply within 0.4 s"), std::string::npos)
        << outcome->error->message();

    // A short trickle within its deadline arrives whole.
    server().script("GET", "/short", SandboxReply::text("abcde").trickling(0.02));
    HttpRequest shortRequest(url("/short"));
    // Five bytes at 0.02 s each need about 0.1 s, well within this deadline.
    shortRequest.setDeadlineInterval(5);
    auto whole = sendAndWait(shortRequest);
    ASSERT_FALSE(whole->error);
    EXPECT_EQ(whole->response.body(), "abcde");
}

TEST_F(ReplyLimitsTest, TheTimeScaleShrinksTimeOutsAndDeadlinesForTests) {
    // Three seconds is within the unscaled time-out of 25 s, so the reply would arrive if the
    // scale had no effect.
    server().script("GET", "/slow", SandboxReply::text("late").withDelay(3));
    platform::NetworkSession::setTimeScale(0.01);  // 25 s becomes 0.25 s
    HttpRequest request(url("/slow"));
    request.setTimeoutInterval(25);
    auto outcome = sendAndWait(request);
    // The scale belongs to the whole process, so it is put back before the assertions: a fatal one
    // returns at once and would leave later tests with shortened time-outs.
    platform::NetworkSession::setTimeScale(1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->kind(), HttpError::Kind::TimedOut);
}

// A second server stands for another origin.
class RedirectTest : public ReplyLimitsTest {
protected:
    void SetUp() override {
        ReplyLimitsTest::SetUp();
        ASSERT_TRUE(other.start());
        // Both servers answer the same path with different text, so the body tells which one was
        // reached. The method is a wildcard because a 307 keeps the method, and the cases use both
        // GET and PUT.
        other.script("*", "/landing", SandboxReply::text("elsewhere"));
        server().script("*", "/landing", SandboxReply::text("at home"));
    }
    void TearDown() override {
        other.stop();
        ReplyLimitsTest::TearDown();
    }
    sandbox::SandboxServer other;
};

// SameOrigin refuses another origin whatever the request carries. Follow goes there too, unless
// the request has a Cookie or Authorization header. Within the same origin, a cookie does not stop
// the redirect.
TEST_F(RedirectTest, SessionsAndCredentialsNeverFollowARedirectToAnotherOrigin) {
    struct Case {
        const char* name;
        const char* method;
        RedirectPolicy policy;
        const char* header;  // carried by the request, or none
        bool toOtherOrigin;
        bool followed;
    } cases[] = {
        {"plain request, other origin", "GET", RedirectPolicy::Follow, nullptr, true, true},
        {"plain request, same origin", "GET", RedirectPolicy::Follow, nullptr, false, true},
        {"same-origin policy, other origin", "PUT", RedirectPolicy::SameOrigin, nullptr, true, false},
        {"same-origin policy, same origin", "PUT", RedirectPolicy::SameOrigin, nullptr, false, true},
        {"a cookie, other origin", "GET", RedirectPolicy::Follow, "Cookie", true, false},
        {"a cookie, same origin", "GET", RedirectPolicy::Follow, "Cookie", false, true},
        {"authorization, other origin", "GET", RedirectPolicy::Follow, "Authorization", true, false},
    };
    for (auto& c : cases) {
        // The request counts must start at zero for each case, because the check for a refused
        // redirect expects none at the other server.
        server().clearRequests();
        other.clearRequests();
        // The same-origin target is a relative reference, so those cases also need Location to be
        // resolved against the request's address.
        const std::string target = c.toOtherOrigin ? other.url("/landing") : "/landing";
        server().script("*", "/login", SandboxReply::text("", 307).withHeader("Location", target));
        HttpRequest request(url("/login"), c.method);
        request.setRedirectPolicy(c.policy);
        if (c.header) request.setHeader(c.header, "secret");
        // Each case sends this body, so the differing results come from the policy, the header and
        // the target alone.
        request.setBody("{\"Password\":\"secret\"}");
        auto outcome = sendAndWait(request);
        // A redirect that is not followed is no error: the caller receives the 307 as an ordinary
        // reply.
        ASSERT_FALSE(outcome->error) << c.name << ": " << outcome->error->description();
        if (c.followed) {
            EXPECT_EQ(outcome->response.statusCode(), 200) << c.name;
            EXPECT_EQ(outcome->response.body(), c.toOtherOrigin ? "elsewhere" : "at home") << c.name;
        } else {
            // The redirect itself is the reply, and nothing at all reached the other origin.
            EXPECT_EQ(outcome->response.statusCode(), 307) << c.name;
            EXPECT_EQ(outcome->response.header("Location"), target) << c.name;
            EXPECT_EQ(other.requestCount(), 0u) << c.name;
        }
    }
}

TEST_F(RedirectTest, AtMostAFewRedirectsAndOnlyToHttpOrHttps) {
    // A chain of kMaximumRedirects redirects arrives; one more fails.
    auto chain = [&](const std::string& prefix, int redirects) {
        // Each hop points to the next number, and the last one answers with text. With two
        // redirects, /a0 leads to /a1 and /a1 to /a2, so n redirects take n + 1 requests.
        for (int hop = 0; hop < redirects; ++hop)
            server().script("GET", prefix + std::to_string(hop),
                            SandboxReply::text("", 302).withHeader("Location", prefix + std::to_string(hop + 1)));
        server().script("GET", prefix + std::to_string(redirects), SandboxReply::text("end"));
        return sendAndWait(HttpRequest(url(prefix + "0")));
    };
    auto within = chain("/a", HttpRequest::kMaximumRedirects);
    ASSERT_FALSE(within->error);
    EXPECT_EQ(within->response.body(), "end");
    // A prefix of its own keeps this chain apart from the replies scripted for the first one.
    auto beyond = chain("/b", HttpRequest::kMaximumRedirects + 1);
    ASSERT_TRUE(beyond->error);
    EXPECT_EQ(beyond->error->kind(), HttpError::Kind::TooManyRedirects);
    server().script("GET", "/loop", SandboxReply::text("", 302).withHeader("Location", "/loop"));
    auto loop = sendAndWait(HttpRequest(url("/loop")));
    ASSERT_TRUE(loop->error);
    EXPECT_EQ(loop->error->kind(), HttpError::Kind::TooManyRedirects);
    // The first request plus kMaximumRedirects followed ones; the redirect in the last reply is
    // refused without another request.
    EXPECT_EQ(server().requestsTo("GET", "/loop").size(), static_cast<size_t>(HttpRequest::kMaximumRedirects + 1));

    for (const char* location : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        server().script("GET", "/scheme", SandboxReply::text("", 302).withHeader("Location", location));
        auto outcome = sendAndWait(HttpRequest(url("/scheme")));
        // Either an error or the unfollowed 302 is accepted; what matters is that no content from
        // the other scheme comes back as a 200.
        EXPECT_TRUE(outcome->error || outcome->response.statusCode() == 302) << location;
        EXPECT_NE(outcome->response.statusCode(), 200) << location;
    }
}

TEST(OriginTest, OriginsAndResolvedReferences) {
    using namespace platform::urlescaping;
    // Scheme and host are lowered and the scheme's default port is written out, so origins can be
    // compared as plain text.
    EXPECT_EQ(originOf("https://Example.COM/a?b"), "https://example.com:443");
    EXPECT_EQ(originOf("http://example.com:8080/"), "http://example.com:8080");
    EXPECT_EQ(originOf("http://example.com/"), originOf("http://example.com:80/x"));
    EXPECT_NE(originOf("http://example.com/"), originOf("https://example.com/"));
    // A reference without scheme and host has no origin, so the result is empty.
    EXPECT_FALSE(originOf("/relative"));
    // A leading slash replaces the whole path, a bare name only its last segment, and a double
    // slash everything but the scheme. A full address is taken as it is.
    EXPECT_EQ(resolvedReference("http://a.test/x/y", "/z"), "http://a.test/z");
    EXPECT_EQ(resolvedReference("http://a.test/x/y", "z"), "http://a.test/x/z");
    EXPECT_EQ(resolvedReference("http://a.test/x/y", "//b.test/z"), "http://b.test/z");
    EXPECT_EQ(resolvedReference("http://a.test/x", "https://b.test/"), "https://b.test/");
}

}  // namespace
