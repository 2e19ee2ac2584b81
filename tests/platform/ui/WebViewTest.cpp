#include "platform/ui/WebView.h"

#include <gtest/gtest.h>

#include "platform/graphics/html/HtmlDocument.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/DrawnInk.h"
#include "tests/support/SandboxTest.h"

using namespace platform;

namespace {

class Journal : public WebViewDelegate {
public:
    std::vector<std::string> calls;
    std::vector<WebViewNavigationType> types;
    std::optional<WebViewError> error;
    bool allow = true;

    bool shouldStartLoadWithRequest(WebView&, const HttpRequest& request, WebViewNavigationType type) override {
        const auto slash = request.url().rfind('/');
        calls.push_back("should " + (slash == std::string::npos ? request.url() : request.url().substr(slash)));
        types.push_back(type);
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
                        sandbox::SandboxReply{200,
                                              {},
                                              "<html><head><title> News of the day </title></head>"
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

// A page with a picture: laid out to the view's width at once, the picture fetched through the view's client
// afterwards and the page laid out again around it; a new width lays it out anew.
TEST_F(WebViewTest, APageIsLaidOutToItsWidthAndItsPictureJoinsItWhenItComes) {
    server().script("GET", "/pictured.html",
                    sandbox::SandboxReply{200,
                                          {},
                                          "<body style='margin:0'><img src='pics/red.png'>"
                                          "<p>Use your data abroad at home prices all summer, from June to "
                                          "August, in every country of the union.</p></body>",
                                          "text/html"});
    server().script(
        "GET", "/pics/red.png",
        sandbox::SandboxReply{200, {}, Image::create(150, 100, 1, Color::rgba(1, 0, 0))->pngData(), "image/png"});
    loadAndWait(url("/pictured.html"));
    ASSERT_TRUE(web->document());
    const Size before = web->scrollView()->contentSize();
    EXPECT_EQ(before.width, 320);
    EXPECT_GT(before.height, 0);
    EXPECT_EQ(web->pendingImageCount(), 1u);

    ASSERT_TRUE(runUntil([&] { return web->pendingImageCount() == 0; }));
    EXPECT_EQ(server().requestsTo("GET", "/pics/red.png").size(), 1u);
    EXPECT_GE(web->scrollView()->contentSize().height, 100 + 2 * 16);  // the picture, then the text's lines
    auto picture = Renderer::imageOfView(*web, 1);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->pixelAt(75, 50).nearlyEquals(Color::rgba(1, 0, 0), 3));
    EXPECT_FALSE(testsupport::inkBounds(*picture, Rect::make(0, 100, 320, 100)).isNull());  // the text below it

    const double wide = web->scrollView()->contentSize().height;
    web->setFrame(Rect::make(0, 0, 160, 400));
    web->layoutIfNeeded();
    runUntilIdle();  // laid out again on the page worker
    EXPECT_EQ(web->scrollView()->contentSize().width, 160);
    EXPECT_GT(web->scrollView()->contentSize().height, wide);

    // A page that never gets its picture (gone) still shows its text, and a later page drops the earlier one's.
    server().script("GET", "/broken.html",
                    sandbox::SandboxReply{200, {}, "<img src='gone.png'><p>Text stays</p>", "text/html"});
    loadAndWait(url("/broken.html"));
    ASSERT_TRUE(runUntil([&] { return web->pendingImageCount() == 0; }));
    EXPECT_GT(web->scrollView()->contentSize().height, 0);
}

// The page scrolls with the scroll view's offset: what was below the view's bottom comes into it.
TEST_F(WebViewTest, ThePageIsDrawnAtItsScrollOffset) {
    std::string body =
        "<body style='margin:0;background:#ffffff'><div style='height:500px'></div>"
        "<p style='margin:0;font-size:20px'>Bottom line</p></body>";
    web->loadHTMLString(body, url("/long.html"));
    ASSERT_TRUE(runUntil([&] { return journal->ended(); }));
    EXPECT_GT(web->scrollView()->contentSize().height, 500);
    EXPECT_TRUE(testsupport::inkBounds(*Renderer::imageOfView(*web, 1), Rect::make(0, 0, 320, 400)).isNull());
    web->scrollView()->setContentOffset(Point{0, 200});
    const Rect ink = testsupport::inkBounds(*Renderer::imageOfView(*web, 1), Rect::make(0, 0, 320, 400));
    ASSERT_FALSE(ink.isNull());
    EXPECT_NEAR(ink.minY(), 300, 8);  // 500 down the page, 200 scrolled
}

// A tap on a link asks the delegate as a link click: a web address loads in the view, any other goes through the
// application's allow-list; a refused one does nothing.
TEST_F(WebViewTest, TappedLinksAskTheDelegateThenLoadOrOpenThroughTheAllowList) {
    Application::shared();
    auto controller = ViewController::create();
    auto window = showInKeyWindow(controller);
    web->setFrame(Rect::make(0, 0, 320, 400));
    controller->view()->addSubview(web);
    const std::string links =
        "<body style='margin:0;font-size:16px'>"
        "<p style='margin:0 0 20px 0'><a href='second.html'>Second page</a></p>"
        "<p style='margin:0 0 20px 0'><a href='mailto:help@example.com'>Write to us</a></p>"
        "<p style='margin:0 0 20px 0'><a href='javascript:alert(1)'>Run</a></p>"
        "<p style='margin:0'>No link here</p></body>";
    server().script("GET", "/links.html", sandbox::SandboxReply{200, {}, links, "text/html"});
    loadAndWait(url("/links.html"));
    TestDriver driver(window);
    auto lineY = [&](int line) { return web->convertPointToView(Point{10, 8.0 + line * 40}, nullptr); };

    // Lines without a link and refused links change nothing.
    journal->calls.clear();
    driver.tapAt(lineY(3));
    journal->allow = false;
    driver.tapAt(lineY(0));
    driver.tapAt(lineY(2));
    runUntilIdle();
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"should /second.html", "should javascript:alert(1)"}));
    EXPECT_EQ(web->currentURL(), url("/links.html"));
    EXPECT_TRUE(Application::shared()->openedURLs().empty());

    journal->allow = true;
    journal->calls.clear();
    journal->types.clear();
    driver.tapAt(lineY(1));
    EXPECT_EQ(Application::shared()->openedURLs(), std::vector<std::string>{"mailto:help@example.com"});
    driver.tapAt(lineY(2));  // allowed by the delegate, refused by the allow-list
    EXPECT_EQ(Application::shared()->openedURLs().size(), 1u);
    driver.tapAt(lineY(0));
    ASSERT_TRUE(runUntil([&] { return journal->ended(); }));
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"should mailto:help@example.com", "should javascript:alert(1)",
                                                        "should /second.html", "start", "finish"}));
    EXPECT_EQ(journal->types, std::vector<WebViewNavigationType>(3, WebViewNavigationType::LinkClicked));
    EXPECT_EQ(web->currentURL(), url("/second.html"));
    EXPECT_TRUE(web->canGoBack());
}

}  // namespace

namespace {

std::string repeatedPart(const std::string& part, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += part;
    return text;
}

}  // namespace

// Hostile pages reach the view as any page does: one past the page limits fails as given up, one that passes
// them but would take the engine's time (selectors trying every chain of ancestors) is given up by its work
// budget, and a large ordinary one is shown. None is read or laid out on the main thread, and drawing the view
// holds it briefly, as the page itself accounts.
TEST_F(WebViewTest, HostilePagesFailAsGivenUpOrShowWithoutHoldingTheMainThread) {
    struct Case {
        const char* name;
        std::string html;
        bool shown;
    };
    const Case cases[] = {
        {"unclosed spans", repeatedPart("<span>", 100000), false},
        {"nested tables", repeatedPart("<table><tr><td>", 20000), false},
        {"huge colspans", "<table>" + repeatedPart("<tr><td colspan=99999>x", 500), false},
        {"universal selectors over deep nesting",
         "<style>span " + repeatedPart("* ", 14) + "{color:red}</style>" + repeatedPart("<div>", 250) + "x", false},
        {"words up to the limit", repeatedPart("word ", 48000), true},
    };
    // The process's first drawing of text sets up its fonts' glyphs: before the pages, so that it does not count.
    web->loadHTMLString("<p>Warm up</p>", url("/plain.html"));
    ASSERT_TRUE(runUntil([&] { return journal->ended(); }));
    ASSERT_TRUE(Renderer::imageOfView(*web, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal->calls.clear();
        journal->error.reset();
        web->loadHTMLString(c.html, url("/hostile.html"));
        ASSERT_TRUE(runUntil([&] { return journal->ended(); }, 30));
        if (!c.shown) {
            ASSERT_TRUE(journal->error);
            EXPECT_EQ(journal->error->kind, WebViewError::Kind::PageGivenUp);
            EXPECT_FALSE(web->document());
            continue;
        }
        EXPECT_EQ(journal->calls.back(), "finish");
        auto page = web->document();
        ASSERT_TRUE(page);
        EXPECT_GT(web->scrollView()->contentSize().height, 10000);
        web->scrollView()->setContentOffset(Point{0, 5000});
        ASSERT_TRUE(Renderer::imageOfView(*web, 1));
        // The main thread drew what shows, a few hundred words, not the page's 48,000; the drawing's time, which
        // a release build keeps to a few milliseconds, is only kept from growing with the page here.
        EXPECT_EQ(page->readsAndLayoutsOnMainThread(), 0u);
        EXPECT_GT(page->lastDrawOperations(), 50u);
        EXPECT_LT(page->lastDrawOperations(), 1000u);
        EXPECT_LT(page->longestMainThreadSlice(), 0.5);
    }
}

// Ten thousand pictures on a page: a hundred are fetched, four at a time, and the page is laid out again as they
// come, on the page worker.
TEST_F(WebViewTest, APagesPicturesAreCappedAndFetchedAFewAtATime) {
    const std::string png = Image::create(4, 4, 1, Color::rgba(0, 0, 1))->pngData();
    std::string html;
    for (int i = 0; i < 10000; ++i) {
        const std::string name = "/p" + std::to_string(i) + ".png";
        if (i < 120) server().script("GET", name, sandbox::SandboxReply{200, {}, png, "image/png"});
        html += "<img src='" + name.substr(1) + "'>";
    }
    web->loadHTMLString(html, url("/pictures.html"));
    ASSERT_TRUE(runUntil([&] { return journal->ended(); }, 30));
    ASSERT_TRUE(runUntil([&] { return web->document() && web->pendingImageCount() == 0; }, 30));
    size_t fetched = 0;
    for (int i = 0; i < 120; ++i) fetched += server().requestsTo("GET", "/p" + std::to_string(i) + ".png").size();
    EXPECT_EQ(fetched, HtmlDocument::kMaxPictures);
    EXPECT_LE(web->mostPictureFetchesAtOnce(), WebView::kPictureFetchesAtOnce);
    EXPECT_GE(web->mostPictureFetchesAtOnce(), 2u);
    EXPECT_EQ(web->document()->readsAndLayoutsOnMainThread(), 0u);
    EXPECT_EQ(web->document()->pictureBytes(), HtmlDocument::kMaxPictures * 4 * 4 * 4);
}

// Sixty pictures of 4096 x 4096 (small on the wire, 64 MB each decoded): the page keeps what its pictures' cap
// holds, the rest show as missing and are not even decoded once the cap is full.
TEST_F(WebViewTest, HugePicturesStopAtThePagesDecodedBytes) {
    const std::string png = Image::create(4096, 4096, 1, Color::rgba(0, 0.5, 0))->pngData();
    std::string html;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "/big" + std::to_string(i) + ".png";
        server().script("GET", name, sandbox::SandboxReply{200, {}, png, "image/png"});
        html += "<img src='" + name.substr(1) + "' width=100 height=100>";
    }
    web->loadHTMLString(html, url("/big.html"));
    ASSERT_TRUE(runUntil([&] { return journal->ended(); }, 30));
    ASSERT_TRUE(runUntil([&] { return web->document() && web->pendingImageCount() == 0; }, 60));
    EXPECT_LE(web->document()->pictureBytes(), HtmlDocument::kPictureBytes);
    EXPECT_EQ(web->document()->pictureBytes(), size_t(4096) * 4096 * 4);
}
