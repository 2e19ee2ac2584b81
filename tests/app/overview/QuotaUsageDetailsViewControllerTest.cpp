/*
 * Drives the quota details screen in a window, both from the overview's data quota row and made
 * directly by class name, and checks its table, graph, title and the pages it opens. The fixture
 * fills in subscription and quota before the screen is hosted, and reads the rows back through the
 * table or the screen. Tests log in for the demo records or insert their own, set the
 * configuration, host the screen and let pending work run before they look. Tests that change
 * records under a hosted screen reload its table before they read it again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/account/TopUpTypesViewController.h"
#include "app/account/TopUpsViewController.h"
#include "app/account/UpgradePackagesViewController.h"
#include "app/look/SelfServiceColors.h"
#include "app/overview/BaseQuotaCell.h"
#include "app/overview/BillGraphView.h"
#include "app/overview/OverviewCell.h"
#include "app/overview/OverviewViewController.h"
#include "app/overview/PackageCell.h"
#include "app/overview/QuotaDetailsCell.h"
#include "app/overview/QuotaSummaryCell.h"
#include "app/overview/QuotaUsageDetailsViewController.h"
#include "app/overview/QuotaUsageGraphCell.h"
#include "app/overview/QuotasProvider.h"
#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/DataPoint.h"
#include "data/GraphDataGroup.h"
#include "data/Quota.h"
#include "data/QuotaManager.h"
#include "data/SelfServiceFormatting.h"
#include "data/SimpleQuota.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Renderer.h"
#include "tests/app/account/AccountTestSupport.h"
#include "tests/support/DrawnFindings.h"
#include "tests/support/WholeText.h"

using namespace platform;

namespace {

std::string localized(const std::string& key) { return localizedString(key, ""); }

// Writes one location element of the content XML, with one service link per id. An id serves both
// as the link's title and as the id parameter of its product URL, so "LOCAL_1" gives
// "product?id=LOCAL_1". An empty list still gives the location, just without links. Ids go in
// unescaped and therefore must not contain XML special characters.
std::string topUpLinks(const std::string& page, const std::vector<std::string>& ids) {
    std::string xml = "<location page=\"" + page + "\" position=\"topup\" title=\"T\">";
    for (auto& id : ids)
        xml += "<link><title>" + id + "</title><type>service</type><serviceUrl>product?id=" + id +
               "</serviceUrl><priority>normal</priority></link>";
    return xml + "</location>";
}

// The fixture adds helpers but no state of its own: the window, the navigation controller and the
// server that the tests use come from the base class.
class QuotaUsageDetailsTest : public AccountTest {
protected:
    using Screen = QuotaUsageDetailsViewController;

    // The details screen as the overview makes it: by class name, with its subscription and quota.
    std::shared_ptr<Screen> screenFor(const std::shared_ptr<Subscription>& s,
                                      const std::shared_ptr<SimpleQuota>& quota) {
        // The cast also turns a screen of another class into null. A fatal assertion cannot be
        // used in a function that returns a value, so the failure is recorded with EXPECT and null
        // is returned by hand.
        auto screen = std::dynamic_pointer_cast<Screen>(ScreenInputs::screenNamed(Screen::kClassName));
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        // Both inputs are given before the caller hosts the screen, so the table has them when it
        // first appears.
        ScreenInputs::giveSubscription(screen, s);
        ScreenInputs::inputsOf(screen)->setCurrentQuota(quota);
        return screen;
    }
    // The count comes from the table, not from the screen. Tests that replace records therefore
    // call reloadData before they count again.
    int rows(const std::shared_ptr<Screen>& screen, int section) {
        return screen->tableView()->numberOfRowsInSection(section);
    }
    std::string rowTitle(const std::shared_ptr<Screen>& screen, int section, int row) {
        // Asked of the screen itself: the row may lie below the visible part of the table.
        auto cell =
            std::dynamic_pointer_cast<PackageCell>(screen->cellForRowAtIndexPath(*screen->tableView(), {section, row}));
        return cell && cell->titleLabel() ? cell->titleLabel()->text() : "<none>";
    }
    // The table of the overview's first page and the index path of its data quota row.
    std::pair<std::shared_ptr<TableView>, IndexPath> dataQuotaRow(
        const std::shared_ptr<OverviewViewController>& overview) {
        // The first page of the overview is item 0. When it has no such cell, the null table tells
        // the caller, who asserts on it before using the path.
        auto page = std::dynamic_pointer_cast<OverviewCell>(overview->collectionView()->cellForItemAtIndexPath({0, 0}));
        if (!page) return {nullptr, {}};
        // Section 0 holds the top content rows, then one row per quota.
        const auto& quotas = page->quotasProvider()->quotasArray();
        // The quota rows close the section in the order of quotasArray, so the first one is found
        // by counting back from the end. With 5 rows and 3 quotas the first quota is row 2, and
        // the quota at index 1 is row 3.
        const int first = page->tableView()->numberOfRowsInSection(0) - static_cast<int>(quotas.size());
        for (size_t i = 0; i < quotas.size(); ++i)
            if (quotas[i]->Category == std::optional<std::string>("DATA"))
                return {page->tableView(), IndexPath{0, first + static_cast<int>(i)}};
        // No quota has the category DATA; the null table is the sign of this, since the empty path
        // alone would look like a real row.
        return {nullptr, {}};
    }
    // Null entries and records already marked as deleted are not counted, so a graph that was
    // replaced by a new one counts once even while the old record is still in the collection.
    size_t graphGroupsOf(const std::shared_ptr<Subscription>& s) {
        size_t n = 0;
        for (auto& group : s->graphDataGroups()) n += group && !group->isDeleted();
        return n;
    }
};

// Makes the same visit twice from one overview. The second pass starts with the first pass's graph
// already stored, which is the case the count of graph groups at the end is about.
TEST_F(QuotaUsageDetailsTest, TheOverviewsDataQuotaOpensTheDetailsWithTheSandboxGraph) {
    auto owner = logIn();
    ASSERT_TRUE(owner);
    configure(Value{{"showUsageGraph", true}, {"showTimestamp", true}, {"supportQuotaDetailsPage", true}});
    auto overview = OverviewViewController::create();
    navigation = NavigationController::create(overview);
    QuarvoCore::instance()->setHostAppViewController(navigation);
    window = showInKeyWindow(navigation);
    runUntilIdle();
    ASSERT_EQ(navigation->topViewController(), overview);

    TestDriver driver(window);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        // The row is looked up afresh on each visit, because the overview may have laid out its
        // table again after the details were popped.
        auto [table, path] = dataQuotaRow(overview);
        ASSERT_TRUE(table);
        // Guards the index arithmetic in dataQuotaRow: a miscounted offset would land on one of
        // the content rows above the quotas, and the tap would test something else.
        ASSERT_TRUE(std::dynamic_pointer_cast<BaseQuotaCell>(table->cellForRowAtIndexPath(path)));
        ASSERT_TRUE(driver.selectRow(table, path));
        // The result of this wait is not asserted, because the cast and the assertion after it
        // fail anyway when no details screen has come to the top.
        settle([&] { return std::dynamic_pointer_cast<Screen>(navigation->topViewController()) != nullptr; });
        auto details = std::dynamic_pointer_cast<Screen>(navigation->topViewController());
        ASSERT_TRUE(details);
        // The points arrive after the screen is already on top. The second summary row, the title
        // and the graph all depend on them, so nothing below may be read earlier.
        ASSERT_TRUE(settle([&] { return details->dataPoints().size() > 0; }));
        // Row 0 is the summary and row 1 the graph. Without points only the summary row is left,
        // as the tests with the graph switched off or empty expect.
        ASSERT_EQ(rows(details, Screen::kSummarySection), 2);
        // The time stamp stays at the top as the rows scroll up under it: it hides them.
        auto stamp = details->viewForHeaderInSection(*details->tableView(), Screen::kSummarySection);
        ASSERT_TRUE(stamp);
        // A missing background colour fails here as well, since the optional is tested before its
        // alpha is read.
        EXPECT_TRUE(stamp->backgroundColor() && stamp->backgroundColor()->alpha == 1);

        // Daily points over more than two months, oldest first; the title is their period.
        const auto& points = details->dataPoints();
        // 62 days are two months of 31 days, the longest pair of neighbouring months.
        EXPECT_GE(points.size(), 62u);
        // Reading front and back needs at least one point, which the wait above has established.
        EXPECT_LT(*points.front()->date(), *points.back()->date());
        EXPECT_EQ(details->title(),
                  SelfServiceFormatting::stringFromDateToDate(*points.front()->date(), *points.back()->date()));
        // The title came after the bar had placed the empty one: it is centred in the bar again, and whole.
        auto titleView = std::dynamic_pointer_cast<Label>(details->navigationItem()->titleView());
        ASSERT_TRUE(titleView);
        // A frame is given in the coordinates of the superview. Only because that is the bar
        // itself can the label's frame be compared directly with the bar's bounds in the next two
        // checks.
        EXPECT_EQ(titleView->superview(), navigation->navigationBar());
        EXPECT_NEAR(titleView->frame().midX(), navigation->navigationBar()->bounds().midX(), 0.5);
        EXPECT_TRUE(navigation->navigationBar()->bounds().containsRect(titleView->frame()));
        EXPECT_TRUE(testsupport::showsWholeText(*titleView));
        auto graph = std::dynamic_pointer_cast<QuotaUsageGraphCell>(
            details->tableView()->cellForRowAtIndexPath({Screen::kSummarySection, 1}));
        ASSERT_TRUE(graph);
        EXPECT_EQ(graph->dataPoints().size(), points.size());
        // Each point takes 25 points of width, so 62 days give a graph 1550 wide. The width has to
        // follow the number of points, not the width of the cell.
        EXPECT_EQ(graph->hostingView()->frame().size.width, 25.0 * points.size());
        EXPECT_FALSE(graph->dividerPositions().empty());
        EXPECT_TRUE(std::dynamic_pointer_cast<QuotaSummaryCell>(
            details->tableView()->cellForRowAtIndexPath({Screen::kSummarySection, 0})));
        EXPECT_EQ(details->tableView()->rectForHeaderInSection(Screen::kSummarySection).size.height, 20);

        // The quota's own services asked; one stored source quota; its fee as an extra cost.
        auto requests = server.requests();
        // The search runs from the end of the log, so on the second visit it meets the newest
        // graph request first, although those of the first visit are still listed.
        auto asked = *std::find_if(requests.rbegin(), requests.rend(),
                                   [](const auto& r) { return r.path == "/b2css/dk/usageinfo/graphData"; });
        EXPECT_EQ(asked.path, "/b2css/dk/usageinfo/graphData");
        // Comparing the whole list, not a single value, also shows that serviceId was sent exactly
        // once.
        EXPECT_EQ(asked.queryValues("serviceId"), std::vector<std::string>{"PP_MAX50"});
        EXPECT_EQ(asked.queryValue("unit"), "BYTE");
        EXPECT_EQ(rows(details, Screen::kSourceQuotaSection), 1);
        ASSERT_EQ(rows(details, Screen::kExtraCostSection), 1);
        EXPECT_EQ(rowTitle(details, Screen::kExtraCostSection, 0), "Monthly fee Max 50 GB");

        // Opening the quota again replaces the stored graph instead of adding one.
        EXPECT_EQ(graphGroupsOf(owner), 1u);
        // Popping without animation puts the overview back on top at once, ready for the next
        // visit's lookup and tap.
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
}

// The details of every quota of the demo owner's number, read to the end: the summary's dark texts stand out
// from the category's colour, no text is cut short or drawn on another (the text messages' long unit), and the
// extra-cost rows keep their texts inside their 30 points.
TEST_F(QuotaUsageDetailsTest, EveryQuotasDetailsReadWholeToTheirEnd) {
    UserDefaults::standard()->registerDefaults(Value{{"BRAND_NAME", "Varko"}});  // postpaid units in words
    auto owner = logIn();
    ASSERT_TRUE(owner);
    configure(Value{{"showUsageGraph", true}, {"showTimestamp", true}, {"supportQuotaDetailsPage", true}});
    using Rule = DrawnScreenFinding::Rule;
    TestDriver driver;
    bool smsSeen = false;
    for (auto& quota : QuotaManager::simpleQuotasFromQuotas(owner->balance()->Quotas())) {
        SCOPED_TRACE(quota->Category.value_or(""));
        smsSeen |= quota->Category == std::optional<std::string>("SMS");
        auto screen = screenFor(owner, quota);
        host(screen);
        settle([] { return true; });
        auto table = screen->tableView();
        // Fetched while the table is still at its top, where the summary row is on screen.
        auto summary =
            std::dynamic_pointer_cast<QuotaSummaryCell>(table->cellForRowAtIndexPath({Screen::kSummarySection, 0}));
        ASSERT_TRUE(summary);
        // Taken in window coordinates before scrolling. The contrast check at the end uses it as a
        // band, which is valid only once the table is back at offset zero.
        const Rect summaryFrame = summary->convertRectToView(summary->bounds(), nullptr);
        // Each pass checks what is drawn at the present offset and then scrolls on. The loop ends
        // early when a scroll no longer moves the table, so six is an upper limit and short
        // details stop after one or two passes.
        for (int screenful = 0; screenful < 6; ++screenful) {
            runUntilIdle();
            EXPECT_EQ(testsupport::drawnFindings(*window, {Rule::CutShort, Rule::Overlap}), "")
                << "screenful " << screenful;
            // Only summary and source quota cells are asked for whole text here. The cost rows are
            // checked by geometry below, and the window-wide findings above cover what is drawn
            // elsewhere.
            for (auto& cell : table->visibleCells()) {
                if (!std::dynamic_pointer_cast<QuotaSummaryCell>(cell) &&
                    !std::dynamic_pointer_cast<QuotaDetailsCell>(cell))
                    continue;
                // The search covers the whole window, so it is narrowed to labels inside this
                // cell. Hidden labels are left out because nobody reads them.
                for (auto& label : TestDriver(window).findAll([&](View& v) {
                         return dynamic_cast<Label*>(&v) && v.isDescendantOfView(cell.get()) && !v.isHidden();
                     }))
                    EXPECT_TRUE(testsupport::showsWholeText(dynamic_cast<Label&>(*label))) << "screenful " << screenful;
            }
            for (int row = 0; row < rows(screen, Screen::kExtraCostSection); ++row) {
                auto cell = table->cellForRowAtIndexPath({Screen::kExtraCostSection, row});
                // A row that is not on screen has no cell. It is skipped now and checked in the
                // screenful where it appears.
                if (!cell) continue;
                for (auto& label : {std::dynamic_pointer_cast<PackageCell>(cell)->titleLabel(),
                                    std::dynamic_pointer_cast<PackageCell>(cell)->amountLabel()})
                    EXPECT_TRUE(cell->bounds().containsRect(label->convertRectToView(label->bounds(), cell.get())))
                        << label->text();
            }
            const double before = table->contentOffset().y;
            // Eight turns of 40 make one step of 320, small enough to be followed by another look
            // at the rows in between.
            for (int turn = 0; turn < 8; ++turn) driver.scrollWheel(table, Point{0, -40});
            runUntilIdle();
            if (table->contentOffset().y == before) break;
        }
        // Back to the top, so that the summary is drawn where summaryFrame was measured.
        table->setContentOffset({0, 0}, false);
        runUntilIdle();
        // The summary's texts: no contrast finding in its band.
        auto picture = Renderer::imageOfView(*window, 1);
        for (const auto& finding : DrawnScreenCheck::check(*window, *picture))
            if (finding.rule == Rule::Contrast && summaryFrame.containsRect(finding.frame))
                ADD_FAILURE() << finding.description();
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
    // The loop would pass just as well if the demo data had no text message quota. This makes sure
    // that the long unit was really among the cases read.
    EXPECT_TRUE(smsSeen);
}

// With the setting off, the screen must not even ask for the graph, which is a stronger claim than
// an absent graph row.
TEST_F(QuotaUsageDetailsTest, WithoutTheGraphSettingNothingIsAskedAndTheSummaryStandsAlone) {
    auto owner = logIn();
    configure(Value{{"showUsageGraph", false}});
    auto data = SimpleQuota::initWithQuota(*owner->balance()->Quotas().front());
    // Counted after the login and before the screen exists, so requests made by the login do not
    // matter and an equal count afterwards means that the screen sent none.
    const size_t before = requestsTo("GET", "/b2css/dk/usageinfo/graphData");
    auto screen = screenFor(owner, data);
    host(screen);
    settle([] { return true; });
    EXPECT_EQ(requestsTo("GET", "/b2css/dk/usageinfo/graphData"), before);
    EXPECT_EQ(rows(screen, Screen::kSummarySection), 1);
    // The header collapses to nothing here, whereas it is 20 high in the first test, with
    // showTimestamp on and points loaded.
    EXPECT_EQ(screen->tableView()->rectForHeaderInSection(Screen::kSummarySection).size.height, 0);
}

// Differs from the test before it in that the setting is on and the graph is asked for. The empty
// result must leave the screen as it would be without a graph.
TEST_F(QuotaUsageDetailsTest, AGraphWithoutPointsLeavesTheScreenWithoutGraphAndTitle) {
    // The prepaid number has no graph data.
    auto owner = logIn();
    configure(Value{{"showUsageGraph", true}});
    auto prepaid = EntitiesAggregator::shared()->subscriptionWithMSISDN("4520000002");
    // Checked in this order because each step is dereferenced by the next, and front() below needs
    // at least one quota.
    ASSERT_TRUE(prepaid && prepaid->balance() && !prepaid->balance()->Quotas().empty());
    auto screen = screenFor(prepaid, SimpleQuota::initWithQuota(*prepaid->balance()->Quotas().front()));
    host(screen);
    // Waits for the request, since a screen that has not asked yet would show the same single row
    // and empty title.
    settle([&] { return requestsTo("GET", "/b2css/dk/usageinfo/graphData") > 0; });
    EXPECT_EQ(rows(screen, Screen::kSummarySection), 1);
    EXPECT_TRUE(screen->dataPoints().empty());
    EXPECT_EQ(screen->title(), "");
}

// The demo's prepaid balance is written in the brand's currency, as the bill, balance and cost texts around it are
// (not in a currency code beside them).
TEST_F(QuotaUsageDetailsTest, TheDemoPrepaidBalanceIsWrittenInTheBrandsCurrency) {
    // Set before the login and before any amount is formatted, so the expected text and the cells'
    // texts use the same currency.
    UserDefaults::standard()->registerDefaults(Value{{"BRAND_NAME", "Varko DK"}, {"CURRENCY", "kr."}});
    logIn();
    auto prepaid = EntitiesAggregator::shared()->subscriptionWithMSISDN("4520000002");
    ASSERT_TRUE(prepaid && prepaid->balance() && !prepaid->balance()->Quotas().empty());
    auto quota = SimpleQuota::initWithQuota(*prepaid->balance()->Quotas().front());
    // Pins down the kind of quota the test is about. If the demo data changed to another allowance
    // type, the test would stop here and not fail later on a puzzling text.
    ASSERT_EQ(quota->allowanceType.value_or(""), "PAY_GO");
    // The expected amount comes from the app's own formatter, so it follows the CURRENCY setting
    // and the number format without repeating them here.
    const std::string brandAmount = SelfServiceFormatting::stringToCurrencyString("112.50", false);
    auto summary = QuotaSummaryCell::cell();
    summary->setSubscription(prepaid);
    summary->setQuota(*quota);
    // A backward search from position 0 can match only at the very start, so the result 0 means
    // "begins with the amount and a space" and a currency elsewhere in the text does not count.
    EXPECT_EQ(summary->quotaUsedLabel()->text().rfind(brandAmount + " ", 0), 0u) << summary->quotaUsedLabel()->text();
    auto source = QuotaDetailsCell::cell();
    source->setSubscription(prepaid);
    source->setQuota(prepaid->balance()->Quotas().front());
    for (auto& label : source->valueLabels())
        if (!label->isHidden()) {
            // The space in front is part of the search: the currency has to follow something, as
            // in an amount, and cannot open the text.
            EXPECT_NE(label->text().find(" kr."), std::string::npos) << label->text();
        }
}

// Runs every case through the same steps: build a subscription with the products the flags ask
// for, compare the buy rows, tap one and look at the page that opens.
TEST_F(QuotaUsageDetailsTest, TheBuySectionOffersUpgradesAndTopUpsAndOpensTheRightPage) {
    configure();
    // One combination of offers and what the buy section makes of it. The three flags decide which
    // products are created, and titles lists the expected rows in order. One kind of top-up leads
    // straight to its list, while both kinds lead to a page where the type is chosen.
    struct Case {
        const char* name;
        bool upgrade, local, roaming;
        std::vector<std::string> titles;
        // The value -1 goes with an empty section and ends the case after the comparison of
        // titles, so the two fields below are not read then.
        int tapped;                  // row tapped
        const char* opened;          // class of the pushed screen
        const char* topUpsTitleKey;  // the top-up list's title, when that is opened
    };
    const Case cases[] = {
        {"neither", false, false, false, {}, -1, nullptr, nullptr},
        {"upgrades only",
         true,
         false,
         false,
         {localized("UPGRADE PACKAGES")},
         0,
         "UpgradePackagesViewController",
         nullptr},
        {"domestic top-ups only",
         false,
         true,
         false,
         {localized("BUY_DATA")},
         0,
         "TopUpsViewController",
         "BUY_MOBILE_DATA"},
        {"roaming top-ups only",
         false,
         false,
         true,
         {localized("BUY_DATA")},
         0,
         "TopUpsViewController",
         "BUY_ROAMING_DATA"},
        {"both",
         true,
         true,
         true,
         {localized("UPGRADE PACKAGES"), localized("BUY_DATA")},
         1,
         "TopUpTypesViewController",
         nullptr},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a number of its own, 4599000010 to 4599000014, because all cases share
        // one store and their records would otherwise mix.
        const std::string msisdn = "45990000" + std::to_string(10 + n++);
        auto s = subscription(msisdn);
        s->setSubscriptionType(std::string("PLAN_A"));
        s->setBalance(context()->insertNewObject<Balance>(Balance::kEntityName));
        product("PLAN_A", "true", "PRICE_PLAN")->setSubscription(s);
        // PLAN_B alone brings the upgrade row. PLAN_A is the subscription's own type and must not
        // be offered, which the check for exactly one upgrade product confirms later.
        if (c.upgrade) product("PLAN_B", "false", "DATA_PLAN")->setSubscription(s);
        std::vector<std::string> local, roaming;
        // One body serves both kinds of top-up, with a pointer to the list each id goes into. The
        // number is part of the id, so the domestic case creates LOCAL_4599000012 and the roaming
        // case ROAM_4599000013.
        for (auto [wanted, id, list] :
             {std::tuple{c.local, "LOCAL_" + msisdn, &local}, std::tuple{c.roaming, "ROAM_" + msisdn, &roaming}}) {
            if (!wanted) continue;
            auto p = product(id, "false", "TOPUP");
            // The same category as the quota built below, so the top-ups fit the quota whose
            // details are shown.
            p->setQuotaType(std::string("DATA"));
            p->setSubscription(s);
            // Apart from the id the two kinds of product are created alike. Kept in separate
            // lists, their ids end up on the domestic or the roaming content page.
            list->push_back(id);
        }
        import("<content><locations>" + topUpLinks("localdatatopuplist", local) +
               topUpLinks("roamingdatatopuplist", roaming) + "</locations></content>");
        auto q = context()->insertNewObject<Quota>(Quota::kEntityName);
        q->setCategory(std::string("DATA"));
        q->setUnit(std::string("BYTE"));
        q->setAllowanceType(std::string("QUOTA"));
        s->balance()->addQuotasObject(q);

        auto screen = screenFor(s, SimpleQuota::initWithQuota(*q));
        host(screen);
        // Collected into one list so that a single comparison covers the number of rows, their
        // texts and their order.
        std::vector<std::string> titles;
        for (int row = 0; row < rows(screen, Screen::kBuySection); ++row)
            titles.push_back(rowTitle(screen, Screen::kBuySection, row));
        EXPECT_EQ(titles, c.titles);
        if (c.tapped < 0) continue;
        TestDriver(window).selectRow(screen->tableView(), {Screen::kBuySection, c.tapped});
        runUntilIdle();
        auto opened = navigation->topViewController();
        // If the tap had pushed nothing, the details screen would still be on top, and the checks
        // below would describe the wrong screen.
        ASSERT_NE(opened, screen);
        EXPECT_EQ(opened->className(), c.opened);
        // The selection is cleared once the page has opened, so the row is not still highlighted
        // on return.
        EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
        // The opened page matches at most one of these casts; the class name compared above has
        // already settled which one it should be.
        if (auto upgrades = std::dynamic_pointer_cast<UpgradePackagesViewController>(opened)) {
            ASSERT_EQ(upgrades->products().size(), 1u);
            EXPECT_EQ(upgrades->products()[0]->ID(), "PLAN_B");
        }
        if (auto list = std::dynamic_pointer_cast<TopUpsViewController>(opened)) {
            // The title key is read only for a top-up list, so cases that open another page can
            // leave it null.
            EXPECT_EQ(list->screenTitle(), localized(c.topUpsTitleKey));
            // A list is opened only when one of the two flags is set, so the local flag alone
            // tells domestic from roaming.
            EXPECT_EQ(list->isLocalData(), c.local);
        }
        if (auto types = std::dynamic_pointer_cast<TopUpTypesViewController>(opened)) {
            EXPECT_EQ(types->localProducts().size(), 1u);
            EXPECT_EQ(types->roamingProducts().size(), 1u);
        }
    }
}

// Takes one hosted screen through three states: the first balance, a new balance with the old
// records deleted, and a newer balance whose predecessor's quota stays in the store. The screen
// keeps the quota it was given; its rows have to come from the balance the subscription has now.
TEST_F(QuotaUsageDetailsTest, SourceQuotasAndCostRowsDeletedByARefreshAreReadAgain) {
    configure(Value{{"showUsageGraph", true}});
    auto s = subscription("4599000001");
    auto balance = context()->insertNewObject<Balance>(Balance::kEntityName);
    s->setBalance(balance);
    // The unit is the same for every quota added, so the category alone decides which of them
    // belong together.
    auto addQuota = [&](const char* category, const char* service) {
        auto q = context()->insertNewObject<Quota>(Quota::kEntityName);
        q->setCategory(std::string(category));
        q->setUnit(std::string("BYTE"));
        q->setUsed(std::string("1"));
        q->setServiceIDs(Value::array({service}));
        balance->addQuotasObject(q);
        return q;
    };
    auto first = addQuota("DATA", "S1");
    addQuota("DATA", "S2");
    addQuota("DATA", "S3");
    // Shares its service and unit with the first quota and differs only in category. It must stay
    // out, which is why three source rows are expected and not four.
    addQuota("VOICE", "S1");
    auto detail = context()->insertNewObject<BalanceDetail>(BalanceDetail::kEntityName);
    balance->addBalanceDetailsObject(detail);
    auto cost = context()->insertNewObject<BalanceDetailRow>(BalanceDetailRow::kEntityName);
    cost->setRowDescription(std::string("Extra data"));
    cost->setAmount(std::string("10.00"));
    // The service belongs to the second quota, not to the one the screen was built from. The cost
    // row is found only if the services of all source quotas are gathered.
    cost->setServiceIDs(Value::array({"S2"}));
    detail->addBalanceDetailRowsObject(cost);
    context()->save();

    auto merged = SimpleQuota::initWithQuota(*first);
    auto screen = screenFor(s, merged);
    host(screen);
    // Three stored quotas of the category and unit; one cost row under their services, with its header.
    EXPECT_EQ(rows(screen, Screen::kSourceQuotaSection), 3);
    EXPECT_EQ(rows(screen, Screen::kExtraCostSection), 1);
    EXPECT_EQ(screen->tableView()->rectForHeaderInSection(Screen::kExtraCostSection).size.height, 32);

    // A refresh replaces the balance: the screen reads the new one instead of the deleted records.
    auto held = balance->Quotas();
    context()->deleteObject(balance);
    for (auto& q : held) context()->deleteObject(q);
    context()->deleteObject(detail);
    context()->deleteObject(cost);
    // The new balance gets a quota of the same category and unit but no cost details, so one
    // source row stays and the extra-cost section has to empty, header included.
    auto fresh = context()->insertNewObject<Balance>(Balance::kEntityName);
    s->setBalance(fresh);
    auto again = context()->insertNewObject<Quota>(Quota::kEntityName);
    again->setCategory(std::string("DATA"));
    again->setUnit(std::string("BYTE"));
    fresh->addQuotasObject(again);
    context()->save();
    screen->tableView()->reloadData();
    runUntilIdle();  // the reloaded rows are laid out before one is read
    EXPECT_EQ(rows(screen, Screen::kSourceQuotaSection), 1);
    EXPECT_EQ(rows(screen, Screen::kExtraCostSection), 0);
    EXPECT_EQ(screen->tableView()->rectForHeaderInSection(Screen::kExtraCostSection).size.height, 0);
    auto row = std::dynamic_pointer_cast<QuotaDetailsCell>(
        screen->tableView()->cellForRowAtIndexPath({Screen::kSourceQuotaSection, 0}));
    ASSERT_TRUE(row);
    // Compares the record itself. The deleted quotas had the same category and unit, so matching
    // texts would not prove that the row has moved on to the new one.
    EXPECT_EQ(row->quota(), again);

    // The data layer replaces a balance without deleting its quotas: those are no longer the subscription's either.
    auto newer = context()->insertNewObject<Balance>(Balance::kEntityName);
    // Only the balance goes. Its quota remains in the store with a fitting category and unit, so a
    // lookup by those fields alone would still find it; the expected count is zero.
    context()->deleteObject(fresh);
    s->setBalance(newer);
    screen->tableView()->reloadData();
    EXPECT_EQ(rows(screen, Screen::kSourceQuotaSection), 0);
}

// The extra-cost rows and the buy rows share their reuse identifier. A reload hands the cost row the buy row's
// cell: it shows its cost without the buy row's chevron, grey and selection. The next reload hands that cell back
// to the buy row, which gets its chevron, bold purple title and selection again.
TEST_F(QuotaUsageDetailsTest, CostAndBuyRowsHandedEachOthersCellsShowOnlyTheirOwnParts) {
    configure();
    auto s = subscription("4599000002");
    s->setSubscriptionType(std::string("PLAN_A"));
    auto balance = context()->insertNewObject<Balance>(Balance::kEntityName);
    s->setBalance(balance);
    product("PLAN_A", "true", "PRICE_PLAN")->setSubscription(s);
    // The second plan gives the section its one buy row. With a single cost row beside it, there
    // are just two cells of the shared kind to follow.
    product("PLAN_B", "false", "DATA_PLAN")->setSubscription(s);
    auto q = context()->insertNewObject<Quota>(Quota::kEntityName);
    q->setCategory(std::string("DATA"));
    q->setUnit(std::string("BYTE"));
    // The cost row below carries the same service, which is what brings it into the extra-cost
    // section.
    q->setServiceIDs(Value::array({"S1"}));
    balance->addQuotasObject(q);
    auto detail = context()->insertNewObject<BalanceDetail>(BalanceDetail::kEntityName);
    balance->addBalanceDetailsObject(detail);
    auto cost = context()->insertNewObject<BalanceDetailRow>(BalanceDetailRow::kEntityName);
    cost->setRowDescription(std::string("Extra data"));
    cost->setAmount(std::string("10.00"));
    cost->setServiceIDs(Value::array({"S1"}));
    detail->addBalanceDetailRowsObject(cost);
    context()->save();

    auto screen = screenFor(s, SimpleQuota::initWithQuota(*q));
    host(screen);
    auto table = screen->tableView();
    const IndexPath costPath{Screen::kExtraCostSection, 0}, buyPath{Screen::kBuySection, 0};
    // This pointer is held through both reloads, so the test can tell by identity which row the
    // cell serves.
    auto buyCell = std::dynamic_pointer_cast<PackageCell>(table->cellForRowAtIndexPath(buyPath));
    ASSERT_TRUE(buyCell);
    // Cells are handed out while the rows are laid out, so a reload counts as done only when the
    // pending work has run.
    auto reload = [&] {
        table->reloadData();
        runUntilIdle();
    };
    reload();
    auto costCell = std::dynamic_pointer_cast<PackageCell>(table->cellForRowAtIndexPath(costPath));
    // Without this check the ones below could pass on a cell that had never been a buy row and so
    // had nothing to clear.
    ASSERT_EQ(costCell, buyCell) << "the reload hands the cost row the buy row's cell";
    EXPECT_EQ(costCell->titleLabel()->text(), "Extra data");
    EXPECT_TRUE(costCell->rightArrowView()->isHidden());
    EXPECT_EQ(costCell->selectionStyle(), TableViewCellSelectionStyle::None);
    // Compared as optionals, so a cell without any background colour passes too; only the buy
    // row's grey is ruled out.
    EXPECT_NE(costCell->backgroundColor(), std::optional<Color>(SelfServiceColors::selfServiceGreyCellColor()));

    // The opposite direction: what the cost row switched off has to be switched on again, not
    // merely left as it was.
    reload();
    auto buy = std::dynamic_pointer_cast<PackageCell>(table->cellForRowAtIndexPath(buyPath));
    ASSERT_EQ(buy, buyCell) << "and the next one hands it back to the buy row";
    EXPECT_EQ(buy->titleLabel()->text(), localized("UPGRADE PACKAGES"));
    EXPECT_FALSE(buy->rightArrowView()->isHidden());
    EXPECT_EQ(buy->titleLabel()->textColor(), SelfServiceColors::selfServicePurpleColor());
    EXPECT_EQ(buy->selectionStyle(), TableViewCellSelectionStyle::Default);
}

}  // namespace
