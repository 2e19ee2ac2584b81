/*
 * Runs the balance details screen and its current-bill variant against an in-memory balance and
 * checks their table layout, texts, navigation and analytics events. The fixture fixes the locale,
 * time zone, currency, date format and clock, then builds one subscription with a balance of three
 * details. A test changes that data first and then opens the screen, which is created by class
 * name, given the subscription and hosted in a window. Cells, headers and footers are then
 * requested from the controller itself, while counts and heights come from its table. The second
 * fixture inherits all of this data and adds user roles, on which the summary rows depend.
 */
#include "app/account/BalanceFooterView.h"
#include "app/account/UsageDetailsViewController.h"
#include "app/account/UsagesViewController.h"
#include "app/overview/LastUpdatedHeaderView.h"
#include "app/overview/PackageCell.h"
#include "app/overview/ScreenInputs.h"
#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/SelfServiceFormatting.h"
#include "data/User.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/Renderer.h"
#include "tests/app/account/AccountTestSupport.h"

#include <filesystem>

using namespace platform;

namespace {

constexpr double kMarch1st2015 = 1425168000;  // 2015-03-01 00:00 UTC

class UsageDetailsViewControllerTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The expected texts depend on these settings: "dd.MM.yyyy" turns the stored 2015-03-11
        // into "11.03.2015", and the fixed UTC zone keeps that day from shifting with the
        // machine's own zone.
        Locale::setCurrent(Locale("en_US"));
        TimeZone::setCurrent(TimeZone("UTC"));
        UserDefaults::standard()->setString("CURRENCY", "kr");
        UserDefaults::standard()->setString("DATE_FORMAT", "dd.MM.yyyy");
        // The clock stands one hour after the balance's last update and on the first day of March,
        // ten calendar days before the next invoice date.
        clock().set(kMarch1st2015 + 3600);
        mine = subscription("4520000009");
        mine->setNickname("Anna");
        mine->setName("Basic");
        balance = context()->insertNewObject<Balance>(Balance::kEntityName);
        balance->setNextInvoiceDate("2015-03-11+00:00");
        // Off by default, so the total row has its plain height of 49; tests that need the invoice
        // date and the days left in that row switch it on before opening the screen.
        balance->setShowBillingPeriodDetails(false);
        balance->setLastUpdated(kMarch1st2015);
        mine->setBalance(balance);
        // Three details with 2, 0 and 1 cost rows, stored out of order.
        detail("Roaming", "12.25", 3, {{"EU data", "10"}, {"EU calls", "2.25"}});
        // This detail covers two edge cases at once: an amount that is not a number, and a section
        // without any cost rows. Its order number 1 puts it first on the screen although it is
        // inserted second.
        detail("Calls", "abc", 1, {});
        detail("Messages", "7.5", 2, {{"SMS", "7.5"}});
        import(R"(<content><locations>
          <location page="subscriptionbalancedetails" position="bottom" title="More"><link><type>inAppHtml</type><title>Below</title><pageUrl>https://x.example/b</pageUrl></link></location>
          </locations></content>)");
    }

    // Adds one detail with its cost rows to the shared balance. Nothing checks that the rows add
    // up to the amount, so a test can choose the two independently. It may also be called while a
    // screen is open, to see whether the screen reads its data again.
    void detail(const std::string& description, const std::string& amount, int order,
                const std::vector<std::pair<std::string, std::string>>& rows) {
        auto d = context()->insertNewObject<BalanceDetail>(BalanceDetail::kEntityName);
        d->setDescription(description);
        d->setAmount(amount);
        d->setOrderNumber(order);
        for (auto& [text, value] : rows) {
            auto r = context()->insertNewObject<BalanceDetailRow>(BalanceDetailRow::kEntityName);
            r->setRowDescription(text);
            r->setAmount(value);
            d->addBalanceDetailRowsObject(r);
        }
        balance->addBalanceDetailsObject(d);
    }

    // The subscription is handed over before hosting, so the screen already has its data when it
    // comes up. Change the balance or the configuration before calling this if the first load has
    // to see it.
    std::shared_ptr<UsageDetailsViewController> open() {
        auto screen = std::dynamic_pointer_cast<UsageDetailsViewController>(
            ScreenInputs::screenNamed("UsageDetailsViewController"));
        EXPECT_TRUE(screen);
        ScreenInputs::giveSubscription(screen, mine);
        host(screen);
        return screen;
    }
    // Paths are section first, then row: {4, 1} is the second cost row of the third detail. The
    // result is null when the cell there is not a PackageCell.
    std::shared_ptr<PackageCell> row(UsageDetailsViewController& screen, IndexPath path) {
        return std::dynamic_pointer_cast<PackageCell>(screen.cellForRowAtIndexPath(*screen.tableView(), path));
    }
    // Expected amounts pass through the application's own formatter, so the tests compare values
    // and do not pin the currency layout.
    static std::string money(const std::string& amount) {
        return SelfServiceFormatting::stringToCurrencyString(amount, false);
    }

    // The analytics events sent, without the properties the application adds to each.
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        // Cuts at the first blank, which suits one-word names such as "Balance". Without a blank,
        // find gives npos and substr keeps the whole text.
        for (auto& e : events) names.push_back(e.substr(0, e.find(' ')));
        return names;
    }

    std::shared_ptr<Subscription> mine;
    std::shared_ptr<Balance> balance;
};

TEST_F(UsageDetailsViewControllerTest, DetailSectionsInOrderBetweenTotalAndBottomContent) {
    auto screen = open();
    EXPECT_EQ(screen->title(), localizedString("BALANCE_DETAILS", ""));
    // Sorted by order number, not by insertion: Calls 1, Messages 2, Roaming 3.
    ASSERT_EQ(screen->usagesArray().size(), 3u);
    EXPECT_EQ(screen->usagesArray()[0]->Description(), "Calls");
    EXPECT_EQ(screen->usagesArray()[2]->Description(), "Roaming");
    EXPECT_DOUBLE_EQ(screen->usageSum(), 19.75);  // "abc" counts as 0
    // The screen's own count is the three details plus the two sections before them; the table has
    // a sixth section for the bottom content.
    EXPECT_EQ(screen->ammountOfSections(), 5);

    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 6);
    // By section: top content (none imported), the total, then Calls with 0 cost rows, Messages
    // with 1 and Roaming with 2, and last the one imported link at the bottom.
    const int rows[] = {0, 1, 0, 1, 2, 1};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(table->numberOfRowsInSection(s), rows[s]) << s;
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 0);
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 0);  // no "showTimestamp"
    EXPECT_EQ(table->rectForHeaderInSection(2).height(), 32);
    EXPECT_EQ(table->rectForFooterInSection(2).height(), 10);
    EXPECT_EQ(table->rectForHeaderInSection(5).height(), 32);  // the bottom content's titled header
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), 49);
    EXPECT_EQ(table->rectForRowAtIndexPath({4, 1}).height(), 30);
    EXPECT_EQ(table->rectForRowAtIndexPath({5, 0}).height(), 60);
    EXPECT_EQ(table->rectForFooterInSection(1).height(), 115);

    auto total = row(*screen, {1, 0});
    EXPECT_EQ(total->titleLabel()->text(), localizedString("TOTAL", ""));
    EXPECT_EQ(total->amountLabel()->text(), money("19.75"));
    auto eu = row(*screen, {4, 1});
    EXPECT_EQ(eu->titleLabel()->text(), "EU calls");
    EXPECT_EQ(eu->amountLabel()->text(), money("2.25"));
    // The stored amount is "7.5" while the expectation formats "7.50", so both must end up as the
    // same money text.
    EXPECT_EQ(row(*screen, {3, 0})->amountLabel()->text(), money("7.50"));

    auto header = screen->viewForHeaderInSection(*table, 3);
    ASSERT_TRUE(header);
    // Section 3 is the second detail. Its description is stored as "Messages" and has to appear in
    // capitals in the header.
    EXPECT_TRUE(TestDriver::dumpView(*header).find("MESSAGES") != std::string::npos);
    auto footer = std::dynamic_pointer_cast<BalanceFooterView>(screen->viewForFooterInSection(*table, 1));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->subscriptionNameLabel()->text(), "Anna");
    EXPECT_EQ(footer->subscriptionPlanLable()->text(), "Basic");
    EXPECT_EQ(footer->pricePlanTitle()->text(), localizedString("PRICE_PLAN", ""));

    auto dir = testsupport::artifactsFolder() / "UsageDetailsViewController";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(Renderer::writePng(*window, dir / "balance.png"));
}

// A business bill of six figures: every amount and the total to the cent (single precision is a cent or more off
// there).
TEST_F(UsageDetailsViewControllerTest, SixFigureAmountsAndTheirTotalAreExactToTheCent) {
    // The fixture's details have to go before the new ones are added; left in place, they would
    // raise the total by 19.75 to 123476.53.
    for (auto& old : balance->BalanceDetails()) context()->deleteObject(old);
    detail("Fees", "199999.99", 1, {{"Monthly fees", "199999.99"}});
    detail("Usage", "23456.78", 2, {});
    detail("Discounts", "-99999.99", 3, {});
    auto screen = open();
    // 199999.99 + 23456.78 - 99999.99 = 123456.78. The negative discount lowers the total, and the
    // two details without cost rows still count towards it.
    EXPECT_EQ(row(*screen, {1, 0})->amountLabel()->text(), money("123456.78"));
    EXPECT_EQ(row(*screen, {2, 0})->amountLabel()->text(), money("199999.99"));
}

TEST_F(UsageDetailsViewControllerTest, BillingPeriodDetailsAndTimestampWhenAsked) {
    balance->setShowBillingPeriodDetails(true);
    configure(Value{{"showTimestamp", true}});
    auto screen = open();
    EXPECT_EQ(screen->nextInvoceDate(), "11.03.2015");
    // The expected value comes from the same helper, given midnight of 11 March (1 March plus ten
    // days of 86400 seconds). This checks which date the screen passes on, not how the helper
    // rounds the remaining time.
    EXPECT_EQ(screen->daysLeft(), SelfServiceFormatting::daysToNextInvoice(kMarch1st2015 + 10 * 86400));
    auto table = screen->tableView();
    // Twice the plain height of 49, because the total row now also holds the next invoice date and
    // the days left.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), 98);
    auto total = row(*screen, {1, 0});
    EXPECT_EQ(total->nextInvoiceValueLabel()->text(), "11.03.2015");
    EXPECT_EQ(total->daysLeftValueLabel()->text(),
              std::to_string(screen->daysLeft()) + " " + localizedString("DAYS", ""));
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 20);
    auto stamp = std::dynamic_pointer_cast<LastUpdatedHeaderView>(screen->viewForHeaderInSection(*table, 1));
    ASSERT_TRUE(stamp);
    // It stays at the top as the rows scroll up under it: it hides them.
    EXPECT_TRUE(stamp->backgroundColor() && stamp->backgroundColor()->alpha == 1);
}

TEST_F(UsageDetailsViewControllerTest, UnreadableNextInvoiceDateLeavesItEmpty) {
    balance->setNextInvoiceDate("soon");
    auto screen = open();
    // An unreadable date gives no value at all rather than the raw text, and the day count stays
    // at 0.
    EXPECT_EQ(screen->nextInvoceDate(), std::nullopt);
    EXPECT_EQ(screen->daysLeft(), 0);
}

TEST_F(UsageDetailsViewControllerTest, FooterGrowsWithAPricePlanOfSeveralLines) {
    EXPECT_EQ(BalanceFooterView::viewHeightForSubscription(mine), 115);
    EXPECT_EQ(BalanceFooterView::viewHeightForSubscription(nullptr), 115);
    const std::string longName = "Unlimited talk, text and data family plan";
    mine->setName(longName);
    // Measures with the font and width that the footer's plan label is expected to use: 15 points,
    // wrapped at 140. A change to either in the view has to be repeated here.
    const double h =
        measureText(longName, Font::named("HelveticaNeue", 15), 140, 0, LineBreakMode::TruncateTail).height;
    // Guards the test itself: a name that fitted within 21 points would not make the footer grow,
    // and the checks below would prove nothing.
    ASSERT_GT(h, 21);
    // The base height of 115 already includes 21 points for the plan text, so only the excess is
    // added. A text 42 points high would give 115 + 42 - 21 = 136.
    EXPECT_DOUBLE_EQ(BalanceFooterView::viewHeightForSubscription(mine), 115 + h - 21);
    auto footer = BalanceFooterView::view();
    footer->setSubscription(mine);
    EXPECT_DOUBLE_EQ(footer->subscriptionPlanLable()->frame().height(), h);
}

TEST_F(UsageDetailsViewControllerTest, BalanceEventOncePerOpening) {
    auto screen = open();
    auto other = ViewController::create();
    // Covering the screen and uncovering it again makes it appear a second time, which must not
    // send a second event. The current-bill screen behaves differently and counts each return.
    push(other);
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"Balance"}));
}

// The current-bill variant: made by class name through its interface file, one summary row per detail above
// the total, and a summary row opens the balance details of the same subscription.
class UsagesViewControllerTest : public UsageDetailsViewControllerTest {
protected:
    // Each call adds one more user to the subscription, so a test can build one that has several
    // roles.
    void userWithRole(const std::string& role) {
        auto user = context()->insertNewObject<User>(User::kEntityName);
        user->setRole(role);
        mine->addUserAccountsObject(user);
    }
    std::shared_ptr<UsagesViewController> openUsages() {
        auto screen =
            std::dynamic_pointer_cast<UsagesViewController>(ScreenInputs::screenNamed("UsagesViewController"));
        // EXPECT is used because the ASSERT macros need a function that returns void. The null
        // result is passed on, and each test asserts on it before using the screen.
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        ScreenInputs::giveSubscription(screen, mine);
        host(screen);
        return screen;
    }
    // Event names hold blanks here: cut where the properties begin.
    std::vector<std::string> eventTitles() const {
        std::vector<std::string> names;
        for (auto& e : events) {
            // "Balance details {...}" becomes "Balance details", where a cut at the first blank
            // would leave only "Balance". Without a property block the text is cut at its last
            // blank.
            auto end = e.find(" {");
            names.push_back(e.substr(0, end == std::string::npos ? e.rfind(' ') : end));
        }
        return names;
    }
    std::shared_ptr<PackageCell> usagesRow(UsagesViewController& screen, IndexPath path) {
        return std::dynamic_pointer_cast<PackageCell>(screen.cellForRowAtIndexPath(*screen.tableView(), path));
    }
};

TEST_F(UsagesViewControllerTest, SummaryRowsAndTotalAboveTheDetailSections) {
    userWithRole("USER");
    // One OWNER among the users is enough for the summary rows to show their texts; the plain USER
    // added first does not prevent it.
    userWithRole("OWNER");
    auto screen = openUsages();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), localizedString("CURRENT BILL", ""));
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 6);
    // Section 1 holds one summary row for each of the three details plus the total, so the total
    // is at row 3. The detail sections keep the places they have on the balance details screen.
    const int rows[] = {0, 4, 0, 1, 2, 1};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(table->numberOfRowsInSection(s), rows[s]) << s;
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 0);
    EXPECT_EQ(table->rectForFooterInSection(1).height(), 0);
    EXPECT_EQ(table->rectForHeaderInSection(3).height(), 32);
    EXPECT_EQ(table->rectForFooterInSection(3).height(), 10);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), 49);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 3}).height(), 49);

    // Summary rows in detail order, amounts as money; then the total.
    EXPECT_EQ(usagesRow(*screen, {1, 0})->titleLabel()->text(), "Calls");
    EXPECT_EQ(usagesRow(*screen, {1, 2})->titleLabel()->text(), "Roaming");
    EXPECT_EQ(usagesRow(*screen, {1, 2})->amountLabel()->text(), money("12.25"));
    auto total = usagesRow(*screen, {1, 3});
    EXPECT_EQ(total->titleLabel()->text(), localizedString("TOTAL", ""));
    EXPECT_EQ(total->amountLabel()->text(), money("19.75"));
    // Cost rows show their amount as written.
    EXPECT_EQ(usagesRow(*screen, {4, 1})->amountLabel()->text(), "2.25");
    EXPECT_EQ(table->rectForHeaderInSection(5).height(), 32);  // bottom content

    auto dir = testsupport::artifactsFolder() / "UsagesViewController";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(Renderer::writePng(*window, dir / "current-bill.png"));
}

TEST_F(UsagesViewControllerTest, SummaryAmountsOnlyForAnOwnersSubscription) {
    userWithRole("USER");
    auto screen = openUsages();
    ASSERT_TRUE(screen);
    // Without an owner the summary rows still take up their places, so the total stays at row 3.
    auto summary = usagesRow(*screen, {1, 0});
    EXPECT_EQ(summary->titleLabel()->text(), "");
    EXPECT_EQ(summary->amountLabel()->text(), "");
    EXPECT_EQ(usagesRow(*screen, {1, 3})->amountLabel()->text(), money("19.75"));  // the total is for everyone
}

TEST_F(UsagesViewControllerTest, TotalWithBillingPeriodDetailsCountsDays) {
    balance->setShowBillingPeriodDetails(true);
    auto screen = openUsages();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath({1, 3}).height(), 98);
    auto total = usagesRow(*screen, {1, 3});
    EXPECT_EQ(total->nextInvoiceValueLabel()->text(), "11.03.2015");
    // The unit is the fixed word "days" here, whereas the balance details screen takes it from the
    // localized "DAYS" text.
    EXPECT_EQ(total->daysLeftValueLabel()->text(), std::to_string(screen->daysLeft()) + " days");
}

TEST_F(UsagesViewControllerTest, SummaryRowOpensBalanceDetailsAndReturningReloads) {
    userWithRole("OWNER");
    auto screen = openUsages();
    ASSERT_TRUE(screen);
    // Row 1 is the summary of Messages, yet the opened screen shows all three details of the
    // subscription, not just the selected one.
    ASSERT_TRUE(TestDriver(window).selectRow(screen->tableView(), {1, 1}));
    advance(1);
    runUntilIdle();
    auto details = std::dynamic_pointer_cast<UsageDetailsViewController>(navigation->topViewController());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->subscription(), mine);
    EXPECT_EQ(details->usagesArray().size(), 3u);

    // Back on the current bill: the lists are read again and the visit counted again.
    detail("Extras", "1", 4, {});
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    // "Extras" was added while the current bill was covered, so a fourth entry can only come from
    // reading the balance again on return. Section 1 then has four summary rows and the total,
    // five in all.
    EXPECT_EQ(screen->usagesArray().size(), 4u);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), 5);
    // In order: the current bill opens, the balance details open on top of it, and the current
    // bill appears again.
    EXPECT_EQ(eventTitles(), (std::vector<std::string>{"Balance details", "Balance", "Balance details"}));

    // The total row opens nothing.
    ASSERT_TRUE(TestDriver(window).selectRow(screen->tableView(), {1, 4}));
    advance(1);
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(UsagesViewControllerTest, MadeFromItsInterfaceFileItFollowsContentUpdates) {
    auto screen = openUsages();
    ASSERT_TRUE(screen);
    // The fixture imports content for the bottom position only, so the top section starts without
    // rows.
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    import(R"(<content><locations>
      <location page="subscriptionbalancedetails" position="top" title=""><link><type>inAppHtml</type><title>Above</title><pageUrl>https://x.example/a</pageUrl></link></location>
      </locations></content>)");
    // Posted after the import, so that the screen finds the new top link when it reacts to the
    // notification.
    NotificationCenter::defaultCenter().post("CONTENT_UPDATED");
    runUntilIdle();
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
}

}  // namespace
