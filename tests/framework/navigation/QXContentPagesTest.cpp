/*
 * Loads the web, news and promotion pages from a stored link and checks what they show, request
 * and open. The page() helper stores one link, builds the page for it inside a navigation
 * controller and loads its view, and the tests then read the page's outlets. Pictures and web
 * pages come from the sandbox server, so a test notes the starting frames first and then waits
 * with runUntil for the change. Opened addresses go through the shared application, where the
 * tests put in their own opener and compare the list of opened addresses.
 */
#include "framework/navigation/QXAppPromoViewController.h"
#include "framework/navigation/QXInAppHtmlViewController.h"
#include "framework/navigation/QXNewsViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "tests/framework/navigation/MenuTestSupport.h"
#include "tests/support/Contrast.h"

namespace {

using menutest::link;
using menutest::location;
using platform::Rect;
using platform::Value;

class QXContentPagesTest : public menutest::MenuTest {
protected:
    // A page of class T for a link with `fields`, loaded inside a navigation controller.
    template <class T>
    std::shared_ptr<T> page(const std::string& type, Value fields, const std::string& title = "Stored title") {
        // New content takes the place of the old, so one test can call page() repeatedly with the
        // same title and linkTitled still finds the newest link.
        setContent(Value::array({location("Start", "Menu", "", {link(type, title, std::move(fields))})}));
        auto page = T::create();
        page->initWithUnitSource(linkTitled(title));
        navigation = platform::NavigationController::create(page);
        // Asking for the view loads it; without this the outlets that the tests read right
        // afterwards would not be there yet.
        page->view();
        return page;
    }
    // Keeps the latest page's controller alive after page() returns. A further call replaces it,
    // and from then on the test's own pointer has to keep the earlier page.
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(QXContentPagesTest, InAppPageLoadsOnlyAWebAddressOfTheExactType) {
    server().script("GET", "/coverage.html", sandbox::SandboxReply::text("<html><title>Coverage</title></html>"));
    auto application = platform::Application::shared();
    auto shown = page<QXInAppHtmlViewController>("inAppHtml", {{"pageUrl", url("/coverage.html")}});
    EXPECT_EQ(shown->navigationItem()->title(), "Stored title");
    // The title can be known before the load has ended, so the wait asks for both; the activity
    // indicator is checked only after that.
    ASSERT_TRUE(
        runUntil([&] { return shown->webView()->pageTitle() == "Coverage" && !shown->webView()->isLoading(); }));
    EXPECT_FALSE(application->isNetworkActivityIndicatorVisible());

    struct Case {
        const char* type;
        std::string address;
    };
    // The first case has a good address and differs from the right type in letter case alone, so
    // it fails on the type. The other two have the right type and fail on the scheme.
    for (auto& c : {Case{"INAPPHTML", url("/coverage.html")}, Case{"inAppHtml", "file:///etc/passwd"},
                    Case{"inAppHtml", "javascript:alert(1)"}}) {
        auto other = page<QXInAppHtmlViewController>(c.type, {{"pageUrl", c.address}});
        EXPECT_FALSE(other->webView()->request()) << c.type << " " << c.address;
    }
    // Gives a request that was started late the time to reach the server. The one request counted
    // below is then that of the first page, and the "INAPPHTML" page with the same address added
    // none.
    runUntilIdle();
    EXPECT_EQ(server().requestsTo("GET", "/coverage.html").size(), 1u);
}

// Under the translucent bar the page scrolls behind the bar but starts below it: its first heading shows.
TEST_F(QXContentPagesTest, InAppPageStartsBelowTheTranslucentBar) {
    server().script(
        "GET", "/coverage.html",
        sandbox::SandboxReply::text(
            "<html><title>Coverage</title><body><h1>Coverage</h1><p>Outdoor and indoor.</p></body></html>"));
    auto shown = page<QXInAppHtmlViewController>("inAppHtml", {{"pageUrl", url("/coverage.html")}});
    window = platform::Window::create(Rect::make(0, 0, 320, 568));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto web = shown->webView();
    ASSERT_TRUE(runUntil([&] { return web->document() && !web->isLoading(); }));
    runUntilIdle();
    auto bar = navigation->navigationBar();
    // These two are preconditions: with an opaque or hidden bar the comparison below would say
    // nothing about a page running on behind it.
    ASSERT_TRUE(bar->isTranslucent());
    ASSERT_FALSE(bar->isHidden());
    // Window coordinates less the scroll offset give the place of the page's top. If the bar ended
    // at 64, a view at 0 scrolled to -64 gives 0 + 64, and a view at 64 scrolled to 0 gives 64 as
    // well.
    const Rect frame = web->convertRectToView(web->bounds(), nullptr);
    // Whether the view runs on under the bar with the page inset, or starts below it, the page's top lies below it.
    EXPECT_EQ(frame.minY() - web->scrollView()->contentOffset().y, bar->frame().maxY()) << "its top lies below the bar";
}

TEST_F(QXContentPagesTest, NewsPictureSetsItsHeightAndMovesTheText) {
    struct Case {
        int width, height;
        double expected;
    };
    // Both pictures are twice as wide as high. The expected heights are half of a drawn width of
    // 300 and of 200: the large picture is scaled down, the small one keeps its own size.
    for (auto c : {Case{640, 320, 150}, Case{200, 100, 100}}) {
        // The width in the path gives each case its own address, so neither can be handed the
        // other's picture.
        auto address = servePicture("/news-" + std::to_string(c.width) + ".png", c.width, c.height);
        auto news = page<QXNewsViewController>("newsItem", {{"newsPictureUrl", address},
                                                            {"newsUrl", "https://n.example/"},
                                                            {"newsDescription", "Roaming at home prices"}});
        // Both frames must be read before the wait below lets the picture arrive, as they are the
        // measure for the shift.
        auto text = news->newsTextView()->frame();
        auto picture = news->newsImageView()->frame();
        // Waits for a change of height, so an expected height equal to the starting one would
        // never end this wait with success.
        ASSERT_TRUE(runUntil([&] { return news->newsImageView()->frame().height() != picture.height(); }));
        // From a starting height of 120, a picture of 150 gives a shift of 30: the text starts 30
        // lower and is 30 shorter, so its bottom edge stays. A picture of 100 gives -20, and the
        // text moves up and grows.
        double shift = c.expected - picture.height();
        EXPECT_EQ(news->newsImageView()->frame(),
                  Rect::make(picture.minX(), picture.minY(), picture.width(), c.expected));
        EXPECT_EQ(news->newsTextView()->frame(),
                  Rect::make(text.minX(), text.minY() + shift, text.width(), text.height() - shift));
        EXPECT_EQ(news->newsTextView()->text(), "Roaming at home prices");
        EXPECT_FALSE(news->newsReadMoreButton()->isHidden());
        EXPECT_EQ(news->newsReadMoreButton()->titleForState(platform::ControlStateNormal), "Read more");
    }
}

TEST_F(QXContentPagesTest, NewsWithoutPictureOrAddressGivesTheTextTheirPlaces) {
    // A file address counts as no picture, and without a "newsUrl" there is no button. The frames
    // of both outlets still mark the places which the text has to fill, from the picture's top to
    // the button's bottom.
    auto news = page<QXNewsViewController>("newsItem", {{"newsPictureUrl", "file:///etc/hosts"}});
    auto picture = news->newsImageView()->frame();
    auto button = news->newsReadMoreButton()->frame();
    EXPECT_TRUE(news->newsReadMoreButton()->isHidden());
    auto text = news->newsTextView()->frame();
    EXPECT_EQ(text.minY(), picture.minY());
    EXPECT_EQ(text.maxY(), button.maxY());

    // The read-more button opens its address through the allow-list only.
    auto application = platform::Application::shared();
    // This opener reports success in place of the system, so nothing is really opened during the
    // test.
    application->setURLOpener([](const std::string&) { return true; });
    for (auto address : {"https://news.example.net/a", "file:///etc/passwd"}) {
        auto shown = page<QXNewsViewController>("newsItem", {{"newsUrl", address}});
        // The event is sent to the button directly, not as a touch at its place, so the handler
        // itself has to refuse the file address whether or not the button is shown.
        shown->newsReadMoreButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    }
    EXPECT_EQ(application->openedURLs(), std::vector<std::string>{"https://news.example.net/a"});
}

// The pages' action buttons show their titles on their button pictures (newer look, and the interface file's
// own look that the older look keeps).
TEST_F(QXContentPagesTest, ActionButtonTitlesReadOnTheirPictures) {
    auto news =
        page<QXNewsViewController>("newsItem", {{"newsUrl", "https://n.example/"}, {"newsDescription", "Text"}});
    auto promotion = page<QXAppPromoViewController>("newsItem", {{"newsUrl", "https://apps.example.net/app"}});
    for (auto& button : {news->newsReadMoreButton(), promotion->appActionButton()}) {
        SCOPED_TRACE(button->currentTitle());
        for (auto state : {platform::ControlStateNormal, platform::ControlStateHighlighted}) {
            auto picture = button->backgroundImageForState(state);
            // Ends the test here when a state has no picture, since the next check reads through
            // the pointer.
            ASSERT_TRUE(picture) << "a bare title on the white page";
            // The worst spot of the whole picture counts, not the average, so a title stays
            // readable wherever on the picture it is drawn.
            EXPECT_GE(testsupport::lowestContrastIn(*picture,
                                                    Rect::make(0, 0, picture->size().width, picture->size().height),
                                                    button->titleColorForState(state)),
                      3.0);
        }
    }
}

// The content names the menu's strings by their keys; a page titled by one reads as its text, as its menu row does.
TEST_F(QXContentPagesTest, ATitleThatIsAStringKeyReadsAsItsTextOnThePage) {
    // The three cases are a key with a text, a title that is no key and passes through unchanged,
    // and an empty title, which must stay empty and not turn into a key or a default.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"quarvo_promo_title", "The home network app"}, {"Plain title", "Plain title"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto promotion = page<QXAppPromoViewController>("newsItem", Value::object(), c.stored);
        EXPECT_EQ(promotion->navigationItem()->title(), c.shown);
        EXPECT_EQ(promotion->appTitle()->text(), c.shown);
        auto news = page<QXNewsViewController>("newsItem", Value::object(), c.stored);
        EXPECT_EQ(news->navigationItem()->title(), c.shown);
    }
}

TEST_F(QXContentPagesTest, PromotionShowsTheLinkAndHidesTheButtonWithoutAnAddress) {
    // The title is not among these fields; the expected "Stored title" is the default of page().
    auto promotion = page<QXAppPromoViewController>("newsItem", {{"shortDescription", "For your home network"},
                                                                 {"newsUrl", "https://apps.example.net/app"},
                                                                 {"newsDescription", "Try it"}});
    EXPECT_EQ(promotion->appTitle()->text(), "Stored title");
    EXPECT_EQ(promotion->appSubtitle()->text(), "For your home network");
    EXPECT_EQ(promotion->appTextView()->text(), "Try it");
    EXPECT_FALSE(promotion->appActionButton()->isHidden());
    auto application = platform::Application::shared();
    application->setURLOpener([](const std::string&) { return true; });
    promotion->appActionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(application->openedURLs(), std::vector<std::string>{"https://apps.example.net/app"});

    // A link without fields still makes a page, and the missing "newsUrl" is what hides the
    // button.
    auto bare = page<QXAppPromoViewController>("newsItem", Value::object());
    EXPECT_TRUE(bare->appActionButton()->isHidden());
}

}  // namespace
