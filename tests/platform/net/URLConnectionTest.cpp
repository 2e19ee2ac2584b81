/*
 * Runs URLConnection against the fixture's scripted server and checks what its delegate is told,
 * in which order and how often. The tests script a reply, create a connection with a delegate that
 * logs its callbacks, and pump the run loop until the log or the delegate's lifetime shows the
 * wanted state. Most then let the loop run idle before comparing the log, so that a callback too
 * many would still land in it. No callback may come from inside create itself; all of them need
 * the loop to turn.
 */
#include "platform/net/URLConnection.h"

#include "tests/support/SandboxTest.h"

using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::URLConnection;
using sandbox::SandboxReply;

namespace {

// Records every callback in order; optionally cancels from inside the response callback.
class Recorder : public platform::URLConnectionDelegate {
public:
    // Repeats of one body or upload callback are folded into a single entry, so the list shows the
    // order of phases and does not depend on how the network cuts the bytes. Three data callbacks
    // between response and end still read "response", "data", "finish".
    std::vector<std::string> events;
    HttpResponse response;
    std::string body;
    size_t chunks = 0;
    size_t counted = 0;  // bytes of a discarded body
    // One entry for each upload callback, unlike the folded events, so that growth can be checked
    // from call to call.
    std::vector<long long> uploadTotals;
    // Stays at -1 until an upload callback arrives, then holds the latest expected length.
    long long uploadExpected = -1;
    long long uploadWrittenSum = 0;
    std::optional<HttpError> error;
    bool cancelOnResponse = false;

    // Looks at the last entry only. Tests use it as the condition to pump the loop on, so it must
    // hold for failure as well as success, or a failed transfer would run into the wait's limit.
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }
    // Counts entries of the folded list: for "data" that is the number of runs, not of pieces,
    // which chunks holds.
    size_t count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }

    void didReceiveResponse(URLConnection& connection, const HttpResponse& r) override {
        events.push_back("response");
        response = r;
        // Cancels last, once the event and the response are stored, so that the test can still see
        // what arrived before the cancel.
        if (cancelOnResponse) connection.cancel();
    }
    void didReceiveData(URLConnection&, const std::string& data) override {
        if (events.empty() || events.back() != "data") events.push_back("data");
        body += data;
        ++chunks;
    }
    void didReceiveDataLength(URLConnection&, std::size_t length) override {
        if (events.empty() || events.back() != "length") events.push_back("length");
        counted += length;
    }
    void didSendBodyData(URLConnection&, long long written, long long total, long long expected) override {
        if (events.empty() || events.back() != "upload") events.push_back("upload");
        uploadTotals.push_back(total);
        uploadWrittenSum += written;
        uploadExpected = expected;
    }
    void connectionDidFinishLoading(URLConnection&) override { events.push_back("finish"); }
    void didFailWithError(URLConnection&, const HttpError& e) override {
        events.push_back("fail");
        error = e;
    }
};

class URLConnectionTest : public testsupport::SandboxTest {};

TEST_F(URLConnectionTest, ALargeBodyArrivesInPiecesAndFinishesOnce) {
    std::string megabyte;
    // Running numbers ("0,1,2,...") make a text without a short repeating pattern, so a piece
    // lost, doubled or swapped changes the comparison. The loop may overshoot by a few characters;
    // the resize below cuts the text to exactly 1048576 bytes.
    for (int i = 0; megabyte.size() < 1024 * 1024; ++i) megabyte += std::to_string(i) + ",";
    megabyte.resize(1024 * 1024);
    server().script("GET", "/256k.txt", SandboxReply::text(megabyte));

    auto recorder = std::make_shared<Recorder>();
    URLConnection::create(HttpRequest(url("/256k.txt")), recorder);  // the creator keeps no reference
    EXPECT_TRUE(recorder->events.empty());
    ASSERT_TRUE(
        runUntil([&] { return recorder->ended(); }, 60));  // a megabyte through the sanitizers on a busy machine
    // A second "finish" would come after the wait above has already ended; this gives it the
    // chance to be recorded.
    runUntilIdle();

    EXPECT_EQ(recorder->events, (std::vector<std::string>{"response", "data", "finish"}));
    EXPECT_EQ(recorder->response.statusCode(), 200);
    EXPECT_GT(recorder->chunks, 1u);
    EXPECT_EQ(recorder->body.size(), megabyte.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both megabyte texts on a mismatch.
    EXPECT_TRUE(recorder->body == megabyte);
}

TEST_F(URLConnectionTest, ADiscardedBodyIsOnlyCountedNeverHandedOver) {
    // 3145745 bytes. The 17 extra ones leave a remainder after any even block size, so a count
    // made in whole blocks would not match.
    const std::string body(3 * 1024 * 1024 + 17, 'x');
    server().script("GET", "/100M.txt", SandboxReply::text(body));
    auto recorder = std::make_shared<Recorder>();
    HttpRequest request(url("/100M.txt"));
    request.setDiscardsReplyBody(true);
    // Takes the body limit out of play, so that the test depends on the discarding alone.
    request.setMaximumBodyLength(platform::ReplyLimits::kUnlimited);
    URLConnection::create(request, recorder);
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }, 60));
    runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"response", "length", "finish"}));
    EXPECT_EQ(recorder->counted, body.size());
    EXPECT_TRUE(recorder->body.empty());
    EXPECT_EQ(recorder->chunks, 0u);
}

TEST_F(URLConnectionTest, CancelInsideTheResponseCallbackStopsEveryFurtherCallback) {
    server().script("GET", "/big", SandboxReply::text(std::string(512 * 1024, 'x')));
    auto recorder = std::make_shared<Recorder>();
    recorder->cancelOnResponse = true;
    // This test keeps the connection, to ask for its state after the cancel.
    auto connection = URLConnection::create(HttpRequest(url("/big")), recorder);
    ASSERT_TRUE(runUntil([&] { return recorder->count("response") == 1; }));
    EXPECT_FALSE(connection->isRunning());

    // Let the network catch up: a second connection that finishes later than the first would have.
    auto sentinel = std::make_shared<Recorder>();
    server().script("GET", "/sentinel", SandboxReply::text("s").withDelay(0.2));
    URLConnection::create(HttpRequest(url("/sentinel")), sentinel);
    ASSERT_TRUE(runUntil([&] { return sentinel->ended(); }));
    runUntilIdle();
    // Neither data nor an end is reported after the cancel; in particular, cancelling does not
    // count as a failure.
    EXPECT_EQ(recorder->events, std::vector<std::string>{"response"});
}

TEST_F(URLConnectionTest, AMultipartUploadReportsGrowingByteCounts) {
    const std::string boundary = "---------------------------147378098314664998827466414491";
    // Each delimiter in the body is the boundary with "--" in front, and the closing one has "--"
    // behind it too. The header below names the boundary without those dashes, and the two must
    // agree for the server to find the part.
    std::string body = "\r\n--" + boundary + "\r\n" +
                       "Content-Disposition: form-data; name=\"testfile\"; filename=\"largefile.txt\"\r\n" +
                       "Content-Type: application/octet-stream\r\n\r\n" + std::string(3 * 1024 * 1024, 'u') + "\r\n--" +
                       boundary + "--\r\n";
    HttpRequest request(url("/upload"), "POST");
    request.addHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.setBody(body);
    server().script("POST", "/upload", SandboxReply::text("thanks"));

    auto recorder = std::make_shared<Recorder>();
    URLConnection::create(request, recorder);
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    runUntilIdle();

    ASSERT_EQ(recorder->count("finish"), 1u);
    EXPECT_EQ(recorder->response.statusCode(), 200);
    // With fewer than two totals the growth check below would have nothing to compare.
    ASSERT_GE(recorder->uploadTotals.size(), 2u);
    EXPECT_TRUE(std::is_sorted(recorder->uploadTotals.begin(), recorder->uploadTotals.end(), std::less_equal<>()) &&
                std::adjacent_find(recorder->uploadTotals.begin(), recorder->uploadTotals.end()) ==
                    recorder->uploadTotals.end())
        << "totals must strictly grow";
    // The last running total, the sum of the single steps and the announced length must all be the
    // full body, multipart framing included, not just the 3 MiB of file content.
    EXPECT_EQ(recorder->uploadTotals.back(), static_cast<long long>(body.size()));
    EXPECT_EQ(recorder->uploadWrittenSum, static_cast<long long>(body.size()));
    EXPECT_EQ(recorder->uploadExpected, static_cast<long long>(body.size()));
    EXPECT_EQ(recorder->body, "thanks");
    // What the server parsed shows that the bytes arrived intact, which the counts alone do not.
    auto parts = server().requestsTo("POST", "/upload").at(0).parts;
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "testfile");
    EXPECT_EQ(parts[0].filename, "largefile.txt");
    EXPECT_EQ(parts[0].contentType, "application/octet-stream");
    EXPECT_TRUE(parts[0].content == std::string(3 * 1024 * 1024, 'u'));
}

TEST_F(URLConnectionTest, FailuresReachTheDelegateOnceAndNeverAsFinish) {
    struct Case {
        const char* name;
        std::string address;
        double timeout;
        HttpError::Kind kind;
    };
    // The reply waits 5 seconds, far beyond the 0.3 second limit of the time-out case, so the
    // limit is reached first.
    server().script("GET", "/stall", SandboxReply::text("late").withDelay(5));
    const std::vector<Case> cases = {
        {"refused port", refusedURL("/x"), 10, HttpError::Kind::CannotConnect},
        {"time-out", url("/stall"), 0.3, HttpError::Kind::TimedOut},
        {"address with a blank", url("/a b"), 10, HttpError::Kind::BadURL},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request(c.address);
        request.setTimeoutInterval(c.timeout);
        auto recorder = std::make_shared<Recorder>();
        URLConnection::create(request, recorder);
        // Holds for the malformed address too: although it could be refused at once, the error is
        // delivered from the loop.
        EXPECT_TRUE(recorder->events.empty());
        ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
        runUntilIdle();
        // A lone "fail": no response before it and no finish after it.
        EXPECT_EQ(recorder->events, std::vector<std::string>{"fail"});
        ASSERT_TRUE(recorder->error);
        EXPECT_EQ(recorder->error->kind(), c.kind);
    }
}

TEST_F(URLConnectionTest, TheDelegateIsReleasedWhenTheTransferEnds) {
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> weak = recorder;
    // The pointer is moved, not copied, so the connection's side holds the only strong reference.
    // A copy left here would keep the weak pointer alive and the wait below could not succeed. How
    // the transfer to /x ends does not matter, only that it does.
    URLConnection::create(HttpRequest(url("/x")), std::move(recorder));
    ASSERT_FALSE(weak.expired()) << "a running connection keeps its delegate";
    ASSERT_TRUE(runUntil([&] { return weak.expired(); }));
}

}  // namespace
