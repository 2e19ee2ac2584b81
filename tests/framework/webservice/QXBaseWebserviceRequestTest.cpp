/*
 * Runs webservice requests against a scripted test server and checks what reaches the delegate,
 * how the activity counts move and how XML becomes a dictionary and back. The fixture writes the
 * server's addresses into a main bundle, where the requests look them up. A test scripts a reply,
 * starts the request and turns the loop until the delegate has been called. The network count
 * rises in execute() and must be back at its former value once the request has ended. The
 * dictionary tests need no server and call the static conversion functions directly.
 */
#include "framework/webservice/QXBaseWebserviceRequest.h"

#include "framework/core/QXAppState.h"
#include "framework/webservice/QXConfigurationRequest.h"
#include "framework/webservice/QXContentRequest.h"
#include "platform/foundation/Exception.h"
#include "platform/ui/Application.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/SandboxTest.h"

namespace {

using platform::Value;
using sandbox::SandboxReply;

// Counts both kinds of callback together, so a request that reports twice, or both succeeds and
// fails, is noticed. The count is also the only sign of a success without a result, which leaves
// data and error empty.
struct Recorder : QXWebserviceRequestDelegate {
    int deliveries = 0;
    std::optional<Value> data;
    std::optional<QXWebserviceError> error;
    void didReceiveData(QXBaseWebserviceRequest&, const std::optional<Value>& d) override {
        ++deliveries;
        data = d;
    }
    void didFailWithError(QXBaseWebserviceRequest&, const QXWebserviceError& e) override {
        ++deliveries;
        error = e;
    }
};

// Handles success only and leaves the failure callback to the base class, to show that a failed
// request copes with such a delegate.
struct SuccessOnly : QXWebserviceRequestDelegate {
    int successes = 0;
    void didReceiveData(QXBaseWebserviceRequest&, const std::optional<Value>&) override { ++successes; }
};

class QXWebserviceRequestTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        frameworktest::makeMainBundle(sourceDir() / "resources", home(),
                                      {{"CONTENT_URL", url("/quarvo/content.xml")},
                                       {"CONFIG_URL", url("/quarvo/configuration.xml")}});
    }
    // Runs a request to completion; answers its delegate.
    std::shared_ptr<Recorder> run(const std::shared_ptr<QXBaseWebserviceRequest>& request) {
        // The local pointer keeps the recorder alive until the reply has come, whether or not the
        // request holds its delegate strongly.
        auto recorder = std::make_shared<Recorder>();
        request->setDelegate(recorder);
        request->execute();
        EXPECT_TRUE(runUntil([&] { return recorder->deliveries > 0; }));
        // Turns the loop once more after the first delivery, so that a wrongly repeated one would
        // arrive before the caller checks the number.
        runUntilIdle();
        return recorder;
    }
    static int networkCount() { return QXAppState::instance()->networkActivityCount(); }
};

TEST_F(QXWebserviceRequestTest, ContentAndConfigurationRepliesArriveInDictionaryForm) {
    server().script("GET", "/quarvo/content.xml",
                    SandboxReply::text(
                        "<content><locations><location><page>Start</page></location></locations></content>")
                        .withHeader("Content-Type", "text/xml"));
    server().script("GET", "/quarvo/configuration.xml",
                    SandboxReply::text("<configuration><application><feedbackOptions>a;b</feedbackOptions>"
                                       "</application></configuration>"));
    // Starting at 2 tells a request that adds and removes its own share, 2 to 3 and back to 2,
    // from one that merely sets the count to 1 and 0.
    QXAppState::instance()->setNetworkActivityCount(2);  // an activity of someone else under way

    auto content = QXContentRequest::create();
    EXPECT_EQ(content->requestURL(), url("/quarvo/content.xml"));
    EXPECT_EQ(content->request().header("Accept"), "text/xml; charset=UTF-8");
    EXPECT_EQ(content->request().header("Content-Type"), "text/xml; charset=UTF-8");
    EXPECT_EQ(content->request().timeoutInterval(), 30.0);
    auto recorder = std::make_shared<Recorder>();
    content->setDelegate(recorder);
    content->execute();
    // The count must have risen by the time execute() returns, before the loop has turned.
    EXPECT_EQ(networkCount(), 3);
    EXPECT_TRUE(platform::Application::shared()->isNetworkActivityIndicatorVisible());
    EXPECT_EQ(QXAppState::instance()->waitViewCount(), 0);  // never the wait box
    content.reset();                                        // the transfer keeps the request alive
    ASSERT_TRUE(runUntil([&] { return recorder->deliveries > 0; }));
    EXPECT_EQ(recorder->deliveries, 1);
    ASSERT_TRUE(recorder->data);
    // The root element's name is kept as the outermost key, so a path into the result starts with
    // it.
    EXPECT_EQ((*recorder->data)["content"]["locations"]["location"]["page"], "Start");
    EXPECT_EQ(networkCount(), 2);

    auto configuration = run(QXConfigurationRequest::create());
    ASSERT_TRUE(configuration->data);
    EXPECT_EQ((*configuration->data)["configuration"]["application"]["feedbackOptions"], "a;b");
    EXPECT_EQ(server().requestsTo("GET", "/quarvo/configuration.xml").size(), 1u);
    EXPECT_EQ(networkCount(), 2);
}

TEST_F(QXWebserviceRequestTest, FailuresGiveTheirCodesAndTheCountReturns) {
    struct Case {
        const char* name;
        SandboxReply reply;
        int code;  // 0: success without a result
        std::string description;
    };
    // A status becomes a code by setting the 0x1000 bit: 404 gives 4096 + 404 = 4500, and 418
    // gives 4514. Failures without such a status use small numbers under the same bit, for
    // instance 4098 = 0x1000 + 2 for an unreadable body. A status with no text of its own gets a
    // general description.
    std::vector<Case> cases = {
        {"404", SandboxReply::text("<gone/>", 404), 4500, "Not found"},
        {"500", SandboxReply::ofStatus(500), 0x1000 | 500, "Internal server error"},
        {"418 without a text of ours", SandboxReply::ofStatus(418), 0x1000 | 418, "client error"},
        {"not XML", SandboxReply::text("{\"json\": true}"), 4098, "The server sent a reply that could not be read."},
        {"empty 200", SandboxReply::ofStatus(200), 0, ""},
        {"204", SandboxReply::ofStatus(204), 0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().clearScripts();
        server().script("GET", "/quarvo/content.xml", c.reply);
        // Compared with the value before the request and not with 0, so a count left over by one
        // case shows up in that case.
        int before = networkCount();
        // The synchronous form reports the same.
        QXWebserviceError syncError;
        // Returns true exactly when the code stays 0, which includes replies with an empty body.
        EXPECT_EQ(QXContentRequest::create()->executeSync(&syncError), c.code == 0);
        EXPECT_EQ(syncError.code, c.code);
        EXPECT_EQ(syncError.localizedDescription(), c.description);
        auto recorder = run(QXContentRequest::create());
        EXPECT_EQ(recorder->deliveries, 1);
        EXPECT_EQ(networkCount(), before);
        // An empty body counts as success, but the delegate then receives an empty optional, so it
        // must not assume that there is data.
        if (c.code == 0) {
            EXPECT_FALSE(recorder->error);
            EXPECT_FALSE(recorder->data);
            continue;
        }
        ASSERT_TRUE(recorder->error);
        EXPECT_EQ(recorder->error->domain, "QXBaseWebserviceRequest");
        EXPECT_EQ(recorder->error->code, c.code);
        EXPECT_EQ(recorder->error->localizedDescription(), c.description);
    }
}

TEST_F(QXWebserviceRequestTest, RefusedPortFailsAsAConnectionFailure) {
    frameworktest::makeMainBundle(sourceDir() / "resources", home() / "refused",
                                  {{"CONTENT_URL", refusedURL("/c.xml")}});
    auto recorder = run(QXContentRequest::create());
    ASSERT_TRUE(recorder->error);
    // 4097 is 0x1000 + 1: no reply came back, so there is no HTTP status to put into the code.
    EXPECT_EQ(recorder->error->code, 4097);
    EXPECT_EQ(recorder->error->localizedDescription(), "The server could not be reached. Please try again later.");
    EXPECT_EQ(networkCount(), 0);
}

TEST_F(QXWebserviceRequestTest, MissingAddressFailsAsAConnectionFailure) {
    // The settings hold no address at all. This too must arrive through the delegate with the
    // connection code, not as an exception, and the count must return to 0.
    frameworktest::makeMainBundle(sourceDir() / "resources", home() / "no-address", Value::object());
    auto recorder = run(QXConfigurationRequest::create());
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code, 4097);
    EXPECT_EQ(networkCount(), 0);
}

TEST_F(QXWebserviceRequestTest, BaseRequestMovesBothCountsAndADelegateWithoutFailureIsSkipped) {
    server().script("GET", "/quarvo/content.xml", SandboxReply::ofStatus(404));
    // Supplies nothing but an address, so all the rest is the base class's behaviour. Unlike the
    // content request above, it also raises the wait count while it runs.
    struct Plain : QXBaseWebserviceRequest {
        std::string address;
        std::string constructURL() const override { return address; }
    };
    auto request = std::shared_ptr<Plain>(new Plain);
    request->address = url("/quarvo/content.xml");
    request->initWithParams(std::nullopt);
    auto delegate = std::make_shared<SuccessOnly>();
    request->setDelegate(delegate);
    request->execute();
    EXPECT_EQ(QXAppState::instance()->waitViewCount(), 1);
    EXPECT_EQ(networkCount(), 1);
    // This delegate is not told of failures, so the network count returning to 0 is what marks the
    // end of the request.
    ASSERT_TRUE(runUntil([&] { return networkCount() == 0; }));
    EXPECT_EQ(QXAppState::instance()->waitViewCount(), 0);
    // The 404 must not reach the delegate disguised as a success either.
    EXPECT_EQ(delegate->successes, 0);

    // Parameters need an action name, which the base class does not have.
    try {
        request->initWithParams(Value{{"a", 1}});
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.reason(), "Not implemented! Implement is subclass!");
    }
}

TEST_F(QXWebserviceRequestTest, ApplicationTextWinsOverTheFrameworkText) {
    frameworktest::makeMainBundle(sourceDir() / "resources", home() / "app", {{"CONTENT_URL", refusedURL("/c.xml")}},
                                  "\"quarvo_server_connection_failed\" = \"No line to the server\";\n");
    auto recorder = run(QXContentRequest::create());
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->localizedDescription(), "No line to the server");
    // The application's file defines only the connection text, so this other key still falls back
    // to the framework's own text.
    EXPECT_EQ(
        QXBaseWebserviceRequest::genWSCommonError(4098, "quarvo_incorrect_server_response").localizedDescription(),
        "The server sent a reply that could not be read.");
}

TEST(QXXMLDictionaryForm, DocumentsGiveTheirDictionaryForm) {
    // Pairs a document with the JSON form of its dictionary, which keeps nested expectations
    // readable.
    struct Case {
        const char* xml;
        const char* expected;  // JSON; "null" for none
    };
    // Attributes are dropped, and so is text beside child elements. Repeated elements with
    // children gather in an array, but a later leaf replaces what stood under its name: two b
    // leaves 1 and 2 give just "2". A single element with children stays an object, so readers
    // must expect either an object or an array under the same name. An empty child gives an empty
    // string, an empty root an empty object, and the spaces inside a leaf are kept.
    const Case cases[] = {
        {"<a><b>1</b><b>2</b></a>", R"({"a": {"b": "2"}})"},
        {"<a><b><c>1</c></b><b><c>2</c></b></a>", R"({"a": {"b": [{"c": "1"}, {"c": "2"}]}})"},
        {"<a><b><c>1</c></b><b><c>2</c></b><b><c>3</c></b></a>",
         R"({"a": {"b": [{"c": "1"}, {"c": "2"}, {"c": "3"}]}})"},
        {"<a><b x=\"1\"/></a>", R"({"a": {"b": ""}})"},
        {"<a x=\"1\"/>", R"({"a": {}})"},
        {"<a><b><![CDATA[x < y]]></b></a>", R"({"a": {"b": "x < y"}})"},
        {"<a>\n  <b> spaced </b>\n</a>", R"({"a": {"b": " spaced "}})"},
        {"<a>text<b>1</b>more</a>", R"({"a": {"b": "1"}})"},
        {"<a><b><c>1</c></b><b>leaf</b></a>", R"({"a": {"b": "leaf"}})"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>\xc3\xa6</b></a>", R"({"a": {"b": "\u00e6"}})"},
        {"<content><locations><location><page>Start</page><link><type>t1</type></link><link><type>t2</type></link>"
         "</location></locations></content>",
         R"({"content": {"locations": {"location": {"page": "Start", "link": [{"type": "t1"}, {"type": "t2"}]}}}})"},
        {"not xml", "null"},
        {"", "null"},
        {"<a><b></a>", "null"},
    };
    for (auto& c : cases) {
        // The document declared as ISO-8859-1 holds the bytes C3 A6, which must come out as the
        // single character U+00E6. They are thus read as UTF-8 whatever the declaration says; as
        // ISO-8859-1 they would give two characters.
        auto result = QXBaseWebserviceRequest::objectFromXMLData(c.xml);
        auto expected = Value::parse(c.expected);
        // A parsed JSON null marks a document that cannot be turned into a dictionary; the result
        // must then be empty, not an empty object.
        if (expected.is_null()) {
            EXPECT_FALSE(result) << c.xml;
        } else {
            ASSERT_TRUE(result) << c.xml;
            EXPECT_EQ(*result, expected) << c.xml;
        }
    }
}

TEST(QXXMLDictionaryForm, DictionariesWriteBackToEscapedXML) {
    // The way out and back does not restore the same value, because XML carries only text and has
    // no arrays: the number 3 returns as "3". The array is written into one "items" element with
    // two i leaves, of which reading keeps the last, "2".
    auto xml = QXBaseWebserviceRequest::xmlDataFromDictionary(
        Value::parse(R"({"report": {"comment": "<b>&</b>", "n": 3, "items": [{"i": "1"}, {"i": "2"}]}})"));
    ASSERT_TRUE(xml);
    auto back = QXBaseWebserviceRequest::objectFromXMLData(*xml);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["report"]["comment"], "<b>&</b>");
    EXPECT_EQ((*back)["report"]["n"], "3");
    EXPECT_EQ((*back)["report"]["items"]["i"], "2");  // one element "items" holding both items' elements
    // Looks into the raw text as well, since the comparison after reading back does not show how
    // the special characters were written.
    EXPECT_NE(xml->find("&lt;b&gt;&amp;&lt;/b&gt;"), std::string::npos);
    // Only an object has names to use for elements, so null and an array give no document.
    EXPECT_FALSE(QXBaseWebserviceRequest::xmlDataFromDictionary(Value()));
    EXPECT_FALSE(QXBaseWebserviceRequest::xmlDataFromDictionary(Value::array({1})));
    // 4500 carries the status 404. The second code carries 99, which lies below 100, where HTTP
    // statuses begin, and so does not count as a server error.
    EXPECT_TRUE(QXBaseWebserviceRequest::isServerErrorCode(4500));
    EXPECT_FALSE(QXBaseWebserviceRequest::isServerErrorCode(0x1000 | 99));
}

}  // namespace
