/*
 * Drives the application delegate on its own, without launching the application: the fixture
 * creates it, gives it a key window and installs its services, and the tests then call it directly
 * or through the hosts that the data layer and the screens see. Error texts go through a queue
 * whose state is read back from the delegate while alerts are dismissed as a user would. The wait
 * overlay, the analytics events, the confirmations and the shared content screens are checked by
 * what reaches the window, a tracker or a callback. The data layer's host is static state:
 * installing services takes it over, so a test that installs a second delegate has to hand it
 * back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "app/screenbase/InAppHtmlViewController.h"
#include "app/screenbase/NewsDetailsViewController.h"
#include "app/screenbase/RssFeedItemsViewController.h"
#include "app/screenbase/ScreenHost.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "app/shell/WaitView.h"
#include "app/look/TTAlertView.h"
#include "data/AppData.h"
#include "data/DataStorage.h"
#include "data/Subscription.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/services/AddressBook.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

class SelfServiceAppDelegateTest : public testsupport::PlatformTest {
protected:
    // The window is set before the services are installed. Installing without an argument also
    // makes the wait overlay, which WaitOverlayWithoutCounting expects to find already there.
    void SetUp() override {
        PlatformTest::SetUp();
        delegate = SelfServiceAppDelegate::create();
        Application::shared()->setDelegate(delegate);
        window = showInKeyWindow(ViewController::create());
        delegate->setWindow(window);
        delegate->installServices();
    }
    // The current host is reached through a static, so without this reset it would carry this
    // test's delegate over into the next test.
    void TearDown() override {
        DataLayerHost::setCurrent(nullptr);
        PlatformTest::TearDown();
    }

    // Dismisses the queue's alert on screen; answers the text it showed ("" when none was up).
    std::string dismissShownText() {
        TestDriver driver;
        // The title tells the queue's alerts from others that may be up at the same time, such as
        // the offline notice in a later test.
        auto alert = driver.alertWithTitle("Error");
        if (!alert) return "";
        std::string text = alert->message();
        EXPECT_TRUE(driver.tapAlertButton("OK"));
        // The next waiting text comes up while the run loop works off the dismissal; without this
        // a second call would look for an alert that is not there yet.
        runUntilIdle();
        return text;
    }

    std::shared_ptr<SelfServiceAppDelegate> delegate;
    std::shared_ptr<Window> window;
};

// The first text goes on screen at once, so it keeps its place; the later ones wait and are taken
// from the newest end. For A, B, C: A is up, dismissing it brings C, then B.
TEST_F(SelfServiceAppDelegateTest, ErrorQueueShowsOneAtATimeNewestFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> first;  // queued before anything is dismissed
        std::vector<std::string> shown;  // in the order they appear
    };
    const Case cases[] = {
        {"one text", {"A"}, {"A"}},
        {"a second text waits for the first", {"A", "B"}, {"A", "B"}},
        {"newest waiting text first", {"A", "B", "C"}, {"A", "C", "B"}},
        {"empty texts are dropped", {"", "A", ""}, {"A"}},
        {"a text queued twice is shown twice", {"A", "B", "B"}, {"A", "B", "B"}},
        {"the shown text queued again", {"A", "A"}, {"A", "A"}},
    };
    // The cases share one delegate, so a case must leave the queue empty and the showing flag
    // down, as checked at its end, or the next one would start with a leftover alert.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& text : c.first) delegate->showErrorMessage(text);
        EXPECT_EQ(TestDriver().alerts().size(), 1u) << "at most one queue alert on screen";
        std::vector<std::string> shown;
        // An empty answer can end the loop because the queue drops empty texts: it means that no
        // alert was up.
        for (std::string text = dismissShownText(); !text.empty(); text = dismissShownText()) shown.push_back(text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(delegate->messages().empty());
        EXPECT_FALSE(delegate->msgShowingFlag());
    }
}

TEST_F(SelfServiceAppDelegateTest, ATextArrivingWhileOneIsUpIsShownAfterIt) {
    delegate->showErrorMessage("A");
    TestDriver driver;
    EXPECT_EQ(driver.topAlert()->buttonTitleAtIndex(0), "OK");
    delegate->showErrorMessage("B");
    // The text on screen stays in the list until it is dismissed, so the list holds A, which is
    // showing, as well as B, which waits.
    EXPECT_EQ(delegate->messages(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(dismissShownText(), "A");
    // B is already on screen, so newest first does not apply to it: C has to wait for B's
    // dismissal although it is newer.
    delegate->showErrorMessage("C");  // arrives while B is up
    EXPECT_EQ(dismissShownText(), "B");
    EXPECT_EQ(dismissShownText(), "C");
    EXPECT_EQ(dismissShownText(), "");
}

// The delegate is also the delegate of a foreign alert here, so it hears of that dismissal too. It
// must tell it from one of its own, or A would leave the list while its alert is still up.
TEST_F(SelfServiceAppDelegateTest, AnotherAlertWithTheDelegateDoesNotMoveTheQueue) {
    delegate->showErrorMessage("A");
    delegate->showErrorMessage("B");
    auto other = AlertView::create("Offline", "No network", delegate, "OK");
    other->show();
    TestDriver driver;
    driver.tapAlertButton("OK");  // the newest alert: the offline notice
    runUntilIdle();
    EXPECT_EQ(delegate->messages(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(dismissShownText(), "A");
    EXPECT_EQ(dismissShownText(), "B");
}

// Covers the other way to install the services: the overlay is left out and the first request to
// show it makes it, puts it in the window and sets its text in one go.
TEST_F(SelfServiceAppDelegateTest, AWaitOverlayLeftUnmadeIsMadeWhenFirstShown) {
    auto launched = SelfServiceAppDelegate::create();
    launched->setWindow(window);
    launched->installServices(false);  // as the launch does: made once the first screen is up
    EXPECT_FALSE(launched->waitView());
    launched->showWaitViewWithText("Logging in");
    auto overlay = launched->waitView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview(), window);
    EXPECT_EQ(overlay->waitText()->text(), "Logging in");
    EXPECT_EQ(overlay->frame(), Rect::make(0, 0, 320, 568));
    launched->hideWaitView();
    EXPECT_FALSE(overlay->superview());
    delegate->installServices();  // the fixture's delegate is the data layer's host again
}

// Showing is not counted: two shows are undone by a single hide, and a hide with nothing up does
// no harm. Callers therefore need not balance their calls, but one caller's hide also ends
// another's wait.
TEST_F(SelfServiceAppDelegateTest, WaitOverlayWithoutCounting) {
    auto overlay = delegate->waitView();
    ASSERT_TRUE(overlay);
    delegate->showWaitViewWithText("Logging in");
    auto cover = View::create(Rect::make(0, 0, 10, 10));
    // Covers the overlay that is already in the window, so that the second show has to bring it
    // forward as well as change its text.
    window->addSubview(cover);
    delegate->showWaitViewWithText("Loading");
    EXPECT_EQ(window->subviews().back(), overlay) << "shown again: on top";
    EXPECT_EQ(overlay->waitText()->text(), "Loading");
    EXPECT_EQ(overlay->frame(), Rect::make(0, 0, 320, 568));
    delegate->hideWaitView();
    EXPECT_FALSE(overlay->superview()) << "one hide removes it";
    delegate->hideWaitView();  // nothing to remove

    // The suppression lasts for one pair of calls: the show is ignored, and the hide that belongs
    // to it raises the flag again in place of removing anything, so the show after that works as
    // usual.
    delegate->setShouldShowWaitView(false);
    delegate->showWaitViewWithText("Suppressed");
    EXPECT_FALSE(overlay->superview());
    delegate->hideWaitView();
    EXPECT_TRUE(delegate->shouldShowWaitView()) << "the next hide only restores the flag";
    delegate->showWaitViewWithText("Again");
    EXPECT_EQ(overlay->superview(), window);

    // Through the data layer's host.
    DataLayerHost::current()->hideWaitView();
    EXPECT_FALSE(overlay->superview());
}

TEST_F(SelfServiceAppDelegateTest, WaitOverlayLookFollowsTheScreenHeight) {
    struct Case {
        double height;
        double activityShift;
    };
    // The activity view starts at 130 on the 480 high screen and 35 lower, at 165, on the 568 high
    // one. The bounds are set before the overlay is loaded, so that it is laid out for that
    // height.
    for (const Case c : {Case{480, 0}, Case{568, 35}}) {
        SCOPED_TRACE(c.height);
        Screen::mainScreen()->setBounds(Rect::make(0, 0, 320, c.height));
        auto overlay = WaitView::loadFromNib();
        EXPECT_DOUBLE_EQ(overlay->activityView()->frame().origin.y, 130 + c.activityShift);
        EXPECT_EQ(overlay->greatingLabel()->text(), "Hello!");
        auto ring = overlay->progressRing();
        ASSERT_TRUE(ring);
        EXPECT_EQ(ring->superview(), overlay->activityView());
        EXPECT_DOUBLE_EQ(ring->radius(), 80);
        EXPECT_DOUBLE_EQ(ring->thickness(), 15);
        EXPECT_EQ(ring->foregroundColor(), Color::rgba255(77, 21, 112));
        EXPECT_EQ(ring->center(), (Point{106, 106}));
        EXPECT_TRUE(ring->isAnimating());
    }
}

TEST_F(SelfServiceAppDelegateTest, AnalyticsAddsDeviceAndSubscriptionAndTheBrandToken) {
    struct Sent {
        std::string event;
        Value properties;
        std::string token;
    };
    std::vector<Sent> sent;
    delegate->setEventTracker([&sent](const std::string& event, const Value& properties, const std::string& token) {
        sent.push_back({event, properties, token});
    });
    Device::currentDevice()->setModel("Phone");
    Device::currentDevice()->setSystemVersion("7.1");

    // With null properties the event still carries the added keys, and without a subscription the
    // name is sent as an empty text, not left out.
    delegate->addStatisticEvent("Balance", nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].properties, (Value{{"Model", "Phone"}, {"Platform", "iOS v7.1"}, {"Subscription Name", ""}}));
    EXPECT_EQ(sent[0].token, "");

    // The token is registered between two events of the same delegate: the second event carries
    // it, so it is looked up at sending time and not kept from the start.
    UserDefaults::standard()->registerDefaults({{"MIXPANEL_TOKEN", "brand-token"}});
    auto storage = DataStorage::sharedInstance();
    auto context = storage->managedObjectContext();
    auto root = storage->cachedData();
    ASSERT_TRUE(root);
    auto subscription = std::dynamic_pointer_cast<Subscription>(context->insertNewObject("Subscription"));
    ASSERT_TRUE(subscription);
    subscription->setSubscriptionType("Mobile 10 GB");
    // The subscription name is taken from the cached root's basic info, so the new subscription is
    // attached there; its type is what appears as the name.
    root->setBasicInfo(subscription);

    // Also through the data layer's host; the three added keys overwrite the caller's.
    DataLayerHost::current()->addStatisticEvent("API error", {{"Model", "mine"}, {"Service name", "usage"}});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].event, "API error");
    EXPECT_EQ(sent[1].token, "brand-token");
    EXPECT_EQ(sent[1].properties["Model"], "Phone");
    EXPECT_EQ(sent[1].properties["Service name"], "usage");
    EXPECT_EQ(sent[1].properties["Subscription Name"], "Mobile 10 GB");
}

// No tracker is set here, so the event takes the normal way to the core's client, found under the
// registered token.
TEST_F(SelfServiceAppDelegateTest, EventsGoToTheCoresClientOfTheBrandToken) {
    UserDefaults::standard()->registerDefaults({{"MIXPANEL_TOKEN", "brand-token"}});
    delegate->addStatisticEvent("Invoices", nullptr);
    auto client = QuarvoCore::instance()->userMixpanel("brand-token");
    ASSERT_TRUE(client);
    ASSERT_FALSE(client->events().empty());
    EXPECT_EQ(client->events().back().name, "Invoices");
    EXPECT_EQ(client->events().back().properties["Platform"], "iOS v" + Device::currentDevice()->systemVersion());
}

// Both confirmations have the same texts and are up together, so an answer can reach the right
// callback only if each alert keeps its own pair.
TEST_F(SelfServiceAppDelegateTest, DataLayerConfirmationsAnswerTheirOwnCallbacks) {
    std::vector<std::string> answers;
    auto host = DataLayerHost::current();
    host->showActionAlert(
        "Session expired", "Log in again?", "LOG IN", "CANCEL", [&answers] { answers.push_back("first action"); },
        [&answers] { answers.push_back("first cancel"); });
    host->showActionAlert(
        "Session expired", "Log in again?", "LOG IN", "CANCEL", [&answers] { answers.push_back("second action"); },
        [&answers] { answers.push_back("second cancel"); });
    advance(0.25);
    TestDriver driver;
    auto alerts = driver.findAll([](View& v) { return dynamic_cast<TTAlertView*>(&v) != nullptr; });
    ASSERT_EQ(alerts.size(), 2u);
    // The newer alert is the window's last subview and so lies on top; it is answered first.
    // Button 0 is the cancel button and button 1 the action, which gives "second cancel" and then
    // "first action".
    auto newer = std::static_pointer_cast<TTAlertView>(window->subviews().back());
    auto older = std::static_pointer_cast<TTAlertView>(alerts[0] == newer ? alerts[1] : alerts[0]);
    ASSERT_TRUE(driver.tap(newer->buttonAtIndex(0)));
    advance(0.25);
    ASSERT_TRUE(driver.tap(older->buttonAtIndex(1)));
    advance(0.25);
    EXPECT_EQ(answers, (std::vector<std::string>{"second cancel", "first action"}));
}

TEST_F(SelfServiceAppDelegateTest, SharedContentScreensAreBuiltOnce) {
    auto page = delegate->inAppHtmlViewController();
    ASSERT_TRUE(page);
    ASSERT_TRUE(delegate->rssFeedItemsViewController());
    ASSERT_TRUE(delegate->newsDetailsViewController());
    // Installing a second time must keep the screens already built, since others may hold on to
    // them; the page is compared by pointer to show it.
    delegate->installServices();
    EXPECT_EQ(delegate->inAppHtmlViewController(), page);
    EXPECT_EQ(SelfServiceAppDelegate::shared(), delegate);

    // Setting an address starts a load, and the page puts up the delegate's overlay for it.
    page->setUrl("https://example.test/page");
    EXPECT_EQ(delegate->waitView()->superview(), window);
    EXPECT_EQ(delegate->waitView()->waitText()->text(), "Loading…");

    // A missing news item is refused with false, and the reason goes to the error queue.
    EXPECT_FALSE(delegate->newsDetailsViewController()->configNews(nullptr));
    EXPECT_EQ(delegate->messages(), std::vector<std::string>{"The requested item could not be found."});

    // The screens reach the same pages, and a new log-in screen, through their host.
    auto host = ScreenHost::current();
    EXPECT_EQ(host->inAppHtmlViewController(), page);
    EXPECT_EQ(host->rssFeedItemsViewController(), delegate->rssFeedItemsViewController());
    EXPECT_EQ(host->newsDetailsViewController(), delegate->newsDetailsViewController());
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(host->makeLoginScreen()));
}

TEST_F(SelfServiceAppDelegateTest, TheDataLayerAsksTheAddressBookThroughTheApplicationDelegate) {
    std::ofstream(platform::AddressBook::shared()->file()) << "BEGIN:VCARD\nN:Hansen;Anne\nTEL:11111111\nEND:VCARD\n";
    // Empty until the callback has run, which tells an answer still on its way from an answer with
    // an empty name.
    std::optional<std::string> name;
    // The answer may come later, from the run loop, so the test waits for it. The card gives the
    // family name first; the answer puts the given name in front.
    delegate->contactNameForPhoneNumber("11111111", [&](const std::string& n) { name = n; });
    ASSERT_TRUE(runUntil([&] { return name.has_value(); }));
    EXPECT_EQ(*name, "Anne Hansen");
}

}  // namespace
