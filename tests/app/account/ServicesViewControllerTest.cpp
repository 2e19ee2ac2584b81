/*
 * Checks the list of a number's active services and the screen for adding one, both fed from
 * products that the fixture puts into the store. The seeded rows each differ in one property that
 * matters to a filter, so a filter that lets too much through shows up as an extra id. Content
 * links loaded beside them fill the sections above and below the services, which is why the
 * services are in section 1. The tests compare the filtered arrays with the table built from them,
 * then tap through to the next screen or change the store behind the list.
 */
#include "app/account/AddServiceViewController.h"
#include "app/account/ServiceDescriptionViewController.h"
#include "app/account/ServicesViewController.h"
#include "app/screenbase/ContentCell.h"
#include "platform/foundation/Bundle.h"
#include "tests/app/account/AccountTestSupport.h"

using namespace platform;

namespace {

class ServicesViewControllerTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        mine = subscription("4599");
        auto other = subscription("4598");
        // Only A and B belong in the active list. The others fail by one property each: hidden,
        // with a category, of another type, owned by another number, or inactive. The excluded
        // active rows have sort index 1, so one that slipped through would stand at the front.
        struct Row {
            const char *id, *active, *type, *orderable, *hide, *category;
            int sortIndex;
            std::shared_ptr<Subscription> owner;
        } rows[] = {
            {"A", "true", "SERVICE", "true", nullptr, nullptr, 8, mine},
            {"B", "true", "SERVICE", "false", "false", "", 4, mine},
            {"HIDDEN", "true", "SERVICE", "true", "Yes", nullptr, 1, mine},
            {"CATEGORY", "true", "SERVICE", "true", nullptr, "VOICE", 1, mine},
            {"PLAN", "true", "PRICE_PLAN", "true", nullptr, nullptr, 1, mine},
            {"OTHER", "true", "SERVICE", "true", nullptr, nullptr, 1, other},
            {"ORDERABLE", "false", "SERVICE", "true", nullptr, nullptr, 3, mine},
            {"FIXED", "false", "SERVICE", "false", nullptr, nullptr, 2, mine},
            {"YES", "false", "SERVICE", "YES", nullptr, nullptr, 2, mine},  // compared exactly with "true"
        };
        for (auto& r : rows) {
            auto p = product(r.id, r.active, r.type);
            p->setOrderable(r.orderable);
            // A null leaves the field as product() made it. So A covers fields that are not set,
            // while B covers "false" and an empty category, which must count the same.
            if (r.hide) p->setHide(r.hide);
            if (r.category) p->setCategory(r.category);
            p->setSortIndex(r.sortIndex);
            p->setSubscription(r.owner);
        }
        import(R"(<content><locations>
          <location page="activeserviceslist" position="top" title="Top"><link><type>inAppHtml</type><title>Above</title><pageUrl>https://x.example/a</pageUrl></link></location>
          <location page="activeserviceslist" position="bottom" title=""><link><type>inAppHtml</type><title>Below</title><pageUrl>https://x.example/b</pageUrl></link></location>
          </locations></content>)");
    }

    std::shared_ptr<ServicesViewController> open(const std::shared_ptr<Subscription>& s) {
        auto screen = ServicesViewController::create();
        // The subscription is set before the screen is hosted, so the first load already filters
        // by it.
        screen->setSubscription(s);
        host(screen);
        return screen;
    }
    static std::vector<std::string> ids(const std::vector<std::shared_ptr<Product>>& products) {
        std::vector<std::string> out;
        // A product without an id appears as an empty string, so it makes the comparison fail
        // instead of dropping out unseen.
        for (auto& p : products) out.push_back(p->ID().value_or(""));
        return out;
    }
    std::shared_ptr<Subscription> mine;
};

TEST_F(ServicesViewControllerTest, TheActiveListShowsVisibleServicesInSortOrderBetweenTheContentSections) {
    auto screen = open(mine);
    EXPECT_EQ(screen->title(), localizedString("SERVICES_TITLE", ""));
    // B has sort index 4 and A has 8, so B comes first although it was stored second. That B is
    // not orderable plays no part in this list.
    EXPECT_EQ(ids(screen->pkgArray()), (std::vector<std::string>{"B", "A"}));
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2);
    EXPECT_EQ(table->numberOfRowsInSection(2), 1);
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 32);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), 75);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 60);
    // Only the last section ends in a footer of 10 points; the one after the services takes no
    // room.
    EXPECT_EQ(table->rectForFooterInSection(2).height(), 10);
    EXPECT_EQ(table->rectForFooterInSection(1).height(), 0);
    auto row = std::dynamic_pointer_cast<ContentCell>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reuseIdentifier(), "ServiceCell");
    EXPECT_EQ(row->textLabel()->text(), "Name of B");
    EXPECT_TRUE(screen->servicesNotAvailableLabel()->isHidden());
    EXPECT_EQ(screen->addButton()->titleForState(ControlStateNormal), localizedString("ADD_SERVICE", ""));

    // Tapping a service opens its page in service mode, for the list's subscription.
    TestDriver(window).selectRow(table, {1, 1});
    advance(1);
    runUntilIdle();
    auto page = std::dynamic_pointer_cast<ServiceDescriptionViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isServiceMode());
    EXPECT_EQ(page->product()->ID(), "A");
    EXPECT_EQ(page->subscription(), mine);
}

TEST_F(ServicesViewControllerTest, WithoutServicesTheServiceSectionHasNoRowsAndNoHeader) {
    // No seeded product belongs to this number, so the service section is empty while the content
    // links, which are not tied to a number, remain.
    auto screen = open(subscription("4500"));
    auto table = screen->tableView();
    EXPECT_EQ(table->numberOfRowsInSection(1), 0);
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 0);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);  // content keeps its places
    EXPECT_EQ(table->numberOfRowsInSection(2), 1);
}

TEST_F(ServicesViewControllerTest, TheAddScreenListsOrderableServicesAndReportsEachVisit) {
    auto screen = open(mine);
    TestDriver(window).tap(screen->addButton());
    advance(1);
    runUntilIdle();
    auto add = std::dynamic_pointer_cast<AddServiceViewController>(navigation->topViewController());
    ASSERT_TRUE(add);
    // The list keeps the add screen it opened, so the pointer stays good for the second visit
    // below.
    EXPECT_EQ(add, screen->addServiceViewController());
    EXPECT_EQ(add->title(), localizedString("ADD_SERVICE", ""));
    // FIXED and YES are inactive too, but their orderable values "false" and "YES" are not the
    // exact text "true".
    EXPECT_EQ(ids(add->pkgArray()), (std::vector<std::string>{"ORDERABLE"}));
    auto row = add->tableView()->cellForRowAtIndexPath({1, 0});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reuseIdentifier(), "addServiceCell");

    // Every visit lists the store anew and sends one event.
    product("LATER", "false")->setOrderable("true");
    // The new product belongs to the list's number only after this line; without it the second
    // visit would still find one service.
    EntitiesAggregator::shared()->productWithID("LATER")->setSubscription(mine);
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    TestDriver(window).tap(screen->addButton());
    advance(1);
    runUntilIdle();
    // The same screen object now counts ORDERABLE and LATER, so it has read the store again on its
    // second appearance.
    EXPECT_EQ(add->numServices(), 2);
    int visits = 0;
    // rfind with position 0 can match only at the very start, which makes it a prefix test; each
    // match adds 1.
    for (auto& e : events) visits += e.rfind("Add New Service ", 0) == 0;
    EXPECT_EQ(visits, 2);
}

TEST_F(ServicesViewControllerTest, ARowWhoseProductLeftTheStoreReloadsTheList) {
    auto screen = open(mine);
    auto gone = screen->pkgArray().front();
    // The product goes from the store while the list's array still holds it, which is the state a
    // row can meet before any reload.
    context()->deleteObject(gone);
    auto table = screen->tableView();
    // The screen is asked directly and not through the table, so the row is built now, from the
    // stale array. It still has to return a cell, as a table cannot work with a null one.
    auto row = std::dynamic_pointer_cast<ContentCell>(screen->cellForRowAtIndexPath(*table, {1, 0}));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->product());  // returned unconfigured
    // The array is already renewed when the call returns, while the table is checked only after
    // the pending work has run.
    EXPECT_EQ(ids(screen->pkgArray()), (std::vector<std::string>{"A"}));
    runUntilIdle();
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
}

}  // namespace
