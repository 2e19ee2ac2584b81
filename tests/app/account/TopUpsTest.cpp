#include "app/account/SelectServiceCell.h"
#include "app/account/TopUpTypesViewController.h"
#include "app/account/TopUpsViewController.h"
#include "app/look/SelfServiceColors.h"
#include "app/overview/PackageCell.h"
#include "app/overview/ScreenInputs.h"
#include "app/screenbase/HeaderView.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/PresentationAnimator.h"
#include "tests/app/account/AccountTestSupport.h"
#include "tests/support/WholeText.h"

using namespace platform;

namespace {

std::string localized(const std::string& key) { return localizedString(key, ""); }

// The position also serves as the section title and as the start of each link title: position
// "top" with count 3 gives links "top 0" to "top 2", which tests look up by text. Nothing is
// escaped, so arguments must be plain text.
std::string contentLinks(const std::string& page, const std::string& position, int count) {
    std::string xml = "<location page=\"" + page + "\" position=\"" + position + "\" title=\"" + position + "\">";
    for (int i = 0; i < count; ++i)
        xml += "<link><type>inAppHtml</type><title>" + position + " " + std::to_string(i) +
               "</title><pageUrl>https://x.example/" + std::to_string(i) + "</pageUrl></link>";
    return xml + "</location>";
}

// Links keep the order of the given IDs, and that is the order the list screen is expected to
// show. An ID need not exist in the store; this is how a test offers a product that is missing.
std::string topUpLinks(const std::string& page, const std::vector<std::string>& ids) {
    std::string xml = "<location page=\"" + page + "\" position=\"topup\" title=\"T\">";
    for (auto& id : ids)
        xml += "<link><title>" + id + "</title><type>service</type><serviceUrl>product?id=" + id +
               "</serviceUrl><priority>normal</priority></link>";
    return xml + "</location>";
}

class TopUpsTest : public AccountTest {
protected:
    // A subscription of the local store with two domestic and one roaming top-up, and content around them.
    std::shared_ptr<Subscription> localSubscription(const std::string& moreContent = "") {
        // Whatever is passed as moreContent lands inside the locations element, so it must consist
        // of whole location elements.
        auto s = subscription("4599");
        // The products are stored with LOCAL_1 first, while the page content below names LOCAL_2
        // first and adds an unknown MISSING. The two orders differ on purpose for the checks: a
        // list of LOCAL_2, LOCAL_1 can then come from the content alone.
        for (const char* id : {"LOCAL_1", "LOCAL_2", "ROAM_1"}) {
            auto p = product(id, "false", "DATA_PLAN");
            p->setPrice(std::string("49.00"));
            p->setLongDescr(std::string("Long text of ") + id);
            p->setShortDescr(std::string("Short text of ") + id);
            p->setSubscription(s);
        }
        import("<content><locations>" + topUpLinks("localdatatopuplist", {"LOCAL_2", "MISSING", "LOCAL_1"}) +
               topUpLinks("roamingdatatopuplist", {"ROAM_1"}) + contentLinks("localdatatopuplist", "top", 2) +
               contentLinks("localdatatopuplist", "bottom", 1) + contentLinks("roamingdatatopuplist", "bottom", 1) +
               moreContent + "</locations></content>");
        return s;
    }

    // The list screen made by class name as the overview makes it.
    std::shared_ptr<TopUpsViewController> listNamed(const std::function<void(ScreenInputs&)>& give) {
        auto screen =
            std::dynamic_pointer_cast<TopUpsViewController>(ScreenInputs::screenNamed("TopUpsViewController"));
        EXPECT_TRUE(screen);
        // The inputs are set before the screen is handed back, so they are there when the caller
        // hosts or pushes it.
        if (screen) give(*screen);
        return screen;
    }

    // A product without an ID becomes an empty string instead of being skipped, so the result has
    // as many entries as the list.
    static std::vector<std::string> ids(const std::vector<std::shared_ptr<Product>>& products) {
        std::vector<std::string> out;
        for (auto& p : products) out.push_back(p->ID().value_or(""));
        return out;
    }

    // The braces take the section first and the row second, the reverse of IndexPath::make. The
    // result is null when there is no cell or it is of another class. Tests ask again after a
    // reload, since the row may then be another object.
    std::shared_ptr<SelectServiceCell> productRow(const std::shared_ptr<TopUpsViewController>& screen, int row) {
        return std::dynamic_pointer_cast<SelectServiceCell>(
            screen->tableView()->cellForRowAtIndexPath({TopUpsViewController::kProductSection, row}));
    }
};

TEST_F(TopUpsTest, TheListShowsThePagesProductsBetweenItsContentAndReplacesAnOpenersProducts) {
    auto s = localSubscription();
    auto local = listNamed([&](ScreenInputs& in) {
        in.setSubscription(s);
        in.setIsLocalData(true);
        in.setScreenTitle(localized("BUY_MOBILE_DATA"));
        // A roaming product is handed in as the opener's list; it must be gone once the screen has
        // read its own page.
        in.setSectionsData({EntitiesAggregator::shared()->productWithID("ROAM_1", "4599")});
    });
    host(local);
    EXPECT_EQ(local->title(), localized("BUY_MOBILE_DATA"));
    EXPECT_EQ(ids(local->sectionsData()), (std::vector<std::string>{"LOCAL_2", "LOCAL_1"}));  // content order
    // An index of -1 means that no product row is expanded.
    EXPECT_EQ(local->selectedIndex(), -1);
    auto table = local->tableView();
    // The sections are the top content, one row with the current packages, the products and the
    // bottom content, here with 2, 1, 2 and 1 rows.
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    EXPECT_EQ(table->numberOfRowsInSection(2), 2);
    EXPECT_EQ(table->numberOfRowsInSection(3), 1);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 60);
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 1}).height(), 72);
    EXPECT_EQ(table->rectForRowAtIndexPath({3, 0}).height(), 60);
    const std::string header = SelfServiceFormatting::allCurrentPackagesStringForSubscription(s, true, true);
    // The row height is worked out from the very text the cell shows, so the height and the title
    // are checked against one string.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), PackageCell::heightWithContentString(header));
    auto headerRow = std::dynamic_pointer_cast<PackageCell>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(headerRow);
    EXPECT_EQ(headerRow->titleLabel()->text(), header);
    auto row = productRow(local, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleLabel()->text(), "Name of LOCAL_2");
    EXPECT_EQ(row->subtitleLabel()->text(), "Short text of LOCAL_2");
    EXPECT_EQ(row->priceLabel()->text(), "49.00");
    EXPECT_EQ(row->moreDetailsButton()->titleForState(ControlStateNormal), localized("BUY_DATA"));
    EXPECT_EQ(row->navigationController(), navigation);

    // No local flag: the roaming page; no title: the base screen's title image.
    auto roaming = listNamed([&](ScreenInputs& in) { in.setSubscription(s); });
    push(roaming);
    EXPECT_FALSE(roaming->isLocalData());
    EXPECT_EQ(ids(roaming->sectionsData()), std::vector<std::string>{"ROAM_1"});
    EXPECT_EQ(roaming->title(), "");
    // The roaming page has bottom content but no top content, so section 0 stays in place with no
    // rows.
    EXPECT_EQ(roaming->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(roaming->tableView()->numberOfRowsInSection(3), 1);

    // Nothing on offer for a subscription without stored top-ups: the header row and the content remain.
    auto other = listNamed([&](ScreenInputs& in) {
        in.setSubscription(subscription("4598"));
        in.setIsLocalData(true);
    });
    push(other);
    // The page still names LOCAL_2 and LOCAL_1, but those products belong to subscription 4599, so
    // 4598 has nothing to show.
    EXPECT_EQ(other->tableView()->numberOfRowsInSection(2), 0);
    EXPECT_EQ(other->tableView()->numberOfRowsInSection(1), 1);
    EXPECT_EQ(other->tableView()->numberOfRowsInSection(0), 2);
}

// A product row shows its name, price and short description whole: a description of one line and one of two
// lines fit beside the arrow, without running into the price.
TEST_F(TopUpsTest, AProductRowShowsItsTextsWhole) {
    for (const char* shortText :
         {"5 GB extra until the end of the month", "1 GB of data abroad for 30 days in every country of the union"}) {
        SCOPED_TRACE(shortText);
        // The ID is made from the text's length, P_37 for the first text and P_61 for the second,
        // so each round works on its own product.
        auto p = product(std::string("P_") + std::to_string(std::string(shortText).size()), "false", "TOPUP");
        p->setName(std::string("Extra 5 GB"));
        p->setPrice(std::string("149.00"));
        p->setShortDescr(std::string(shortText));
        auto row = SelectServiceCell::cell();
        ASSERT_TRUE(row);
        row->setProduct(p);
        for (auto label : {row->titleLabel(), row->priceLabel(), row->subtitleLabel()})
            EXPECT_TRUE(testsupport::showsWholeText(*label));
        // Whole texts could still be drawn over each other, so the frames are compared too, and
        // the description must end within the height of a closed row.
        EXPECT_FALSE(row->subtitleLabel()->frame().intersects(row->priceLabel()->frame()));
        EXPECT_LE(row->subtitleLabel()->frame().maxY(), SelectServiceCell::kCollapsedHeight);
    }
}

TEST_F(TopUpsTest, AtMostOneProductRowIsExpandedAndASecondTapCollapsesIt) {
    auto s = localSubscription();
    auto screen = listNamed([&](ScreenInputs& in) {
        in.setSubscription(s);
        in.setIsLocalData(true);
    });
    host(screen);
    auto table = screen->tableView();
    auto height = [&](int row) { return table->rectForRowAtIndexPath({2, row}).height(); };
    // Each step gives the row to tap, the selected index expected afterwards and the heights of
    // both rows. Tapping 0 opens it (232 and 72), tapping 1 moves the expansion there (72 and
    // 232), tapping 1 again closes it (index -1, both 72), and the last tap shows that a row opens
    // again after everything was closed.
    struct Step {
        int tapped, selected;
        double first, second;
    } steps[] = {{0, 0, 232, 72}, {1, 1, 72, 232}, {1, -1, 72, 72}, {0, 0, 232, 72}};
    for (auto& step : steps) {
        SCOPED_TRACE(step.tapped);
        ASSERT_TRUE(TestDriver(window).selectRow(table, {2, step.tapped}));
        // The checks wait until the reload delay has passed, so they see the list as it stands
        // after the reload and not halfway through the change.
        advance(TopUpsViewController::kReloadDelay);
        runUntilIdle();
        EXPECT_EQ(screen->selectedIndex(), step.selected);
        EXPECT_EQ(height(0), step.first);
        EXPECT_EQ(height(1), step.second);
        for (int row = 0; row < 2; ++row) {
            auto cell = productRow(screen, row);
            ASSERT_TRUE(cell);
            // With a selected index of -1 this is false for both rows, so the checks below then
            // expect two closed ones.
            const bool expanded = row == step.selected;
            EXPECT_EQ(cell->serviceSelected(), expanded);
            EXPECT_EQ(cell->height(), expanded ? 232 : 72);
            EXPECT_EQ(cell->descriptionView()->isHidden(), !expanded);
            // The divider and the description take turns: a closed row shows the divider, an open
            // one the description.
            EXPECT_EQ(cell->dividerView()->isHidden(), expanded);
            EXPECT_EQ(cell->titleLabel()->textColor(),
                      expanded ? Color::whiteColor() : SelfServiceColors::selfServicePurpleColor());
            EXPECT_EQ(*cell->titleView()->backgroundColor(),
                      expanded ? Color::rgba255(101, 45, 134) : Color::white(0.96));
        }
    }
    // Content rows do not expand anything.
    TestDriver(window).selectRow(table, {0, 0});
    runUntilIdle();
    // Row 0 is still open from the last step, so the tap on a content row neither closed it nor
    // moved the expansion.
    EXPECT_EQ(screen->selectedIndex(), 0);
}

// In a shown window a product row opens with its animation: half way it stands between its closed and its open
// height, and the row under it moves down with it; at the end both are where the model has them.
TEST_F(TopUpsTest, AProductRowOpensWithItsAnimation) {
    auto s = localSubscription();
    auto screen = listNamed([&](ScreenInputs& in) {
        in.setSubscription(s);
        in.setIsLocalData(true);
    });
    host(screen);
    // The animator is shared between tests, which is why it is switched off again at the end of
    // this one.
    PresentationAnimator::shared()->setEnabled(true);
    auto table = screen->tableView();
    auto first = productRow(screen, 0), second = productRow(screen, 1);
    ASSERT_TRUE(first && second);
    // Taken before the tap, because the tap moves the second row's frame straight to its final
    // place.
    const double secondTop = second->frame().minY();
    ASSERT_TRUE(TestDriver(window).selectRow(table, {2, 0}));
    EXPECT_EQ(productRow(screen, 0), first) << "the row itself opens";
    // The frame has its final height as soon as the row is tapped; what is seen on the way there
    // comes from the animator's values.
    EXPECT_EQ(first->frame().height(), SelectServiceCell::kExpandedHeight);
    advance(TopUpsViewController::kExpandDuration / 2);
    const auto halfWay = PresentationAnimator::shared()->valuesOf(*first).bounds.height();
    // The margin of 10 keeps a row that has not started, or is already done, from passing: between
    // heights of 72 and 232 the value must lie above 82 and below 222.
    EXPECT_GT(halfWay, SelectServiceCell::kCollapsedHeight + 10);
    EXPECT_LT(halfWay, SelectServiceCell::kExpandedHeight - 10);
    const auto secondCentre = PresentationAnimator::shared()->valuesOf(*second).center.y;
    // The starting centre is worked out from the old top plus half the closed height, while the
    // frame's own centre is already the final one. The shown centre must be at least 10 away from
    // both.
    EXPECT_GT(secondCentre, secondTop + second->frame().height() / 2 + 10);
    EXPECT_LT(secondCentre, second->center().y - 10);
    // Together with the first half this goes well past the end of the animation.
    advance(TopUpsViewController::kExpandDuration);
    runUntilIdle();
    auto opened = productRow(screen, 0);  // the list has been reloaded meanwhile
    ASSERT_TRUE(opened);
    EXPECT_EQ(PresentationAnimator::shared()->valuesOf(*opened).bounds.height(), SelectServiceCell::kExpandedHeight);
    PresentationAnimator::shared()->setEnabled(false);
}

TEST_F(TopUpsTest, TheDescriptionCarriesAPriceLineButNotForBrandDalmor) {
    auto p = product("P", "false", "DATA_PLAN");
    // The text is built from two parts that each bring their own line break: a non-empty
    // description adds one after itself, and a non-empty price adds "\nPrice ..." except for
    // Dalmor. So both parts give a blank line between them, an empty description leaves just the
    // price's break, and an empty price leaves just the description's.
    struct Case {
        const char *brand, *longDescr, *price, *expected;
    } cases[] = {
        {"Varko", "Five more GB.", "49.00", "Five more GB.\n\nPrice 49.00"},
        {"Varko", "", "49.00", "\nPrice 49.00"},
        {"Varko", "Five more GB.", "", "Five more GB.\n"},
        {"Dalmor", "Five more GB.", "49.00", "Five more GB.\n"},
        {"Varko", "100% %@ more", "4%@", "100% %@ more\n\nPrice 4%@"},  // outside text is never a format
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The brand is read from the user defaults when the text is made, so it has to be set
        // before each call.
        UserDefaults::standard()->setString(SelfServiceFormatting::kBrandNameKey, c.brand);
        p->setLongDescr(std::string(c.longDescr));
        p->setPrice(std::string(c.price));
        EXPECT_EQ(SelectServiceCell::descriptionText(*p), c.expected);
    }
    // The same product again leaves the row as it is.
    auto row = SelectServiceCell::cell();
    row->setProduct(p);
    // The hand-set title serves as a marker: if the second setProduct filled the row again, it
    // would be overwritten.
    row->titleLabel()->setText("changed");
    row->setProduct(p);
    EXPECT_EQ(row->titleLabel()->text(), "changed");
}

TEST_F(TopUpsTest, DalmorListsThePackagesWithoutProductQuotas) {
    UserDefaults::standard()->setString(SelfServiceFormatting::kBrandNameKey, "Dalmor");
    auto s = localSubscription();
    auto screen = TopUpsViewController::create();
    screen->setSubscription(s);
    // The last argument is false here, where the list test passes true for the same header text
    // under another brand.
    EXPECT_EQ(screen->currentPackagesText(),
              SelfServiceFormatting::allCurrentPackagesStringForSubscription(s, true, false));
}

class TopUpPurchaseTest : public TopUpsTest {
protected:
    // The owner's domestic top-up list over the overview stand-in, its only row expanded.
    std::shared_ptr<SelectServiceCell> openOwnersList() {
        owner = logIn();
        EXPECT_TRUE(owner);
        import("<content><locations>" + topUpLinks("localdatatopuplist", {"TOPUP_DATA_5GB"}) +
               "</locations></content>");
        // The overview lies beneath the list so that a finished purchase has a screen to return
        // to; the stack then shrinks from two controllers to one.
        host(accounttest::OverviewViewController::create());
        screen = TopUpsViewController::create();
        screen->setSubscription(owner);
        screen->setIsLocalData(true);
        push(screen);
        EXPECT_EQ(screen->sectionsData().size(), 1u);
        TestDriver(window).selectRow(screen->tableView(), {2, 0});
        advance(1);
        runUntilIdle();
        // The row is fetched after the tap has settled, so callers hold the cell that stands in
        // the expanded list. It may be null, which the tests check first.
        return productRow(screen, 0);
    }
    std::shared_ptr<Subscription> owner;
    std::shared_ptr<TopUpsViewController> screen;
};

TEST_F(TopUpPurchaseTest, APurchaseIsConfirmedSentAndReturnsToTheReloadedOverview) {
    auto row = openOwnersList();
    ASSERT_TRUE(row);
    // Set by hand so that the check after the purchase can tell whether the flag was reset.
    owner->setProductsLoaded(true);
    // Logging in and opening the list leave requests and events behind; clearing them makes the
    // counts below cover the purchase alone.
    server.clearRequests();
    events.clear();
    ASSERT_TRUE(TestDriver(window).tap(row->moreDetailsButton()));
    runUntilIdle();
    EXPECT_EQ(topAlertMessage(), localized("SUBSCRIPTION_CONFIRMATION"));  // the product has no text of its own
    EXPECT_EQ(alerts().back()->buttonAtIndex(1)->titleForState(ControlStateNormal), localized("BUY_DATA"));
    // Button 0 turns the purchase down, so nothing may have been sent; button 1, titled with
    // BUY_DATA, confirms it.
    tapAlertButton(0);
    EXPECT_EQ(requestsTo("PUT", "/b2css/dk/products"), 0u);

    TestDriver(window).tap(row->moreDetailsButton());
    runUntilIdle();
    tapAlertButton(1);
    // The overview update is the sign that the whole purchase is through. The alert, the stack and
    // the requests are checked after it, as they would not be settled earlier.
    ASSERT_TRUE(settle([&] { return delegate->overviewUpdates > 0; }));
    EXPECT_EQ(requestsTo("PUT", "/b2css/dk/products"), 1u);
    EXPECT_EQ(topAlertMessage(), localized("SUBSCRIBE_SUCCESS"));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    bool freshUsage = false;
    // Any one matching request is enough: usage must have been asked for with nocache set to true,
    // so the overview does not show figures from before the purchase.
    for (auto& request : server.requests())
        freshUsage |= request.path == "/b2css/dk/usageinfo" && request.queryValue("nocache") == "true";
    EXPECT_TRUE(freshUsage);
    EXPECT_EQ(owner->productsLoaded(), std::optional<bool>(true));  // a purchase leaves the product list as it is
    bool sent = false;
    // Just the start of the event is compared, up to the service name; what follows it is left
    // open.
    for (auto& event : events) sent |= event.starts_with(R"(Subscription change {"Service Name":"Extra 5 GB")");
    EXPECT_TRUE(sent) << testing::PrintToString(events);
}

TEST_F(TopUpPurchaseTest, FailuresKeepTheListAndPickTheirText) {
    auto row = openOwnersList();
    ASSERT_TRUE(row);
    // A product with its own confirmation text shows that text instead of the general one.
    row->product()->setSubscribeConfirm(std::string("Buy 5 GB now?"));
    // Status 503 leads to the service text and 500 to the network text.
    struct Case {
        int status;
        std::string text;
    } cases[] = {{503, "SUBSCRIPTION_FAILURE_SERVICE"}, {500, "SUBSCRIPTION_FAILURE_NETWORK"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.status);
        sandbox::OperatorFault fault;
        fault.status = c.status;
        // The fault is meant for a single request, so each round puts in its own and leaves
        // nothing for the next.
        fault.once = true;
        backEnd->injectFault("/b2css/dk/products", fault);
        TestDriver(window).tap(row->moreDetailsButton());
        runUntilIdle();
        EXPECT_EQ(topAlertMessage(), "Buy 5 GB now?");
        tapAlertButton(1);
        // The outcome of the wait is not checked here; if it runs out, the next line reports which
        // message was there instead.
        settle([&] { return topAlertMessage() == localized(c.text); });
        EXPECT_EQ(topAlertMessage(), localized(c.text));
        EXPECT_EQ(navigation->topViewController(), screen);
        // Closes the failure alert, so the next round starts from the list with the same row still
        // usable.
        tapAlertButton(0);
    }
    EXPECT_EQ(delegate->overviewUpdates, 0);
}

TEST_F(TopUpPurchaseTest, AChainEndingWhileThePurchaseRunsIsNoSuccess) {
    auto row = openOwnersList();
    ASSERT_TRUE(row);
    sandbox::OperatorFault slow;
    // The delay keeps the purchase unanswered while another subscription's products are loaded
    // from start to finish.
    slow.delaySeconds = 1.5;
    slow.once = true;
    backEnd->injectFault("/b2css/dk/products", slow);
    TestDriver(window).tap(row->moreDetailsButton());
    runUntilIdle();
    tapAlertButton(1);
    auto other = EntitiesAggregator::shared()->subscriptionWithMSISDN("4520000002");
    ASSERT_TRUE(other);
    storage()->loadAllProductsWithMSISDN("4520000002", false);
    ASSERT_TRUE(runUntil([&] { return other->productsLoaded() == std::optional<bool>(true); }));
    runUntilIdle();
    // The other load has ended by now, but the purchase has not: the list must still be on top and
    // the overview not updated.
    EXPECT_NE(topAlertMessage(), localized("SUBSCRIBE_SUCCESS"));
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(delegate->overviewUpdates, 0);

    // The purchase's own answer arrives later and is what brings the success text.
    ASSERT_TRUE(settle([&] { return delegate->overviewUpdates > 0; }));
    EXPECT_EQ(topAlertMessage(), localized("SUBSCRIBE_SUCCESS"));
}

TEST_F(TopUpPurchaseTest, AnotherChainsFailedSaveWhileThePurchaseRunsIsNotItsAnswer) {
    auto row = openOwnersList();
    ASSERT_TRUE(row);
    // The reply is held until it is released, so the purchase stays open for as long as the other
    // failure takes, without relying on a delay.
    server.holdReplies("/b2css/dk/products");
    TestDriver(window).tap(row->moreDetailsButton());
    runUntilIdle();
    tapAlertButton(1);
    // Waiting for the held reply makes sure that the purchase has reached the server before the
    // other save fails.
    ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }));
    // The failure is reported to the user with its own text, yet the list stays open because the
    // purchase is still waiting.
    EXPECT_EQ(failAnotherChainsSave("4520000002"), localized("SAVE_FAILED"));
    EXPECT_EQ(navigation->topViewController(), screen);

    server.releaseReplies("/b2css/dk/products");
    ASSERT_TRUE(settle([&] { return delegate->overviewUpdates > 0; }));
    EXPECT_EQ(topAlertMessage(), localized("SUBSCRIBE_SUCCESS"));
}

TEST_F(TopUpsTest, TheTypeScreenSizesItsTopTableAndOpensTheListOfTheChosenKind) {
    auto s = localSubscription(contentLinks("topuptypeselection", "top", 3) +
                               contentLinks("topuptypeselection", "bottom", 1));
    auto made = ScreenInputs::screenNamed("TopUpTypesViewController");
    auto types = std::dynamic_pointer_cast<TopUpTypesViewController>(made);
    ASSERT_TRUE(types);
    // The type screen takes its subscription through the same inputs as the list, and hands it on
    // to the list that it opens.
    ScreenInputs::inputsOf(made)->setSubscription(s);
    host(types);
    EXPECT_EQ(types->title(), localized("DATA_TYPES"));
    EXPECT_EQ(types->buyMobileLabel()->text(), localized("BUY_MOBILE_DATA"));
    EXPECT_EQ(types->domesticSerfLabel()->text(), localized("BUY_MOBILE_DATA_SUBTITLE"));
    EXPECT_EQ(types->buyRoamingLabel()->text(), localized("BUY_ROAMING_DATA"));
    EXPECT_EQ(types->surfAbroadLabel()->text(), localized("BUY_ROAMING_DATA_SUBTITLE"));
    // Three whole rows under the section's titled header.
    const double whole = 3 * TopUpTypesViewController::kContentRowHeight + HeaderView::kTitledHeight;
    EXPECT_EQ(types->topTableHeight(), whole);
    EXPECT_EQ(types->topTableView()->frame().height(), whole);
    // The choices start exactly where the top table ends, so a wrong table height would leave a
    // gap or cover the buttons.
    EXPECT_EQ(types->choicesView()->frame().origin.y, whole);
    EXPECT_EQ(types->topTableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(types->bottonTableView()->numberOfSections(), 1);
    EXPECT_EQ(types->bottonTableView()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(TestDriver(window).findByText("top 2"));
    EXPECT_TRUE(TestDriver(window).findByText("bottom 0"));

    struct Case {
        const char* button;
        bool local;
        std::string title;
    } cases[] = {{"mobileDataButton", true, "BUY_MOBILE_DATA"}, {"roamingDataButton", false, "BUY_ROAMING_DATA"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(TestDriver(window).tap(TestDriver(window).findByIdentifier(c.button)));
        advance(1);
        runUntilIdle();
        auto list = std::dynamic_pointer_cast<TopUpsViewController>(navigation->topViewController());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->subscription(), s);
        EXPECT_EQ(list->isLocalData(), c.local);
        EXPECT_EQ(list->title(), localized(c.title));
        // The domestic page yields LOCAL_2 and LOCAL_1, the roaming page just ROAM_1.
        EXPECT_EQ(list->sectionsData().size(), c.local ? 2u : 1u);
        // Back to the type screen, where the next round finds its button.
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
}

}  // namespace

// A list opened without a title (as the overview opens it) shows its interface file's title image in the bar
// instead of an empty title; a title text hides it again.
TEST_F(TopUpsTest, AListWithoutATitleShowsTheTitleImageInTheBar) {
    auto s = localSubscription();
    auto list = listNamed([&](ScreenInputs& in) {
        in.setSubscription(s);
        in.setIsLocalData(true);
    });
    // This local variable hides the fixture's member of the same name for the rest of the test.
    auto navigation = host(list);
    EXPECT_EQ(list->title(), "");
    auto image = list->titleImage();
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->image());
    EXPECT_FALSE(image->isHidden());
    // The image must sit in the navigation bar and not in the screen's own view.
    EXPECT_TRUE(image->isDescendantOfView(navigation->navigationBar().get()));
    // The view takes the image's own size, so the picture is not stretched or squeezed by the bar.
    EXPECT_EQ(image->bounds().size, image->image()->size());
    list->setTitle(localized("BUY_MOBILE_DATA"));
    EXPECT_TRUE(image->isHidden());
}
