#include "platform/ui/WebView.h"

#include <gtest/gtest.h>

#include "tests/support/SandboxTest.h"

using namespace platform;

namespace {

class Journal : public WebViewDelegate {
public:
    std::vector<std::string> calls;
    std::optional<WebViewError> error;
    bool allow = true;

    bool shouldStartLoadWithRequest(WebView&, const HttpRequest& request, WebViewNavigationType) override {
        calls.push_back("should " + request.url().substr(request.url().rfind('/')));
        return allow;
    }
    void webViewDidStartLoad(WebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { calls.push_back("finish"); }
    void didFailLoadWithError(WebView&, const WebViewError& e) override {
        calls.push_back("fail");
        error = e;
    }
    bool ended() const { return !calls.empty() && (calls.back() == "finish" || calls.back() == "fail"); }
};

class WebViewTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        server().script("GET", "/page.html",
                        sandbox::SandboxReply{200, {}, "<html><head><title> News of the day </title></head>"
                                                       "<body><script>alert(1)</script>Hello</body></html>",
                                              "text/html"});
        server().script("GET", "/second.html", sandbox::SandboxReply{200, {}, "<title>Second</title>", "text/html"});
        web = WebView::create(Rect::make(0, 0, 320, 400));
        journal = std::make_shared<Journal>();
        web->setDelegate(journal);
    }

    void loadAndWait(const std::string& address) {
        journal->calls.clear();
        web->loadRequest(HttpRequest(address));
        ASSERT_TRUE(runUntil([&] { return journal->ended(); }));
    }

    std::shared_ptr<WebView> web;
    std::shared_ptr<Journal> journal;
};

TEST_F(WebViewTest, LoadingAPageCallsStartThenFinishAndKeepsTheBody) {
    web->loadRequest(HttpRequest(url("/page.html")));
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"should /page.html"}));  // nothing else inside the call
    EXPECT_TRUE(web->isLoading());
    ASSERT_TRUE(runUntil([&] { return journal->ended(); }));
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"should /page.html", "start", "finish"}));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->pageTitle(), "News of the day");
    EXPECT_NE(web->pageBody().find("Hello"), std::string::npos);
    EXPECT_EQ(web->currentURL(), url("/page.html"));
    EXPECT_FALSE(web->canGoBack());
}

TEST_F(WebViewTest, NotFoundRefusedAndMalformedAddressesCallFail) {
    struct Case {
        std::string address;
        WebViewError::Kind kind;
        int status;
    };
    const Case cases[] = {
        {url("/missing.html"), WebViewError::Kind::HTTPStatus, 404},
        {refusedURL("/page.html"), WebViewError::Kind::Network, 0},
        {"http://exa mple.com/", WebViewError::Kind::BadURL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        journal->allow = true;
        loadAndWait(c.address);
        ASSERT_EQ(journal->calls.size(), 3u);
        EXPECT_EQ(journal->calls[1], "start");
        EXPECT_EQ(journal->calls[2], "fail");
        ASSERT_TRUE(journal->error);
        EXPECT_EQ(journal->error->kind, c.kind);
        EXPECT_EQ(journal->error->statusCode, c.status);
        EXPECT_FALSE(web->isLoading());
    }
}

TEST_F(WebViewTest, StopRefusalAndHistory) {
    // A refused request loads nothing.
    journal->allow = false;
    web->loadRequest(HttpRequest(url("/page.html")));
    runUntilIdle();
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(journal->calls.size(), 1u);
    journal->allow = true;

    // A stopped load calls back no more: neither its start nor its end.
    server().script("GET", "/slow.html", sandbox::SandboxReply{200, {}, "<title>Late</title>", "text/html"});
    web->loadRequest(HttpRequest(url("/slow.html")));
    web->stopLoading();
    EXPECT_FALSE(web->isLoading());
    loadAndWait(url("/page.html"));
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"should /page.html", "start", "finish"}));
    runUntilIdle();
    EXPECT_EQ(web->pageTitle(), "News of the day");

    loadAndWait(url("/second.html"));
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());
    journal->calls.clear();
    web->goBack();
    ASSERT_TRUE(runUntil([&] { return journal->ended(); }));
    EXPECT_EQ(web->pageTitle(), "News of the day");
    EXPECT_TRUE(web->canGoForward());
    EXPECT_FALSE(web->canGoBack());
}

}  // namespace
