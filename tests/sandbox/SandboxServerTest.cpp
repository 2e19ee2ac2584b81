/*
 * Exercises an HTTP sandbox server over real loopback connections and checks both the replies and
 * what the server recorded or logged. Tests set up scripted replies, routes or a folder of files
 * on the inherited server(), send through the shared asynchronous client, and pump the run loop
 * until the completion has run. Where it matters which connection carries a request, they use a
 * plain blocking socket instead. Completions and handlers capture locals of the test by reference,
 * so a test waits for them before it returns.
 */
#include "sandbox/server/SandboxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/foundation/Paths.h"
#include "platform/net/HttpClient.h"
#include "tests/support/SandboxTest.h"

using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using sandbox::SandboxReply;
using sandbox::SandboxRequest;

namespace {

class SandboxServerTest : public testsupport::SandboxTest {
protected:
    // Makes the asynchronous client look blocking: runUntil pumps the loop until the completion
    // has copied the reply and set done. A status such as 404 or 503 arrives as a reply, not as an
    // error. The expectations are non-fatal, so the caller's own checks still run after a failed
    // exchange.
    HttpResponse get(const std::string& path, const std::string& method = "GET", const std::string& body = "") {
        HttpRequest request(url(path), method);
        request.setBody(body);
        bool done = false;
        HttpResponse reply;
        HttpClient::shared()->send(request, [&](const HttpResponse& r, const std::optional<HttpError>& error) {
            EXPECT_FALSE(error) << error->description();
            reply = r;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return reply;
    }

    // An ofstream creates no folders, hence the first step. The stream is a temporary, so the file
    // is flushed and closed before the next statement can ask the server for it.
    void write(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A plain socket connected to the server (-1 when it cannot connect).
    int connectToServer() {
        int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (socket < 0) return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port and address are stored in network byte order; INADDR_LOOPBACK is a host-order
        // constant and needs converting too.
        address.sin_port = htons(static_cast<uint16_t>(server().port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(socket);
            return -1;
        }
        return socket;
    }

    // Sends "GET /again" on the connection and reads the whole reply: its header and its two-byte body "ok".
    static bool askAgain(int socket) {
        const std::string request = "GET /again HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // MSG_NOSIGNAL turns a connection the server has already closed into a failed send;
        // without it SIGPIPE could end the whole test program.
        if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return false;
        std::string reply;
        char buffer[1024];
        // The reply may come in several pieces, so the search runs over all that has been
        // gathered. Stopping at the body's last byte leaves nothing unread for the next call on
        // this socket, which holds only while the scripted body is "ok".
        while (reply.find("\r\n\r\nok") == std::string::npos) {
            ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            // Zero means that the server closed the connection, a negative result that the read
            // failed.
            if (got <= 0) return false;
            reply.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }
};

TEST_F(SandboxServerTest, OnceRepliesComeFirstInOrderThenTheStandingReply) {
    // The standing reply is scripted first on purpose: the two one-time replies must overtake it
    // although they are added later.
    server().script("GET", "/config", SandboxReply::text("always"));
    server().script("GET", "/config", SandboxReply::text("first", 500).onlyOnce());
    server().script("GET", "/config", SandboxReply::text("second", 503).onlyOnce());
    server().script("*", "/any", SandboxReply::json({{"ok", true}}, 201));

    std::vector<std::pair<int, std::string>> seen;
    for (int i = 0; i < 4; ++i) {
        auto reply = get("/config");
        seen.emplace_back(reply.statusCode(), reply.body());
    }
    // The fourth request shows that the standing reply is not used up by the third.
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{
                        {500, "first"}, {503, "second"}, {200, "always"}, {200, "always"}}));

    // The reply was scripted for the method "*", so a DELETE gets it as well.
    auto any = get("/any", "DELETE");
    EXPECT_EQ(any.statusCode(), 201);
    EXPECT_EQ(any.mimeType(), "application/json");
    EXPECT_EQ(get("/unknown").statusCode(), 404);
}

TEST_F(SandboxServerTest, RecordsMethodPathQueryHeadersAndBody) {
    HttpRequest request(url("/b2css/de/usageinfo?msisdn=%2B49%20170&nocache=true&serviceId=1&serviceId=2"), "PUT");
    request.addHeader("STS-MSISDN", "49170");
    request.setBody("{\"Product\":[]}");
    bool done = false;
    HttpClient::shared()->send(request, [&](auto&, auto&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));

    auto recorded = server().requests();
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(recorded.size(), 1u);
    // Refers into the local list, so clearing the server's own record below leaves it valid.
    const SandboxRequest& r = recorded[0];
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.path, "/b2css/de/usageinfo");
    // The query is kept as sent, escapes included; only queryValue and queryValues decode. Here
    // %2B becomes a plus and %20 a space, giving "+49 170".
    EXPECT_EQ(r.query, "msisdn=%2B49%20170&nocache=true&serviceId=1&serviceId=2");
    EXPECT_EQ(r.queryValue("msisdn"), "+49 170");
    EXPECT_EQ(r.queryValues("serviceId"), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(r.queryValue("absent"));
    // The header was sent as STS-MSISDN, so the lookup has to ignore case.
    EXPECT_EQ(r.header("sts-msisdn"), "49170");
    EXPECT_EQ(r.body, "{\"Product\":[]}");
    server().clearRequests();
    EXPECT_EQ(server().requestCount(), 0u);
}

TEST_F(SandboxServerTest, RoutesAnswerByPatternAfterScriptsAndBeforeFiles) {
    // The file exists at the very path the route matches, so the body tells which of the two
    // answered.
    write(home() / "www" / "items" / "7", "file");
    server().serveFiles(home() / "www");
    server().addRoute("GET", "/items/([0-9]+)", [](const SandboxRequest& request) {
        // Index 1 is the pattern's first group: for /items/7 it holds "7".
        return SandboxReply::json({{"id", request.pathMatches.at(1)}});
    });
    server().script("GET", "/items/9", SandboxReply::text("scripted"));

    // /items/7 fits the route and the file, and the route wins. /items/9 fits the route and the
    // script, and the script wins. /items/x fits none of the three, so it gets 404.
    EXPECT_EQ(get("/items/7").body(), "{\"id\":\"7\"}");
    EXPECT_EQ(get("/items/9").body(), "scripted");
    EXPECT_EQ(get("/items/x").statusCode(), 404);

    // Patterns whose matches need not begin alike: optional and repeated characters, alternatives, escapes.
    struct Case {
        const char* pattern;
        const char* matched;
        const char* other;  // matched by none
    };
    // In the first rows the character before the operator may be missing from the path: /abc?d
    // accepts /abd. A lookup that demanded the literal text before the operator, /abc, would miss
    // it.
    const Case cases[] = {
        {"/abc?d", "/abd", "/abe"},
        {"/xy*z", "/xz", "/xq"},
        {"/pq{0,1}r", "/pr", "/ps"},
        {"/one|/two", "/two", "/three"},
        {"/(four|five)/6", "/five/6", "/six/6"},
        {"/dot\\.x", "/dot.x", "/dotyx"},
        {"/[|]bar", "/|bar", "/-bar"},
    };
    for (auto& c : cases) {
        // Each route replies with its own pattern, which shows which one answered. Routes added in
        // earlier rounds stay in place, so an unmatched path has to miss those as well.
        server().addRoute("GET", c.pattern, [&c](const SandboxRequest&) { return SandboxReply::text(c.pattern); });
        EXPECT_EQ(get(c.matched).body(), c.pattern);
        EXPECT_EQ(get(c.other).statusCode(), 404) << c.pattern;
    }
}

TEST_F(SandboxServerTest, ServesFilesOnlyFromInsideItsFolder) {
    write(home() / "www" / "content.xml", "<content/>");
    write(home() / "www" / "img" / "icon.png", "PNG");
    // Lies beside www, so one step up from the served folder reaches it.
    write(home() / "outside.txt", "private");
    std::filesystem::create_symlink(home() / "outside.txt", home() / "www" / "link.txt");
    server().serveFiles(home() / "www");

    auto xml = get("/content.xml");
    EXPECT_EQ(xml.statusCode(), 200);
    EXPECT_EQ(xml.body(), "<content/>");
    EXPECT_EQ(xml.mimeType(), "application/xml");
    EXPECT_TRUE(xml.header("Last-Modified"));
    EXPECT_EQ(get("/img/icon.png").mimeType(), "image/png");

    // The first two paths climb out of the folder once their %2e are decoded to dots, the second
    // from one level deeper. The link's name is inside the folder but its target is not. The last
    // two name folders, which get no listing.
    for (std::string path : {"/%2e%2e/outside.txt", "/img/%2e%2e/%2e%2e/outside.txt", "/link.txt", "/img", "/"}) {
        auto reply = get(path);
        EXPECT_EQ(reply.statusCode(), 404) << path;
        // The status alone would not show a 404 that still carried the file's text.
        EXPECT_EQ(reply.body().find("private"), std::string::npos) << path;
    }
}

TEST_F(SandboxServerTest, LoadsScriptedRepliesFromARoutesFile) {
    write(home() / "demo" / "bodies" / "login.json", "{\"Value\":\"ticket\"}");
    write(home() / "secret.txt", "private");
    // Body files are named relative to the folder of routes.json. Entries without a method answer
    // GET below, and the last entry, which has no path, does not make the load fail.
    write(home() / "demo" / "routes.json", R"({"routes": [
        {"method": "PUT", "path": "/login", "bodyFile": "bodies/login.json", "contentType": "application/json"},
        {"path": "/config", "body": {"a": [1, 2]}, "headers": {"Last-Modified": "Mon, 01 Jan 2024 00:00:00 GMT"}},
        {"path": "/flaky", "status": 503, "once": true},
        {"path": "/escape", "bodyFile": "../secret.txt"},
        {"method": "GET"}
    ]})");
    std::string error;
    ASSERT_TRUE(server().loadRoutes(home() / "demo" / "routes.json", &error)) << error;

    auto login = get("/login", "PUT", "{}");
    EXPECT_EQ(login.body(), "{\"Value\":\"ticket\"}");
    EXPECT_EQ(login.mimeType(), "application/json");
    auto config = get("/config");
    EXPECT_EQ(config.body(), "{\"a\":[1,2]}");
    EXPECT_EQ(config.header("Last-Modified"), "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(get("/flaky").statusCode(), 503);
    // The one-time reply is spent and no standing reply is behind it.
    EXPECT_EQ(get("/flaky").statusCode(), 404);
    EXPECT_EQ(get("/escape").body(), "");

    EXPECT_FALSE(server().loadRoutes(home() / "missing.json", &error));
    write(home() / "bad.json", "{\"routes\": 3}");
    // The text is valid JSON, but "routes" has to be a list.
    EXPECT_FALSE(server().loadRoutes(home() / "bad.json", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SandboxServerTest, StopCutsALongDelayShort) {
    // The delay of 60 seconds and the client's timeout of 30 both far exceed the 5 allowed for
    // stop(), so neither running out can make this test pass.
    server().script("GET", "/forever", SandboxReply::text("late").withDelay(60));
    HttpRequest request(url("/forever"));
    request.setTimeoutInterval(30);
    bool done = false;
    HttpClient::shared()->send(request, [&](auto&, auto&) { done = true; });
    // A request is recorded on arrival, before its delayed answer, so stop() is called while the
    // reply is being held back.
    ASSERT_TRUE(runUntil([&] { return server().requestCount() == 1; }));

    auto begin = std::chrono::steady_clock::now();
    server().stop();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_FALSE(server().isRunning());
    // The client must be told of the end in some way, whether by an error or by a reply. The wait
    // also keeps done alive until the completion has written to it.
    EXPECT_TRUE(runUntil([&] { return done; }));
}

TEST_F(SandboxServerTest, ARequestDelayHoldsEveryAnswerAndTheLogTimesEachRequest) {
    auto log = home() / "requests.log";
    ASSERT_TRUE(server().setRequestLog(log));
    server().setRequestDelay(0.05);
    server().script("GET", "/scripted", SandboxReply::text("s"));
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(get("/scripted?x=1").statusCode(), 200);
    EXPECT_EQ(get("/missing").statusCode(), 404);
    // Two requests, one after the other, held 50 ms each.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 0.1);

    // The server is still running, so each line must be in the file by the time the client has its
    // reply. A line holds the arrival and answer times in milliseconds, the method, the path with
    // its query, and the status, separated by tabs.
    std::ifstream in(log);
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        lines.push_back(fields);
    }
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 5u);
    EXPECT_EQ(lines[0][2] + " " + lines[0][3] + " " + lines[0][4], "GET /scripted?x=1 200");
    EXPECT_EQ(lines[1][2] + " " + lines[1][3] + " " + lines[1][4], "GET /missing 404");
    // One millisecond below the delay of 50 leaves room for rounding in the logged times.
    for (auto& fields : lines) EXPECT_GE(std::stod(fields[1]) - std::stod(fields[0]), 49.0);
    auto recorded = server().requests();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_LE(recorded[0].receivedAt, recorded[1].receivedAt);
    // receivedAt is in seconds. The second request is sent only after the first was answered, so
    // the arrivals are at least one delay apart.
    EXPECT_GE((recorded[1].receivedAt - recorded[0].receivedAt) * 1000, 49.0);
}

// The delay stands for the network: the time a handler takes to make its reply is inside it, not added to it.
TEST_F(SandboxServerTest, TheDelayCountsFromTheRequestsArrival) {
    auto log = home() / "requests.log";
    ASSERT_TRUE(server().setRequestLog(log));
    server().setRequestDelay(0.2);
    server().addRoute("GET", "/slow", [](const SandboxRequest&) {
        // The handler uses 150 of the 200 ms, which leaves about 50 to wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return SandboxReply::text("made");
    });
    EXPECT_EQ(get("/slow").body(), "made");
    std::ifstream in(log);
    double received = 0, answered = 0;
    // Extraction skips the tabs, so this reads the first two fields, arrival and answer.
    ASSERT_TRUE(in >> received >> answered);
    EXPECT_GE(answered - received, 199.0);
    EXPECT_LT(answered - received, 340.0);  // 350 when the handler's time is added
}

// A kept-alive connection serves request after request, as a back end's web server does: a client's later
// requests do not pay for a new connection.
TEST_F(SandboxServerTest, OneConnectionServesManyRequests) {
    server().script("GET", "/again", SandboxReply::text("ok"));
    const int socket = connectToServer();
    ASSERT_GE(socket, 0);
    // The loop ends at the first failure, so the count shows how far the connection lasted: a
    // server that closed it after five replies would leave 5 here.
    constexpr int kRequests = 12;
    int answered = 0;
    while (answered < kRequests && askAgain(socket)) ++answered;
    ::close(socket);
    EXPECT_EQ(answered, kRequests);
}

// A second sandbox asked for the port of a running one fails to start rather than sharing its connections.
TEST_F(SandboxServerTest, APortInUseIsRefused) {
    SandboxServer second;
    EXPECT_FALSE(second.start(server().port()));
    EXPECT_FALSE(second.isRunning());
    // The refused start must not have disturbed the first server, which still answers on its port.
    server().script("GET", "/again", SandboxReply::text("ok"));
    const int socket = connectToServer();
    ASSERT_GE(socket, 0);
    EXPECT_TRUE(askAgain(socket));
    ::close(socket);
}

// The keep-alive time set holds an idle connection open past the default second, and stopping the server closes
// it at once rather than after that time.
TEST_F(SandboxServerTest, AnIdleConnectionIsKeptItsKeepAliveTimeAndStopClosesItAtOnce) {
    // The inherited server is already running, so it is stopped, given the new time and started
    // again. The socket is opened afterwards, since connectToServer asks for the port at that
    // moment.
    server().stop();
    server().setKeepAliveTime(120);
    ASSERT_TRUE(server().start());
    server().script("GET", "/again", SandboxReply::text("ok"));
    const int socket = connectToServer();
    ASSERT_GE(socket, 0);
    EXPECT_TRUE(askAgain(socket));
    // Longer than the default second, far shorter than the 120 set.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(askAgain(socket));

    auto begin = std::chrono::steady_clock::now();
    server().stop();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 5.0);
    char byte = 0;
    // Both replies were read to their last byte, so no leftover data can be returned here. Zero is
    // an orderly close; a reset would give -1.
    EXPECT_EQ(::recv(socket, &byte, 1, 0), 0);  // closed by the server
    ::close(socket);
}

// A client with a hundred requests under way has them all being answered at once: a handler that waits until
// every one of them has come would otherwise never be reached by the last ones.
TEST_F(SandboxServerTest, AsManyRequestsAreServedAtOnceAsTheClientSends) {
    constexpr int kAtOnce = 100;
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    server().addRoute("GET", "/together", [&](const SandboxRequest&) {
        // Handlers run at the same time on the server's side, so the shared count is changed under
        // the lock.
        std::unique_lock lock(mutex);
        ++waiting;
        arrived.notify_all();
        // Waiting releases the lock, which lets further handlers in to raise the count. If only 64
        // could run at once, the count would stand at 64 until a wait ran out, and that handler
        // would answer "alone" rather than hang.
        const bool all = arrived.wait_for(lock, std::chrono::seconds(20), [&] { return waiting >= kAtOnce; });
        return SandboxReply::text(all ? "all" : "alone");
    });
    int answered = 0, together = 0;
    for (int i = 0; i < kAtOnce; ++i) {
        HttpClient::shared()->send(HttpRequest(url("/together")),
                                   [&](const HttpResponse& reply, const std::optional<HttpError>& error) {
                                       ++answered;
                                       together += !error && reply.body() == "all";
                                   });
    }
    // The limit of 30 seconds outlasts the handlers' 20, so replies of "alone" still arrive and
    // are counted.
    EXPECT_TRUE(runUntil([&] { return answered == kAtOnce; }, 30));
    EXPECT_EQ(together, kAtOnce);
}

TEST_F(SandboxServerTest, AClientThatAlsoAcceptsBrotliIsAnsweredWithGzip) {
    server().script("GET", "/big", SandboxReply::json({{"text", std::string(20000, 'a')}}));
    auto reply = get("/big");
    EXPECT_EQ(reply.header("Content-Encoding"), "gzip");
    // The client hands over the unpacked body but keeps the Content-Encoding header. The size is
    // that of the plain JSON: 20000 letters and 11 characters around them, 20011 bytes.
    EXPECT_EQ(reply.body().size(), platform::Value({{"text", std::string(20000, 'a')}}).dump().size());
    auto sent = server().requests().at(0).header("Accept-Encoding");
    ASSERT_TRUE(sent);
    EXPECT_NE(sent->find("br"), std::string::npos);  // recorded as the client sent it
    // Each body goes out compressed for what it holds, the same one again as another of its size.
    for (char letter : {'b', 'a', 'b'}) {
        // A standing reply scripted again for the same method and path replaces the former one.
        // All these bodies have the same length, so a compressed copy looked up by path or size
        // would show the wrong letter.
        server().script("GET", "/big", SandboxReply::json({{"text", std::string(20000, letter)}}));
        auto again = get("/big");
        EXPECT_EQ(again.header("Content-Encoding"), "gzip");
        EXPECT_EQ(again.body(), platform::Value({{"text", std::string(20000, letter)}}).dump()) << letter;
    }
}

}  // namespace

namespace {

// Every page, picture and feed the demo content and configuration name is served by the sandbox, at the address
// the sandbox really has: the files' default address moves to the server's own.
TEST_F(SandboxServerTest, ServesEveryAddressTheDemoFilesNameAtItsOwnAddress) {
    const auto files = sourceDir() / "sandbox" / "demo" / "files";
    server().serveFiles(files);
    const std::string defaultBase = "http://127.0.0.1:8642";
    const std::regex address(R"re(http://127\.0\.0\.1:8642(/[^<"'\s]*))re");
    // A set, so that an address named in several files is requested once.
    std::set<std::string> paths;
    for (auto& entry : std::filesystem::recursive_directory_iterator(files)) {
        auto extension = entry.path().extension();
        if (extension != ".xml" && extension != ".rss" && extension != ".html") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        // The iterator points into body and address, so both must outlive the loop. Group 1 is the
        // path, from the slash after the port up to a quote, a space or "<".
        for (std::sregex_iterator it(body.begin(), body.end(), address), end; it != end; ++it)
            paths.insert((*it)[1].str());
    }
    // Without these two, a scan that found nothing would let the loop below pass without a single
    // request.
    ASSERT_TRUE(paths.count("/quarvo/images/banner.png"));
    ASSERT_TRUE(paths.count("/brands/Varko/news.rss"));
    for (auto& path : paths) {
        // The framework's issue and speed-test addresses are routes of their own back ends, not files.
        if (path.rfind("/quarvo/issues", 0) == 0 || path.rfind("/quarvo/speedtest", 0) == 0 ||
            path.rfind("/quarvo/geocode", 0) == 0)
            continue;
        EXPECT_EQ(get(path).statusCode(), 200) << path;
    }

    auto content = get("/brands/Varko/content.xml").body();
    EXPECT_NE(content.find(server().baseURL() + "/brands/Varko/news.rss"), std::string::npos);
    // On the default port the rewritten address equals the default one, and its absence could not
    // be expected.
    if (server().baseURL() != defaultBase) {
        EXPECT_EQ(content.find(defaultBase), std::string::npos);
    }
    // Pictures pass unchanged.
    auto picture = get("/quarvo/images/banner.png");
    EXPECT_EQ(picture.mimeType(), "image/png");
    EXPECT_EQ(picture.body(), platform::readFile(files / "quarvo/images/banner.png").value_or(""));
}

}  // namespace
