/*
 * Checks how a menu link is matched to its agent and what that agent then does with taps and
 * cells. The fixture stores links of many types; a test finds one by title, asks agentForLink for
 * its agent and calls the agent's action handler or cell configurator directly. Results are read
 * from the container's front, the tracked events or the opened addresses. Several outcomes depend
 * on whether the menu is revealed at the moment of the tap, so the order of openMenu, tap and
 * advance is part of what is tested.
 */
#include "framework/navigation/QXContentAgent.h"

#include "framework/navigation/QXAppPromoViewController.h"
#include "framework/navigation/QXInAppHtmlViewController.h"
#include "framework/navigation/QXNewsViewController.h"
#include "framework/ui/QXBannerMenuItemCell.h"
#include "framework/ui/QXMenuItemCell.h"
#include "platform/ui/Application.h"
#include "tests/framework/navigation/MenuTestSupport.h"

namespace {

using menutest::link;
using menutest::location;
using platform::Value;

class QXContentAgentTest : public menutest::MenuTest {
protected:
    // One location per page and position, with the links the tests tap.
    void SetUp() override {
        MenuTest::SetUp();
        // Titles act as keys for the helpers below, so each is used once. The types repeat on
        // purpose: "newsItem" stands in both the banner and the menu position, and "inAppHtml"
        // appears in two spellings.
        setContent(Value::array({
            location("Start", "AppCenter", "", {link("_hostApp", "Back to %@"), link("_hostApp", "%n%@%@")}),
            // One banner per location: the menu keeps only one link of the last banner location.
            location("Start", "AppBanner", "",
                     {link("newsItem", "Banner", {{"newsUrl", "https://apps.example.net/app"}})}),
            location("Start", "AppBanner", "", {link("newsItem", "Banner without address")}),
            location("Start", "Menu", "quarvo_menu_section_support",
                     {link("inAppHtml", "Coverage", {{"pageUrl", "http://127.0.0.1:1/coverage"}}),
                      link("INAPPHTML", "Shouting"), link("newsItem", "News"), link("appPromo", "Unknown"),
                      link("externalPage", "Help", {{"pageUrl", "https://help.example.net/"}}),
                      link("externalPage", "Local file", {{"pageUrl", "file:///etc/passwd"}}),
                      link("_speedTest", "Speed"), link("_appFeedback", "Feedback"), link("_appSupport", "Support"),
                      link("_networkFeedback", "Network")}),
            location("Support", "AppBanner", "", {link("newsItem", "Support banner")}),
        }));
    }
    // A title that is not in the store ends in null, just like a link whose type has no agent, so
    // a misspelt title can pass for an unknown type.
    static std::shared_ptr<QXContentAgent> agentOf(const std::string& title) {
        return QXContentAgent::agentForLink(linkTitled(title));
    }
    // Runs the handler without a table row or touch. A failed assertion leaves only this helper,
    // and the calling test carries on; screen changes are checked after the caller advances the
    // clock.
    static void tap(const std::string& title) {
        auto target = linkTitled(title);
        ASSERT_TRUE(target) << title;
        auto agent = QXContentAgent::agentForLink(target);
        ASSERT_TRUE(agent) << title;
        agent->linkActionHandler()(target);
    }
    // The root of the container's front when it is a navigation controller.
    static std::shared_ptr<platform::ViewController> frontRoot(const std::shared_ptr<QXPrimeViewController>& prime) {
        // Takes the root rather than the top controller, so a page pushed later does not change
        // the answer. A front of another kind, or an empty navigation, gives null.
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(prime->frontViewController());
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : nullptr;
    }
};

TEST_F(QXContentAgentTest, LookUpGoesByPagePositionAndTypeIgnoringCase) {
    auto banner = QXLinkMenuCellCreator::defaultBannerCellCreator();
    auto menuItem = QXLinkMenuCellCreator::defaultMenuItemCellCreator();
    // Guards the table below: if no content had been stored, both sides of the "Shouting" row
    // would be null and compare equal.
    ASSERT_TRUE(agentOf("Coverage"));
    struct Case {
        const char* title;
        std::shared_ptr<QXContentAgent> expected;
        std::shared_ptr<QXLinkMenuCellCreator> creator;
    };
    std::vector<Case> cases = {
        {"Shouting", agentOf("Coverage"), menuItem},    // type compared in lower case
        {"News", agentOf("News"), menuItem},            // a news item outside the banner position
        {"Banner", agentOf("Banner"), banner},          // position "AppBanner" and type "newsItem"
        {"Support banner", agentOf("Banner"), banner},  // the same on another page
        {"Unknown", nullptr, nullptr},                  // a type without an agent
    };
    for (auto& c : cases) {
        auto agent = agentOf(c.title);
        EXPECT_EQ(agent, c.expected) << c.title;
        // The "Unknown" row expects no agent, so there is no creator to read.
        if (agent) {
            EXPECT_EQ(agent->linkCellCreator(), c.creator) << c.title;
        }
    }
    // The "News" row above compares an agent with itself, so the difference is proved here. "News"
    // and "Banner" share page and type, and only their position sets them apart.
    EXPECT_NE(agentOf("News"), agentOf("Banner"));
    EXPECT_NE(agentOf("News"), agentOf("Coverage"));
    EXPECT_FALSE(QXContentAgent::agentForLink(nullptr));

    // A link without a location still finds the agent of its type; one without a type finds none.
    auto loose = QXLink::insertObject();
    loose->setValue("type", "_SPEEDTEST");
    EXPECT_EQ(QXContentAgent::agentForLink(loose), agentOf("Speed"));
    loose->setValue("type", Value());
    EXPECT_FALSE(QXContentAgent::agentForLink(loose));
}

TEST_F(QXContentAgentTest, SharedCreatorsMeasureOnceByMakingOneCell) {
    // Two links of different types, with different agents, still share one creator.
    EXPECT_EQ(agentOf("Coverage")->linkCellCreator(), agentOf("Speed")->linkCellCreator());
    auto menuItem = QXLinkMenuCellCreator::defaultMenuItemCellCreator();
    EXPECT_EQ(menuItem->productHeight(), 45);
    EXPECT_EQ(menuItem->productReuseID(), QXMenuItemCell::kReuseIdentifier);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXMenuItemCell>(menuItem->create()));

    int made = 0;
    auto counting = QXLinkMenuCellCreator::sharedCreatorForKey("counting", [&made] {
        ++made;
        return platform::TableViewCell::create(platform::TableViewCellStyle::Default, "Counted");
    });
    // The key alone decides: the empty factory passed here is ignored because "counting" is
    // already registered.
    EXPECT_EQ(QXLinkMenuCellCreator::sharedCreatorForKey("counting", {}), counting);
    counting->productHeight();
    counting->productHeight();
    counting->productReuseID();
    EXPECT_EQ(counting->productReuseID(), "Counted");
    // The first productHeight call makes a cell and the second reuses its result; productReuseID
    // does the same over its three calls, which gives 1 + 1 = 2.
    EXPECT_EQ(made, 2);  // one cell for the height, one for the identifier

    // A factory that yields no cell leads to a zero height and an empty identifier instead of a
    // failure.
    auto empty = QXLinkMenuCellCreator::create([] { return std::shared_ptr<platform::TableViewCell>(); });
    EXPECT_EQ(empty->productHeight(), 0);
    EXPECT_EQ(empty->productReuseID(), "");
}

TEST_F(QXContentAgentTest, PagesOpenAsANewFrontFromTheMenuAndArePushedOntoANavigationFront) {
    auto prime = showPrime();
    openMenu(prime);
    tap("Coverage");
    advance(0.5);
    auto page = std::dynamic_pointer_cast<QXInAppHtmlViewController>(frontRoot(prime));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->sourceLink(), linkTitled("Coverage"));
    EXPECT_TRUE(page->usesDefaultNib());

    // With the front shown, the next page goes onto the front's navigation.
    ASSERT_EQ(prime->currentFrontViewPositionValue(), 0);
    // Kept to show that the next tap leaves this same controller in front and only adds to its
    // stack.
    auto front = prime->frontViewController();
    tap("News");
    advance(0.5);
    EXPECT_EQ(prime->frontViewController(), front);
    auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(front);
    // The coverage page stays at the root with the news page above it, hence two.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXNewsViewController>(navigation->topViewController()));

    // "_hostApp" brings the host front back whatever the menu's state.
    tap("Back to %@");
    advance(0.5);
    EXPECT_EQ(prime->frontViewController(), host);
    // The whole list is compared, so none of the three taps may have added an event.
    EXPECT_TRUE(trackedEvents() == std::vector<std::string>{"App Start"});
}

TEST_F(QXContentAgentTest, ModuleScreensOpenOnlyFromTheRevealedMenuAndSendTheirEvents) {
    auto prime = showPrime();
    tap("Speed");  // front shown: the event goes, nothing opens
    advance(0.5);
    EXPECT_EQ(prime->frontViewController(), host);
    EXPECT_EQ(trackedEvents().back(), "Speed Test");

    struct Case {
        const char* title;
        const char* screenClass;
        const char* event;  // none for the app-feedback form
    };
    std::vector<Case> cases = {
        {"Speed", "QXDataSpeedViewController", "Speed Test"},
        {"Network", "QXNetworkFeedbackViewController", "Network Feedback"},
        {"Support", "QXCustomerSupportViewController", "Support"},
        {"Feedback", "QXSupportFeedbackViewController", nullptr},
    };
    for (auto& c : cases) {
        // Each pass relies on the previous tap having brought the front back, since openMenu fails
        // on a menu that is already revealed.
        openMenu(prime);
        // Counted after the menu opens, so the difference below belongs to the tap alone.
        auto events = trackedEvents().size();
        tap(c.title);
        advance(0.5);
        auto screen = frontRoot(prime);
        ASSERT_TRUE(screen) << c.title;
        EXPECT_EQ(screen->className(), c.screenClass);
        EXPECT_TRUE(std::dynamic_pointer_cast<QXBaseViewController>(screen)->usesDefaultNib());
        screen->view();  // its interface file loads
        if (c.event) {
            // The name is not enough: the "Speed" tap before the loop already left "Speed Test" as
            // the last event, so the count must also grow by one.
            ASSERT_EQ(trackedEvents().size(), events + 1) << c.title;
            EXPECT_EQ(trackedEvents().back(), c.event);
        } else {
            EXPECT_EQ(trackedEvents().size(), events) << c.title;
        }
    }
}

TEST_F(QXContentAgentTest, BannerSendsItsAddressAndOpensThePromotionOnlyFromTheMenu) {
    auto prime = showPrime();
    tap("Banner");
    advance(0.5);
    EXPECT_EQ(prime->frontViewController(), host);
    // A reference to the live list, so the checks after the second tap see the new event without
    // asking again.
    auto& events = QuarvoCore::instance()->mixpanel()->events();
    ASSERT_EQ(events.back().name, "App Banner");
    EXPECT_EQ(events.back().properties["App Url"], "https://apps.example.net/app");

    openMenu(prime);
    tap("Banner without address");
    advance(0.5);
    EXPECT_EQ(events.back().name, "App Banner");
    // Both taps send "App Banner"; the absent "App Url" is what tells this event from the first
    // one.
    EXPECT_FALSE(events.back().properties.contains("App Url"));
    auto promotion = std::dynamic_pointer_cast<QXAppPromoViewController>(frontRoot(prime));
    ASSERT_TRUE(promotion);
    EXPECT_EQ(promotion->sourceLink(), linkTitled("Banner without address"));
}

TEST_F(QXContentAgentTest, ExternalPagesGoThroughTheAllowList) {
    auto application = platform::Application::shared();
    // Accepts whatever it is given, so the missing file address below cannot be put down to the
    // opener refusing it.
    application->setURLOpener([](const std::string&) { return true; });
    tap("Help");
    tap("Local file");
    EXPECT_EQ(application->openedURLs(), std::vector<std::string>{"https://help.example.net/"});
}

TEST_F(QXContentAgentTest, HostRowFillsItsDownloadedTitleOnlyAsATemplate) {
    showPrime();
    menu()->setTitle("Dazu Dalmor");
    // Serves both rows, whose links share the type "_hostApp".
    auto agent = agentOf("Back to %@");
    struct Case {
        const char* title;
        const char* shown;
    };
    // Only the first "%@" takes the menu's title. In "%n%@%@" the "%n" and the second "%@" stay as
    // plain text, so the downloaded title is not run as a format string.
    for (auto c : {Case{"Back to %@", "Back to Dazu Dalmor"}, Case{"%n%@%@", "%nDazu Dalmor%@"}}) {
        auto cell = std::dynamic_pointer_cast<QXMenuItemCell>(agent->linkCellCreator()->create());
        ASSERT_TRUE(cell);
        agent->linkCellConfigurator()(cell, linkTitled(c.title));
        EXPECT_EQ(cell->titleText()->text(), c.shown);
    }
}

TEST_F(QXContentAgentTest, CustomScreensOpenOnlyWhileTheMenuIsRevealed) {
    auto prime = showPrime();
    auto screen = platform::ViewController::create();
    QXContentAgent::setupCustomViewController(screen);
    advance(0.5);
    EXPECT_EQ(prime->frontViewController(), host);
    openMenu(prime);
    // Same call and same screen as before; the revealed menu is the only thing that changed, and
    // now the screen becomes the root of a navigation front.
    QXContentAgent::setupCustomViewController(screen);
    advance(0.5);
    EXPECT_EQ(frontRoot(prime), screen);
}

}  // namespace
