#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "app/overview/BaseQuotaCell.h"
#include "app/overview/FullStatusCell.h"
#include "app/overview/OverviewCell.h"
#include "app/overview/OverviewViewController.h"
#include "app/overview/PackageCell.h"
#include "app/overview/QuotasProvider.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/AppData.h"
#include "data/Balance.h"
#include "data/Configuration.h"
#include "data/DataLayerHost.h"
#include "data/Info.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "data/XMLReader.h"
#include "platform/foundation/Clock.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/ui/QXNotificationView.h"
#include "framework/ui/UIView_QXLoading.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/Reachability.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/DrawnFindings.h"
#include "tests/support/WholeText.h"

using namespace platform;

namespace {

std::shared_ptr<Subscription> storeOwnerWithNumber(const std::string& msisdn, std::optional<double> lastLogIn);

// The overview in the host navigation controller, against the sandbox's operator back end.
class OverviewViewControllerTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        backEnd = sandbox::OperatorBackEnd::create(sourceDir() / "sandbox" / "demo");
        ASSERT_TRUE(backEnd);
        backEnd->installOn(server);
        ASSERT_TRUE(server.start());
        UserDefaults::standard()->registerDefaults(
            Value{{"MAIN_URL", server.baseURL() + "/"}, {"COUNTRY_CODE", "dk"}, {"CURRENCY", "kr."}});
        Reachability::shared()->setOnline(true);
        delegate = SelfServiceAppDelegate::create();
        Application::shared()->setDelegate(delegate);
        delegate->installServices();
        delegate->setEventTracker([](const std::string&, const Value&, const std::string&) {});
        configure(Value::object());
    }
    void TearDown() override {
        server.stop();
        PlatformTest::TearDown();
    }
    void configure(Value settings) {
        settings["allowLogon_iOS"] = true;
        auto storage = DataStorage::sharedInstance();
        auto configuration =
            storage->managedObjectContext()->insertNewObject<Configuration>(Configuration::kEntityName);
        configuration->setConfigurations(std::move(settings));
        storage->cachedData()->setConfiguration(configuration);
    }
    void show() {
        overview = OverviewViewController::create();
        host = NavigationController::create(overview);
        QuarvoCore::instance()->setHostAppViewController(host);
        window = showInKeyWindow(host);
        runUntilIdle();
    }
    bool idle() {
        return NetworkSession::shared()->activeTransferCount() == 0 && RunLoop::main().pendingTaskCount() == 0;
    }
    void logInDemoOwner() {
        DataStorage::sharedInstance()->authenticateUser("4520000001", "demo-owner-1", true, true);
        ASSERT_TRUE(runUntil([&] { return EntitiesAggregator::shared()->subscriptions().size() == 3 && idle(); }, 30));
        runUntilIdle();
    }
    std::shared_ptr<OverviewCell> page(int index) {
        return std::dynamic_pointer_cast<OverviewCell>(overview->collectionView()->cellForItemAtIndexPath({0, index}));
    }
    // The overview shown for an owner whose new account was just saved, and the toast that says so.
    std::shared_ptr<QXNotificationView> showSavedAccountToast() {
        storeOwnerWithNumber("4520000071", Clock::current()->now());
        UserDefaults::standard()->setBool(EntitiesAggregator::kNewSubscriptionSavedKey, true);
        show();
        for (auto& view : overview->view()->subviews())
            if (auto toast = std::dynamic_pointer_cast<QXNotificationView>(view)) return toast;
        return nullptr;
    }

    sandbox::SandboxServer server;
    std::shared_ptr<sandbox::OperatorBackEnd> backEnd;
    std::shared_ptr<SelfServiceAppDelegate> delegate;
    std::shared_ptr<OverviewViewController> overview;
    std::shared_ptr<NavigationController> host;
    std::shared_ptr<Window> window;
};

TEST_F(OverviewViewControllerTest, WithNothingStoredTheLogInScreenIsPushedAndNothingIsSent) {
    show();
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(host->topViewController()));
    NotificationCenter::defaultCenter().post(Application::didBecomeActiveNotification);
    runUntilIdle();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(OverviewViewControllerTest, DemoOwnerPagesHeaderButtonsAndRender) {
    logInDemoOwner();
    UserDefaults::standard()->setBool(EntitiesAggregator::kNewSubscriptionSavedKey, true);
    show();
    ASSERT_EQ(host->topViewController(), overview);
    ASSERT_EQ(overview->allSubscriptions().size(), 3u);
    EXPECT_EQ(overview->pageControl()->numberOfPages(), 3);
    EXPECT_FALSE(overview->pageControl()->isHidden());
    // The dots have a strip of their own: the pages end where it begins.
    EXPECT_DOUBLE_EQ(overview->collectionView()->frame().maxY(), overview->pageControl()->frame().minY());
    EXPECT_EQ(overview->pages(), std::vector<std::string>{"subscriptionoverview"});

    // The saved-account toast once, in the middle; the key is gone.
    QXNotificationView* toast = nullptr;
    for (auto& view : overview->view()->subviews())
        if (auto t = std::dynamic_pointer_cast<QXNotificationView>(view)) toast = t.get();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->messageLabel()->text(), localizedString("NEW_LOGON_ADDED"));
    EXPECT_EQ(toast->targetY(), static_cast<float>(overview->view()->frame().height() / 2));
    EXPECT_FALSE(UserDefaults::standard()->objectForKey(EntitiesAggregator::kNewSubscriptionSavedKey));

    auto first = page(0);
    ASSERT_TRUE(first);
    first->tableView()->layoutIfNeeded();
    auto header = first->fullStatusCell();
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->leftButton()->isHidden());
    EXPECT_FALSE(header->rightButton()->isHidden());
    EXPECT_NE(header->subtitleLable()->text().find(" / "), std::string::npos);
    // The pages come in the stored order, whichever number arrived first.
    auto shown = first->currentSubscription();
    ASSERT_TRUE(shown && shown->balance());
    const bool invoiceDate = !shown->balance()->NextInvoiceDate().value_or("").empty();
    EXPECT_EQ(first->maxHeaderHeight(), invoiceDate ? 114 : 85);  // no time stamp configured
    EXPECT_GT(first->quotasProvider()->amount(), 0);
    auto bill = std::dynamic_pointer_cast<PackageCell>(first->cellForRowAtIndexPath(*first->tableView(), {2, 0}));
    ASSERT_TRUE(bill);
    const bool post = shown->Payment().value_or("") == "POST";
    EXPECT_EQ(
        bill->titleLabel()->text().rfind(localizedString(post ? "CURRENT BILL" : "CURRENT_BALANCE_PREPAID") + " | ", 0),
        0u);
    EXPECT_NE(bill->titleLabel()->text().find(" kr."), std::string::npos);

    runUntilIdle();
    advance(6);
    runUntilIdle();
    auto path = home() / "overview-demo-owner.png";
    EXPECT_TRUE(Renderer::writePng(*window, path, 1));
    EXPECT_TRUE(std::filesystem::exists(path));

    // The next-page button scrolls to page 1, which starts at its top.
    TestDriver driver;
    EXPECT_TRUE(driver.tap(header->rightButton()));
    runUntilIdle();
    advance(1);
    runUntilIdle();
    EXPECT_EQ(overview->collectionView()->contentOffset().x, overview->collectionView()->frame().width());
    if (auto second = page(1)) {
        EXPECT_EQ(second->tableView()->contentOffset().y, 0);
    }

    // Becoming active re-authenticates the owner, who keeps a password, in the background.
    const size_t before = server.requestCount();
    NotificationCenter::defaultCenter().post(Application::didBecomeActiveNotification);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() > before && idle(); }, 30));
    EXPECT_EQ(overview->allSubscriptions().size(), 3u);
}

TEST_F(OverviewViewControllerTest, HeaderCollapsesStepByStep) {
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    auto subscription = context->insertNewObject<Subscription>(Subscription::kEntityName);
    subscription->setMsisdn("4520000009");
    subscription->setBalance(context->insertNewObject<Balance>(Balance::kEntityName));
    subscription->balance()->setNextInvoiceDate("2030-01-01");
    auto header = FullStatusCell::cell();
    ASSERT_TRUE(header);
    header->setAllSubscriptionsCount(1);
    header->setCurrentIndex(0);
    header->setSubscription(subscription);
    EXPECT_TRUE(header->leftButton()->isHidden());
    EXPECT_TRUE(header->rightButton()->isHidden());
    header->setMaxHeight(134);
    header->setMinHeight(60);
    header->setDividerPosition(134);
    EXPECT_EQ(header->divider()->frame().origin.y, 132);
    EXPECT_EQ(header->lastUpdatedView()->frame().origin.y, 112);
    EXPECT_TRUE(header->lastUpdatedView()->isHidden());  // no "showTimestamp"

    struct Case {
        double delta;
        double font;
        bool subtitle;
        bool days;
    } cases[] = {{0, 32, true, true},
                 {20, 32 - 6 * 20 / 74.0, true, true},
                 {40, 32 - 6 * 40 / 74.0, true, false},
                 {60, 32 - 6 * 60 / 74.0, false, false}};
    for (auto& c : cases) {
        header->collapseViewWithDelta(c.delta);
        EXPECT_NEAR(header->titleLabel()->font().pointSize, c.font, 1e-9) << c.delta;
        EXPECT_EQ(!header->subtitleLable()->isHidden(), c.subtitle) << c.delta;
        EXPECT_EQ(!header->datePeriodLabel()->isHidden(), c.days) << c.delta;
    }
    header->collapseViewWithDelta(0);
    EXPECT_EQ(header->divider()->frame().origin.y, 132);

    // A page without an invoice date has the lower header (85, or 105 with the time stamp): collapsed to its 60
    // points, the number and package (50 to 70) no longer fit above its divider and go.
    subscription->balance()->setNextInvoiceDate(std::nullopt);
    for (double full : {85.0, 105.0}) {
        SCOPED_TRACE(full);
        header->setSubscription(subscription);
        header->setMaxHeight(full);
        header->setDividerPosition(full);
        header->collapseViewWithDelta(0);
        EXPECT_FALSE(header->subtitleLable()->isHidden());
        header->setDividerPosition(60);
        header->collapseViewWithDelta(full - 60);
        EXPECT_TRUE(header->subtitleLable()->isHidden());
        header->setDividerPosition(full - 5);
        header->collapseViewWithDelta(5);
        EXPECT_FALSE(header->subtitleLable()->isHidden()) << "opened again";
    }
}

// A page shown again for another number keeps its header: the days-to-invoice line, gone while the number before
// had no invoice date, is back for a number that has one.
TEST_F(OverviewViewControllerTest, APageShownForAnotherNumberShowsThatNumbersDaysToItsInvoice) {
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    auto numberWith = [&](const char* msisdn, std::optional<std::string> nextInvoice) {
        auto subscription = context->insertNewObject<Subscription>(Subscription::kEntityName);
        subscription->setMsisdn(msisdn);
        subscription->setBalance(context->insertNewObject<Balance>(Balance::kEntityName));
        subscription->balance()->setNextInvoiceDate(nextInvoice);
        return subscription;
    };
    auto prepaid = numberWith("4520000008", std::nullopt);
    auto billed = numberWith("4520000009", "2030-01-01");
    auto cell = InterfaceFile::loadFirst<OverviewCell>("OverviewCell");
    ASSERT_TRUE(cell);
    cell->setFrame(Rect::make(0, 0, 320, 524));
    auto top = ScrollView::create(Rect::make(0, 0, 320, 524));
    top->setContentSize({320, 3000});

    cell->setCurrentSubscription(prepaid);
    cell->layoutIfNeeded();
    cell->scrollViewDidScroll(*top);  // at the top: the lower header has no room for the line
    auto header = cell->fullStatusCell();
    ASSERT_TRUE(header);
    ASSERT_TRUE(header->datePeriodLabel()->isHidden());

    cell->setCurrentSubscription(billed);
    cell->layoutIfNeeded();
    ASSERT_EQ(cell->fullStatusCell(), header);
    EXPECT_FALSE(header->datePeriodLabel()->isHidden());
    EXPECT_NE(header->datePeriodLabel()->text().find(localizedString("DAYS_REMAINING")), std::string::npos);
    EXPECT_LE(header->datePeriodLabel()->frame().maxY(), cell->maxHeaderHeight());
}

// The number and package line takes two lines, in a smaller size down to its floor, for a package name too long
// for one: nothing of it is cut, the days to the invoice move under it, and the page's header grows to hold both.
TEST_F(OverviewViewControllerTest, LongPackageNameWrapsTheHeadersSubtitleToTwoLines) {
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    auto subscription = context->insertNewObject<Subscription>(Subscription::kEntityName);
    subscription->setMsisdn("4520000011");
    subscription->setBalance(context->insertNewObject<Balance>(Balance::kEntityName));
    subscription->balance()->setNextInvoiceDate("2030-01-01");
    auto header = FullStatusCell::cell();
    ASSERT_TRUE(header);
    const struct {
        const char* name;
        double extra;
    } cases[] = {{"Mobile 10 GB", 0},
                 {"Business Unlimited Calls, Texts & 100 GB Data Europe 5G", FullStatusCell::kSubtitleSecondLine},
                 {"Refill Talk, Text & Surf Europe Weekend Special Edition", FullStatusCell::kSubtitleSecondLine}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        subscription->setName(std::string(c.name));
        EXPECT_EQ(FullStatusCell::subtitleExtraHeight(subscription), c.extra);
        header->setSubscription(subscription);
        auto subtitle = header->subtitleLable();
        EXPECT_EQ(subtitle->frame().height(), FullStatusCell::kSubtitleLineHeight + c.extra);
        EXPECT_GE(header->datePeriodLabel()->frame().minY(), subtitle->frame().maxY());
        auto placed = subtitle->textPlacements();
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_GE(placed[0].font.pointSize, FullStatusCell::kSubtitleFloor);
        TextLayout whole(subtitle->text(), placed[0].font, subtitle->frame().width(), 0, LineBreakMode::WordWrap);
        EXPECT_LE(whole.lineCount(), c.extra > 0 ? 2 : 1);
        EXPECT_LE(whole.size().height, subtitle->frame().height() + 0.5);
    }
}

// The wheel scrolls a page as a finger does: the header collapses to its least height and stays at the top of
// the page while the rows pass under it; turned back, it opens again.
TEST_F(OverviewViewControllerTest, WheelScrollingCollapsesThePagesHeaderAndTheRowsPassUnderIt) {
    logInDemoOwner();
    show();
    advance(6);  // the saved-account toast is gone from the middle of the screen
    runUntilIdle();
    auto first = page(0);
    ASSERT_TRUE(first);
    auto table = first->tableView();
    table->layoutIfNeeded();
    const double full = first->maxHeaderHeight();
    TestDriver driver;
    for (int turn = 0; turn < 6; ++turn) {
        ASSERT_TRUE(driver.scrollWheel(table, Point{0, -40}));
        runUntilIdle();
    }
    EXPECT_GT(table->contentOffset().y, full - 60);
    EXPECT_TRUE(first->isCollapsed());
    EXPECT_EQ(first->headerHeight(), 60);
    auto header = first->fullStatusCell();
    ASSERT_TRUE(header && header->superview() == table);
    const Rect shown = header->convertRectToView(header->bounds(), first.get());
    EXPECT_EQ(shown, Rect::make(0, 0, table->frame().width(), 60)) << "at the top of the page, 60 high";
    EXPECT_TRUE(header->subtitleLable()->isHidden());
    EXPECT_EQ(overview->collectionView()->contentOffset().x, 0) << "the page stays";

    for (int turn = 0; turn < 12; ++turn) driver.scrollWheel(table, Point{0, 40});
    runUntilIdle();
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(first->headerHeight(), full);
    EXPECT_FALSE(header->subtitleLable()->isHidden());
}

// Each page read to its end, a screenful at a time as the wheel scrolls it: no text is cut short or drawn on
// another (the text-message row's caption, figure and limit with their long unit), and the collapsed header of a
// page without an invoice date keeps its number and package above its divider, off the rows.
TEST_F(OverviewViewControllerTest, EveryPageReadsWholeToItsEnd) {
    UserDefaults::standard()->registerDefaults(Value{{"BRAND_NAME", "Varko"}});  // postpaid units in words
    logInDemoOwner();
    show();
    advance(6);  // the saved-account toast is gone
    runUntilIdle();
    using Rule = DrawnScreenFinding::Rule;
    auto collection = overview->collectionView();
    TestDriver driver;
    bool withoutInvoiceDate = false;
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE("page " + std::to_string(index));
        if (index > 0) {  // the next page as a person opens it, from its top
            ASSERT_TRUE(driver.tap(page(index - 1)->fullStatusCell()->rightButton()));
            runUntilIdle();
            advance(1);
            runUntilIdle();
        }
        ASSERT_EQ(collection->contentOffset().x, index * collection->frame().width());
        auto shown = page(index);
        ASSERT_TRUE(shown);
        auto table = shown->tableView();
        table->layoutIfNeeded();
        auto balance = shown->currentSubscription()->balance();
        withoutInvoiceDate |= !balance->NextInvoiceDate() || balance->NextInvoiceDate()->empty();
        for (int screenful = 0; screenful < 12; ++screenful) {
            advance(2);  // the rings have filled
            runUntilIdle();
            EXPECT_EQ(testsupport::drawnFindings(*window, {Rule::CutShort, Rule::Overlap}), "")
                << "screenful " << screenful;
            for (auto& cell : table->visibleCells()) {
                auto row = std::dynamic_pointer_cast<BaseQuotaCell>(cell);
                if (!row) continue;
                for (auto& label : TestDriver(window).findAll([&](View& v) {
                         return dynamic_cast<Label*>(&v) && v.isDescendantOfView(row.get()) && !v.isHidden();
                     }))
                    EXPECT_TRUE(testsupport::showsWholeText(dynamic_cast<Label&>(*label))) << "screenful " << screenful;
            }
            auto header = shown->fullStatusCell();
            ASSERT_TRUE(header);
            if (!header->subtitleLable()->isHidden()) {
                const Rect subtitle =
                    header->subtitleLable()->convertRectToView(header->subtitleLable()->bounds(), header.get());
                EXPECT_LE(subtitle.maxY(), header->divider()->frame().minY()) << "screenful " << screenful;
                EXPECT_LE(subtitle.maxY(), shown->headerHeight()) << "screenful " << screenful;
            }
            const double before = table->contentOffset().y;
            for (int turn = 0; turn < 8; ++turn) driver.scrollWheel(table, Point{0, -40});
            runUntilIdle();
            if (table->contentOffset().y == before) break;
        }
    }
    EXPECT_TRUE(withoutInvoiceDate) << "the demo owner has a page without an invoice date";
}

TEST_F(OverviewViewControllerTest, PageRowsFollowTheStoredData) {
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    auto subscription = context->insertNewObject<Subscription>(Subscription::kEntityName);
    subscription->setMsisdn("4520000009");
    subscription->setPayment("pre");
    subscription->setStaticQuotas(Value::array({"DATA", "SMS"}));
    auto cell = InterfaceFile::loadFirst<OverviewCell>("OverviewCell");
    ASSERT_TRUE(cell);
    cell->setCurrentSubscription(subscription);
    auto& table = *cell->tableView();
    // No balance and no quotas: one balance-not-available row; the bill row shows the amount 0.
    EXPECT_EQ(cell->numberOfRowsInSection(table, 0), 1);
    EXPECT_EQ(cell->numberOfRowsInSection(table, 1), 2);
    EXPECT_EQ(cell->numberOfRowsInSection(table, 3), 0);
    EXPECT_EQ(cell->heightForHeaderInSection(table, 3), 0);
    EXPECT_EQ(cell->additionalCellsTitles().size(), 4u);
    EXPECT_EQ(cell->maxHeaderHeight(), 85);

    auto balance = context->insertNewObject<Balance>(Balance::kEntityName);
    balance->setAmount("5.00");
    balance->setBonus("2.50");
    subscription->setBalance(balance);
    cell->setCurrentSubscription(subscription);
    auto bill = std::dynamic_pointer_cast<PackageCell>(cell->cellForRowAtIndexPath(table, {2, 0}));
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->titleLabel()->text().rfind(localizedString("CURRENT_BALANCE_PREPAID") + " | ", 0), 0u);
    EXPECT_NE(bill->titleLabel()->text().find("8"), std::string::npos);  // 7.5 in whole units
    EXPECT_TRUE(bill->rightArrowView()->isHidden());                     // no balance details
    EXPECT_EQ(bill->selectionStyle(), TableViewCellSelectionStyle::None);

    // Scrolling collapses the header: 40 up gives 94, far enough gives 60 and one full collapse.
    auto scroll = ScrollView::create(Rect::make(0, 0, 320, 524));
    scroll->setContentSize({320, 3000});
    scroll->setContentOffset({0, 20});
    cell->scrollViewDidScroll(*scroll);
    EXPECT_EQ(cell->headerHeight(), cell->maxHeaderHeight() - 20);
    EXPECT_FALSE(cell->isCollapsed());
    scroll->setContentOffset({0, 200});
    cell->scrollViewDidScroll(*scroll);
    EXPECT_EQ(cell->headerHeight(), 60);
    EXPECT_TRUE(cell->isCollapsed());
}

// The page's refresh: its quota list is read again either way (the provider reloads the table it serves); an error
// message in the result goes to the person, once.
class ErrorMessageHost : public DataLayerHost {
public:
    void showErrorMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

TEST_F(OverviewViewControllerTest, ARefreshReadsTheQuotasAgainAndPassesOnItsErrorMessage) {
    auto host = std::make_shared<ErrorMessageHost>();
    DataLayerHost::setCurrent(host);
    auto subscription = storeOwnerWithNumber("4520000071", Clock::current()->now());
    subscription->setStaticQuotas(Value::array({"DATA", "SMS"}));
    auto cell = InterfaceFile::loadFirst<OverviewCell>("OverviewCell");
    ASSERT_TRUE(cell);
    cell->setCurrentSubscription(subscription);
    auto table = cell->tableView();
    EXPECT_EQ(table->numberOfRowsInSection(1), 2);

    subscription->setStaticQuotas(Value::array({"DATA", "SMS", "VOICE"}));
    cell->loadComplete(Value{{"errorMessage", "The service is down"}});
    EXPECT_EQ(host->messages, std::vector<std::string>{"The service is down"});
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);

    subscription->setStaticQuotas(Value::array({"DATA"}));
    cell->loadFromServer();
    EXPECT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    DataLayerHost::setCurrent(nullptr);
}

// A number's load that has ended lays out that number's page only; a number the pages do not hold yet brings
// the pages up to date, at once on screen, else when the overview shows again.
TEST_F(OverviewViewControllerTest, ALoadedNumberLaysOutItsOwnPageOnly) {
    logInDemoOwner();
    show();
    ASSERT_EQ(overview->allSubscriptions().size(), 3u);
    auto first = EntitiesAggregator::shared()->subscriptionWithMSISDN("4520000001");
    ASSERT_TRUE(first && first->balance() && page(0));
    auto loaded = [](const std::string& number) {
        NotificationCenter::defaultCenter().post(DataStorage::kSubscriptionLoadedNotification, nullptr,
                                                 Value{{DataStorage::kLoadedNumberKey, number}});
    };
    // The page's header height follows the stored invoice date, read when the page is laid out.
    const double before = page(0)->maxHeaderHeight();
    const bool hadDate = !first->balance()->NextInvoiceDate().value_or("").empty();
    first->balance()->setNextInvoiceDate(hadDate ? std::string() : std::string("2031-01-01"));
    ASSERT_TRUE(DataStorage::sharedInstance()->saveChainStep(true, false, "4520000001"));  // as the usage step does
    loaded("4520000002");  // another number's page: the page in view stays as laid out
    EXPECT_EQ(page(0)->maxHeaderHeight(), before);
    loaded("4520000001");
    EXPECT_NE(page(0)->maxHeaderHeight(), before);

    auto context = DataStorage::sharedInstance()->managedObjectContext();
    auto added = context->insertNewObject<Subscription>(Subscription::kEntityName);
    added->setMsisdn("4520000098");
    added->setOrderNumber(98);
    loaded("4520000098");
    EXPECT_EQ(overview->allSubscriptions().size(), 4u);
    EXPECT_EQ(overview->pageControl()->numberOfPages(), 4);

    // Covered by another screen: the pages wait until the overview appears again.
    host->pushViewController(ViewController::create(), false);
    runUntilIdle();
    auto covered = context->insertNewObject<Subscription>(Subscription::kEntityName);
    covered->setMsisdn("4520000099");
    covered->setOrderNumber(99);
    loaded("4520000099");
    EXPECT_EQ(overview->allSubscriptions().size(), 4u);
    host->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_EQ(overview->allSubscriptions().size(), 5u);
}

// A number's load that ends after its page was set up with all it brought leaves the page as it is, which is
// what setting the page up again shows; whatever changed since (a step of that number's chain, any other save,
// new content, a collapsed header) has the page set up again.
TEST_F(OverviewViewControllerTest, ALoadedNumberWhosePageShowsItAlreadyIsNotSetUpAgain) {
    logInDemoOwner();
    show();
    ASSERT_TRUE(page(0));
    const std::string number = page(0)->currentSubscription()->msisdn().value_or("");
    auto settled = [&] {
        runUntilIdle();
        advance(6);  // the rings have filled
        runUntilIdle();
        return Renderer::imageOfView(*window, 1)->pngData();
    };
    auto setUpAgainOnLoad = [&](const std::function<void()>& change) {
        auto table = page(0)->tableView();
        table->layoutIfNeeded();
        change();
        NotificationCenter::defaultCenter().post(DataStorage::kSubscriptionLoadedNotification, nullptr,
                                                 Value{{DataStorage::kLoadedNumberKey, number}});
        const bool again = table->needsLayout();  // reloaded: laid out again on the next pass
        settled();
        return again;
    };
    auto storage = DataStorage::sharedInstance();
    auto other = overview->allSubscriptions()[1]->msisdn().value_or("");
    const struct {
        const char* what;
        std::function<void()> change;
        bool setUpAgain;
    } cases[] = {
        {"nothing", [] {}, false},
        {"another number's step", [&] { storage->saveChainStep(true, false, other); }, false},
        {"a step of the number", [&] { storage->saveChainStep(true, false, number); }, true},
        {"a save of no number", [&] { storage->saveContext(); }, true},
        {"new content",
         [&] {
             auto file = XMLReader::create();
             file->setXmlString(R"(<content><locations><location page="subscriptionoverview" position="top">
               <link><type>newsItem</type><title>Fresh</title><priority>normal</priority></link>
               </location></locations></content>)");
             storage->importContent(file->result()["content"]);
             storage->scheduleSave();  // as a downloaded content file is kept
         },
         true},
        {"a collapsed header",
         [&] {
             auto scroll = ScrollView::create(Rect::make(0, 0, 320, 524));
             scroll->setContentSize({320, 3000});
             scroll->setContentOffset({0, 200});
             page(0)->scrollViewDidScroll(*scroll);
         },
         true},
    };
    // The header's name comes from the address book, off the main loop.
    ASSERT_TRUE(runUntil([&] { return !page(0)->fullStatusCell()->titleLabel()->text().empty(); }, 10));
    const std::string shown = settled();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(setUpAgainOnLoad(c.change), c.setUpAgain);
        if (!c.setUpAgain) {
            const bool same = settled() == shown;
            EXPECT_TRUE(same);
        }
    }
    // The page kept is the page a full reload makes.
    EXPECT_FALSE(setUpAgainOnLoad([] {}));
    const std::string kept = settled();
    overview->updateCollectionView();
    EXPECT_TRUE(settled() == kept);
}

// A stored owner of one stored number, without a kept password.
std::shared_ptr<Subscription> storeOwnerWithNumber(const std::string& msisdn, std::optional<double> lastLogIn) {
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    auto user = context->insertNewObject<User>(User::kEntityName);
    user->setUserName(msisdn);
    user->setRole("OWNER");
    user->setExpirationDate(lastLogIn);
    auto subscription = context->insertNewObject<Subscription>(Subscription::kEntityName);
    subscription->setMsisdn(msisdn);
    subscription->setOrderNumber(0);
    subscription->setBalance(context->insertNewObject<Balance>(Balance::kEntityName));
    subscription->addUserAccountsObject(user);
    context->save();
    return subscription;
}

TEST_F(OverviewViewControllerTest, AnExpiredPageOffersALogInForItsUser) {
    UserDefaults::standard()->setInteger(DataStorage::kTokenTimeoutKey, 3600);
    storeOwnerWithNumber("4520000007", Clock::current()->now() - 7200);
    UserDefaults::standard()->setObject("BRAND_NAME", "Quellin");
    UserDefaults::standard()->setBool(EntitiesAggregator::kNewSubscriptionSavedKey, true);
    show();
    ASSERT_EQ(host->topViewController(), overview);
    EXPECT_TRUE(overview->pageControl()->isHidden());  // one page
    // Without dots the page takes their strip too.
    EXPECT_DOUBLE_EQ(overview->collectionView()->frame().maxY(), overview->view()->bounds().height());
    // Brand "Quellin" shows no toast and keeps the key.
    EXPECT_TRUE(UserDefaults::standard()->boolForKey(EntitiesAggregator::kNewSubscriptionSavedKey));

    auto first = page(0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->isSubscriptionExpired());
    auto& table = *first->tableView();
    for (int section = 0; section < OverviewCell::kSections; ++section) {
        EXPECT_EQ(first->numberOfRowsInSection(table, section), 0) << section;
        if (section > 0) {
            EXPECT_EQ(first->heightForHeaderInSection(table, section), 0) << section;
        }
    }
    EXPECT_EQ(first->heightForFooterInSection(table, 0), ExpiredSubscriptionView::viewHeight());
    auto footer = std::dynamic_pointer_cast<ExpiredSubscriptionView>(first->viewForFooterInSection(table, 0));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->loginButton()->currentTitle(), localizedString("LOGIN_AGAIN"));

    // LOGIN_AGAIN: the log-in screen with the user's name, and no log-in of its own (no kept password).
    footer->loginButtonPressed();
    runUntilIdle();
    auto login = std::dynamic_pointer_cast<LoginViewController>(host->topViewController());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->currentAccount(), "4520000007");
    EXPECT_EQ(login->usernameTextField()->text(), "4520000007");
    EXPECT_EQ(server.requestCount(), 0u);
}

// Three stored numbers, each of its own owner, and the overview on screen.
TEST_F(OverviewViewControllerTest, PageDotFollowsThePageInViewAfterASwipeThatSnapsBack) {
    for (const char* msisdn : {"4520000071", "4520000072", "4520000073"})
        storeOwnerWithNumber(msisdn, Clock::current()->now());
    show();
    ASSERT_EQ(host->topViewController(), overview);
    auto collection = overview->collectionView();
    auto control = overview->pageControl();
    collection->layoutIfNeeded();
    const double width = collection->bounds().width();
    ASSERT_GT(width, 0);
    EXPECT_EQ(control->currentPage(), 0);

    // Half a swipe towards page 1 builds page 1, then the collection snaps back to page 0.
    collection->beginDragging();
    collection->dragBy({-0.4 * width, 0});
    collection->layoutIfNeeded();
    ASSERT_TRUE(page(1));
    EXPECT_EQ(control->currentPage(), 0);
    collection->endDragging();
    advance(1);
    runUntilIdle();
    EXPECT_EQ(collection->contentOffset().x, 0);
    EXPECT_EQ(control->currentPage(), 0);

    // A swipe past the middle moves the dot with the page.
    collection->beginDragging();
    collection->dragBy({-0.6 * width, 0});
    collection->endDragging();
    advance(1);
    runUntilIdle();
    EXPECT_EQ(collection->contentOffset().x, width);
    EXPECT_EQ(control->currentPage(), 1);
}

// The pages as a person moves them with a finger (or the desktop's mouse): a drag across a page moves the
// pages with it, and when let go they settle on the nearest page over the scroll's time; a drag along a page
// scrolls that page's rows and leaves the pages where they are.
TEST_F(OverviewViewControllerTest, ADragAcrossThePagesFollowsTheFingerAndSettlesOnAPageAndADragAlongScrollsThePage) {
    logInDemoOwner();
    show();
    ASSERT_EQ(host->topViewController(), overview);
    advance(6);  // the new account's note over the middle of the page has gone
    runUntilIdle();
    auto animator = PresentationAnimator::shared();
    animator->setEnabled(true);
    auto collection = overview->collectionView();
    collection->layoutIfNeeded();
    const double width = collection->bounds().width();
    ASSERT_GT(width, 0);
    ASSERT_TRUE(page(0));
    auto table = page(0)->tableView();
    TestDriver driver;

    // Along the page: its rows follow the finger, the pages stay.
    ASSERT_TRUE(driver.press(table));
    driver.moveTouch({2, -30});
    EXPECT_EQ(table->contentOffset().y, 30) << "the rows follow the finger";
    driver.moveTouch({3, -60});
    EXPECT_EQ(table->contentOffset().y, 60);
    EXPECT_EQ(collection->contentOffset().x, 0);
    driver.release();
    driver.advance(1);
    EXPECT_EQ(collection->contentOffset().x, 0);
    ASSERT_TRUE(driver.drag(table, {0, 200}));  // back to the top
    EXPECT_EQ(table->contentOffset().y, 0);

    // Pressed on the page's rows and moved across, a little down as a hand moves.
    ASSERT_TRUE(driver.press(table));
    driver.moveTouch({-40, 3});
    EXPECT_EQ(collection->contentOffset().x, 40) << "the pages follow the finger";
    driver.moveTouch({-0.4 * width, 6});
    EXPECT_EQ(collection->contentOffset().x, 0.4 * width);
    driver.moveTouch({-0.6 * width, 8});
    EXPECT_EQ(collection->contentOffset().x, 0.6 * width);
    EXPECT_EQ(table->contentOffset().y, 0) << "the page's rows stay";
    driver.release();
    // The model is on the next page at once; the picture gets there over the scroll's time.
    EXPECT_EQ(collection->contentOffset().x, width);
    driver.advance(ScrollView::scrollAnimationDuration / 2);
    const double shown = animator->valuesOf(*collection).bounds.origin.x;
    EXPECT_GT(shown, 0.6 * width);
    EXPECT_LT(shown, width);
    driver.advance(ScrollView::scrollAnimationDuration);
    driver.runUntilIdle();
    EXPECT_EQ(animator->valuesOf(*collection).bounds.origin.x, width);
    EXPECT_EQ(overview->pageControl()->currentPage(), 1);

    // Less than half a page back: the pages go back to where they were.
    ASSERT_TRUE(page(1));
    ASSERT_TRUE(driver.drag(page(1)->tableView(), {0.3 * width, 0}));
    driver.advance(1);
    EXPECT_EQ(collection->contentOffset().x, width);
    EXPECT_EQ(overview->pageControl()->currentPage(), 1);
}

// Counts the address-book look-ups of contact names; answers as the silent host does.
class CountingContacts : public DataLayerHost {
public:
    void contactNameForPhoneNumber(const std::string& phone,
                                   std::function<void(const std::string&)> completion) override {
        ++reads;
        DataLayerHost::contactNameForPhoneNumber(phone, std::move(completion));
    }
    int reads = 0;
};

TEST_F(OverviewViewControllerTest, HeaderReadsTheAddressBookOncePerSubscriptionWhileCollapsing) {
    auto contacts = std::make_shared<CountingContacts>();
    DataLayerHost::setCurrent(contacts);
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    auto first = storeOwnerWithNumber("4520000071", Clock::current()->now());
    auto second = storeOwnerWithNumber("4520000072", Clock::current()->now());
    for (auto& s : {first, second}) {
        s->setStaticQuotas(Value::array({"DATA", "SMS", "VOICE", "MMS"}));  // longer than the page
        s->balance()->setNextInvoiceDate("2030-01-01");
        auto holder = context->insertNewObject<Info>(Info::kEntityName);
        holder->setName(s == first ? "Ada" : "Bo");
        s->setUser(holder);
    }
    auto cell = InterfaceFile::loadFirst<OverviewCell>("OverviewCell");
    ASSERT_TRUE(cell);
    const Rect frame = Rect::make(0, 0, 320, 400);
    cell->setFrame(frame);
    cell->contentView()->setFrame(frame);
    auto table = cell->tableView();
    table->setFrame(frame);
    auto scrollThrough = [&](int steps) {
        for (int y = 1; y <= steps; ++y) {
            table->setContentOffset({0, static_cast<double>(y)});
            table->layoutIfNeeded();
            runUntilIdle();
        }
        table->setContentOffset({0, 0});
        table->layoutIfNeeded();
        runUntilIdle();
    };

    cell->setCurrentSubscription(first);
    scrollThrough(50);
    ASSERT_TRUE(cell->fullStatusCell());
    EXPECT_EQ(contacts->reads, 1);
    EXPECT_EQ(cell->fullStatusCell()->titleLabel()->text(), "Ada");

    cell->setCurrentSubscription(second);
    scrollThrough(50);
    EXPECT_EQ(contacts->reads, 2);
    EXPECT_EQ(cell->fullStatusCell()->titleLabel()->text(), "Bo");

    // Contacts may have changed while the application was away; a nickname needs no look-up.
    NotificationCenter::defaultCenter().post(Application::didBecomeActiveNotification);
    scrollThrough(5);
    EXPECT_EQ(contacts->reads, 3);
    second->setNickname("Work phone");
    scrollThrough(5);
    EXPECT_EQ(contacts->reads, 3);
    EXPECT_EQ(cell->fullStatusCell()->titleLabel()->text(), "Work phone");
    DataLayerHost::setCurrent(nullptr);
}

TEST_F(OverviewViewControllerTest, BecomingActiveLogsEachOwnerInOnceWhateverNumberOfItsSubscriptionsIsShown) {
    logInDemoOwner();
    // A second user whose numbers belong to the owner: the owner is the primary user of both.
    DataStorage::sharedInstance()->authenticateUser("4520000003", "demo-user-2", true, true);
    ASSERT_TRUE(runUntil([&] { return EntitiesAggregator::shared()->users().size() == 2 && idle(); }, 30));
    runUntilIdle();
    auto viewer = EntitiesAggregator::shared()->userWithUserName("4520000003");
    ASSERT_TRUE(viewer);
    EntitiesAggregator::shared()->subscriptionWithMSISDN("4520000002")->addUserAccountsObject(viewer);
    ASSERT_EQ(viewer->subscriptions().size(), 2u);
    show();
    ASSERT_EQ(host->topViewController(), overview);
    runUntilIdle();

    server.clearRequests();
    NotificationCenter::defaultCenter().post(Application::didBecomeActiveNotification);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() > 0 && idle(); }, 30));
    const auto logins = server.requestsTo("PUT", "/sts/dk/msisdn/authenticate");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_NE(logins[0].body.find("4520000001"), std::string::npos);
}

TEST_F(OverviewViewControllerTest, SavedAccountToastGrowsToShowItsWholeMessage) {
    const auto toast = showSavedAccountToast();
    ASSERT_TRUE(toast);
    auto label = toast->messageLabel();
    EXPECT_EQ(toast->frame().width(), overview->view()->frame().width() - 48);
    // Every line of the text fits the label, and the label fits the bar.
    const Size needed = label->sizeThatFits({label->frame().width(), 1e6});
    EXPECT_GT(needed.height,
              Font::named("HelveticaNeue-Medium", 15).lineHeight() * 2);  // longer than the bar's first size
    EXPECT_GE(label->frame().height(), needed.height);
    EXPECT_LE(label->frame().maxY(), toast->frame().height());
    EXPECT_LE(label->frame().width(), toast->frame().width());
}

// The toast set up ahead for a screen as wide as the key window (while the log-in screen waits) has its message
// where the overview's toast has it: the same text measured in the same width, so that the overview finds it laid
// out already.
TEST_F(OverviewViewControllerTest, TheSavedAccountToastSetUpAheadIsTheOneTheOverviewShows) {
    const auto shown = showSavedAccountToast();
    ASSERT_TRUE(shown);
    auto ahead = UIView_QXLoading::loadFromDefaultNibWithOwner<QXNotificationView>(nullptr);
    ASSERT_TRUE(ahead);
    OverviewViewController::setUpSavedAccountToast(*ahead, window->bounds().width());
    const auto mine = ahead->messageLabel(), theirs = shown->messageLabel();
    EXPECT_EQ(mine->text(), theirs->text());
    EXPECT_EQ(mine->font().name, theirs->font().name);
    EXPECT_EQ(mine->font().pointSize, theirs->font().pointSize);
    EXPECT_EQ(mine->numberOfLines(), theirs->numberOfLines());
    EXPECT_EQ(mine->frame().size, theirs->frame().size);
    EXPECT_EQ(ahead->frame().size, shown->frame().size);
}

}  // namespace
