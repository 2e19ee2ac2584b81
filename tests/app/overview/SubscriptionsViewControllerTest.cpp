#include <gtest/gtest.h>

#include "app/look/TTAlertView.h"
#include "app/overview/NoSubscriptionsCell.h"
#include "app/overview/SubscriptionHeaderView.h"
#include "app/overview/SubscriptionTableViewCell.h"
#include "app/overview/SubscriptionsViewController.h"
#include "app/screenbase/ScreenHost.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Info.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/TableViewCellEditingControl.h"
#include "platform/ui/TableViewCellReorderControl.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/DrawnFindings.h"

using namespace platform;

namespace {

// Records the analytics events the screens send.
class SubscriptionEventRecorder : public DataLayerHost {
public:
    void addStatisticEvent(const std::string& event, const Value& properties) override {
        events.push_back({event, properties});
    }
    std::vector<std::pair<std::string, Value>> events;
};

// The list in its own navigation controller, over subscriptions stored in the application store: an owner
// account (A, B, C) and a user of another role (D).
class SubscriptionsViewControllerTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        UserDefaults::standard()->registerDefaults(Value{{"COUNTRY_CODE", "dk"}, {"token_timeout", 3600}});
        recorder = std::make_shared<SubscriptionEventRecorder>();
        DataLayerHost::setCurrent(recorder);
        auto storage = DataStorage::sharedInstance();
        auto configuration =
            storage->managedObjectContext()->insertNewObject<Configuration>(Configuration::kEntityName);
        configuration->setConfigurations(Value::object());
        storage->cachedData()->setConfiguration(configuration);
    }
    void TearDown() override {
        DataLayerHost::setCurrent(nullptr);
        PlatformTest::TearDown();
    }
    std::shared_ptr<User> user(const std::string& name, const std::string& role, const std::string& ownerName) {
        auto u = DataStorage::sharedInstance()->managedObjectContext()->insertNewObject<User>(User::kEntityName);
        u->setUserName(name);
        u->setRole(role);
        u->setOwnerName(ownerName);
        u->setAccountID("acc-" + name);
        return u;
    }
    std::shared_ptr<Subscription> subscription(const std::string& msisdn, const std::string& holder,
                                               const std::shared_ptr<User>& u) {
        auto context = DataStorage::sharedInstance()->managedObjectContext();
        auto s = context->insertNewObject<Subscription>(Subscription::kEntityName);
        s->setMsisdn(msisdn);
        s->setName("Package " + holder);
        auto info = context->insertNewObject<Info>(Info::kEntityName);
        info->setName(holder);
        s->setUser(info);
        s->setOrderNumber(static_cast<std::int64_t>(EntitiesAggregator::shared()->subscriptions().size()));
        s->addUserAccountsObject(u);
        return s;
    }
    void storeFour() {
        owner = user("4520000001", "OWNER", "Owner One");
        other = user("4520000009", "USER", "");
        subscription("4520000001", "A", owner);
        subscription("4520000002", "B", owner);
        subscription("4520000003", "C", owner);
        subscription("4520000004", "D", other);
        DataStorage::sharedInstance()->saveContext();
    }
    void show() {
        list = std::dynamic_pointer_cast<SubscriptionsViewController>(
            ClassRegistry::shared().create("SubscriptionsViewController"));
        ASSERT_TRUE(list);
        navigation = NavigationController::create(list);
        window = showInKeyWindow(navigation);
        runUntilIdle();
    }
    std::vector<std::string> holders() {
        std::vector<std::string> names;
        for (auto& s : EntitiesAggregator::shared()->subscriptions()) names.push_back(s->User()->Name().value_or(""));
        return names;
    }
    std::shared_ptr<TTAlertView> alert() {
        TestDriver driver(window);
        return driver.find<TTAlertView>();
    }
    // Taps a button of the confirmation and lets the alert fade out.
    void answerAlert(const std::string& key) {
        ASSERT_TRUE(alert());
        TestDriver driver(window);
        ASSERT_TRUE(driver.tapText(localizedString(key, "")));
        advance(1);
        runUntilIdle();
        EXPECT_FALSE(alert());
    }

    std::shared_ptr<SubscriptionEventRecorder> recorder;
    std::shared_ptr<User> owner, other;
    std::shared_ptr<SubscriptionsViewController> list;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<Window> window;
};

TEST_F(SubscriptionsViewControllerTest, RowsFollowTheStoredOrderAndAMoveIsStored) {
    storeFour();
    show();
    auto table = list->tableView();
    EXPECT_EQ(list->title(), localizedString("SUBSCRIPTIONS_TITLE", ""));
    EXPECT_EQ(list->addSubscriptionButton()->currentTitle(), localizedString("ADD_SUBSCRIPTION", ""));
    ASSERT_EQ(table->numberOfRowsInSection(1), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    auto row =
        std::dynamic_pointer_cast<SubscriptionTableViewCell>(table->cellForRowAtIndexPath(IndexPath::make(0, 1)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->subscriptionLabel()->text(), "Package A");
    EXPECT_TRUE(row->loginExpiredLabel()->isHidden());
    ASSERT_TRUE(runUntil([&] { return row->userNameLabel()->text() == "A"; }));
    EXPECT_EQ(row->userAccount(), row->userAccountLabel()->text());

    // Editing mode: the button reads DONE and the rows lose their arrows.
    EXPECT_EQ(list->navigationItem()->rightBarButtonItem(), list->editButton());
    list->editCell();
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(list->editButton()->title(), localizedString("DONE", ""));
    EXPECT_TRUE(list->canEditRowAtIndexPath(*table, IndexPath::make(0, 1)));
    EXPECT_TRUE(row->rightArrowView()->isHidden());

    table->userMoveRow(IndexPath::make(3, 1), IndexPath::make(0, 1));
    EXPECT_EQ(holders(), (std::vector<std::string>{"D", "A", "B", "C"}));
    EXPECT_FALSE(DataStorage::sharedInstance()->managedObjectContext()->hasChanges());
    // A move proposed into a content section keeps the row where it was.
    EXPECT_EQ(
        list->targetIndexPathForMoveFromRowAtIndexPath(*table, IndexPath::make(1, 1), IndexPath::make(0, 2)).section,
        1);

    list->editCell();
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(list->editButton()->title(), localizedString("EDIT", ""));
}

// A number whose session has run out (no stored password to log in again with) carries the expired text and its
// mark beside it; a live one shows neither.
TEST_F(SubscriptionsViewControllerTest, AnExpiredSessionsRowShowsItsTextWithItsMark) {
    owner = user("4520000001", "OWNER", "Owner One");
    other = user("4520000009", "OWNER", "Owner Two");
    subscription("4520000001", "A", owner);
    subscription("4520000002", "B", other);
    owner->setExpirationDate(Clock::current()->now() - 3601);
    other->setExpirationDate(Clock::current()->now());
    DataStorage::sharedInstance()->saveContext();
    show();
    auto table = list->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(1), 2);
    struct Case {
        int row;
        bool expired;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.row);
        auto row = std::dynamic_pointer_cast<SubscriptionTableViewCell>(
            table->cellForRowAtIndexPath(IndexPath::make(c.row, 1)));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->loginExpiredLabel()->isHidden(), !c.expired);
        EXPECT_EQ(row->loginExpiredIcon()->isHidden(), !c.expired);
        EXPECT_EQ(row->loginExpiredLabel()->text(), localizedString("LOGIN_EXPIRED", ""));
        // The mark is a picture, not an empty square before the text.
        ASSERT_TRUE(row->loginExpiredIcon()->image());
        EXPECT_GT(row->loginExpiredIcon()->image()->size().width, 0);
    }
}

// An added account's further numbers are stored after its log-in screen has gone and the list is back on screen:
// the list takes them in as they are stored, or once an edit under way is done.
// A background chain tells of its end, a foreground log-in's later chain of each number it stored: the list takes
// the numbers in either way.
TEST_F(SubscriptionsViewControllerTest, NumbersStoredWhileTheListIsShownJoinIt) {
    owner = user("4520000001", "OWNER", "Owner One");
    subscription("4520000001", "A", owner);
    DataStorage::sharedInstance()->saveContext();
    show();
    auto table = list->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(1), 1);

    auto storeAndTell = [&](const std::string& msisdn, const std::string& holder, const char* notification) {
        subscription(msisdn, holder, owner);
        DataStorage::sharedInstance()->saveContext();
        NotificationCenter::defaultCenter().post(notification, nullptr, Value{{DataStorage::kLoadedNumberKey, msisdn}});
        runUntilIdle();
    };
    storeAndTell("4520000002", "B", DataStorage::kSubscriptionUpdatedNotification);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2) << "a background chain's end";
    storeAndTell("4520000003", "C", DataStorage::kSubscriptionLoadedNotification);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3) << "a foreground chain's number stored";

    list->editCell();
    storeAndTell("4520000004", "D", DataStorage::kSubscriptionLoadedNotification);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3) << "rows stay put while they are being edited";
    list->editCell();
    EXPECT_EQ(table->numberOfRowsInSection(1), 4);
}

// In editing mode the rows narrow for the delete circle and the grip; the arrow goes, and the names, packages and
// numbers take its room: a person's full name still reads whole.
TEST_F(SubscriptionsViewControllerTest, EditingModeKeepsTheRowsTextsWhole) {
    owner = user("4520000001", "OWNER", "Ada Lindqvist");
    subscription("4520000001", "Ada Lindqvist", owner)->setName("Max 50 GB");
    subscription("4520000002", "Kai Lindqvist", owner);
    DataStorage::sharedInstance()->saveContext();
    show();
    auto table = list->tableView();
    auto row =
        std::dynamic_pointer_cast<SubscriptionTableViewCell>(table->cellForRowAtIndexPath(IndexPath::make(0, 1)));
    ASSERT_TRUE(row);
    ASSERT_TRUE(runUntil([&] { return row->userNameLabel()->text() == "Ada Lindqvist"; }));
    const Rect open = row->userNameLabel()->frame();
    list->editCell();
    advance(1);
    runUntilIdle();
    EXPECT_TRUE(row->rightArrowView()->isHidden());
    EXPECT_EQ(testsupport::drawnFindings(*window, {DrawnScreenFinding::Rule::CutShort}), "");
    EXPECT_LE(row->userNameLabel()->frame().maxX(), row->contentView()->bounds().width());
    list->editCell();
    advance(1);
    runUntilIdle();
    EXPECT_FALSE(row->rightArrowView()->isHidden());
    EXPECT_EQ(row->userNameLabel()->frame(), open) << "back beside the arrow";
}

TEST_F(SubscriptionsViewControllerTest, RemovingAnOwnersSubscriptionLogsTheAccountOutAfterConfirmation) {
    storeFour();
    show();
    auto table = list->tableView();
    table->userDeleteRowAtIndexPath(IndexPath::make(1, 1));
    runUntilIdle();
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), localizedString("SUBSCRIPTION_REMOVE_TITLE", ""));
    EXPECT_EQ(shown->message(), localizedString("ACCOUNT_CURRENTLY_LOG_IN", "") + "\n" +
                                    localizedString("ACCOUNT_CURRENTLY_LOG_IN_AS", "") + " Owner One.\n" +
                                    localizedString("ACCOUNT_LOG_OUT_SUBSCRIPTIONS", ""));
    // Nothing changes before the confirmation, nor after a cancel.
    EXPECT_EQ(table->numberOfRowsInSection(1), 4);
    answerAlert("CANCEL");
    EXPECT_EQ(holders().size(), 4u);
    EXPECT_TRUE(recorder->events.empty());

    table->userDeleteRowAtIndexPath(IndexPath::make(1, 1));
    runUntilIdle();
    answerAlert("SUBSCRIPTION_REMOVE");
    EXPECT_EQ(holders(), std::vector<std::string>{"D"});
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    EXPECT_EQ(EntitiesAggregator::shared()->subscriptions().front()->orderNumber(), std::optional<std::int64_t>(0));
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0].first, "Logout");
    EXPECT_EQ(recorder->events[0].second, (Value{{"Account", "acc-4520000001"}, {"User role", "OWNER"}}));
}

TEST_F(SubscriptionsViewControllerTest, RemovingTheLastSubscriptionOfAnotherRoleKeepsItsUserAndShowsTheEmptyRow) {
    owner = user("4520000001", "OWNER", "Owner One");  // an owner without subscriptions keeps the header
    other = user("4520000009", "USER", "");
    subscription("4520000004", "D", other);
    DataStorage::sharedInstance()->saveContext();
    show();
    auto table = list->tableView();
    table->userDeleteRowAtIndexPath(IndexPath::make(0, 1));
    // No owner name: the display name of the subscription (here its holder) is asked for.
    ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
    EXPECT_NE(alert()->message().find(" D.\n"), std::string::npos);
    // Only this number goes: the text does not speak of the whole account's subscriptions.
    const std::string message = alert()->message();
    EXPECT_EQ(message.substr(message.rfind('\n') + 1), localizedString("SUBSCRIPTION_REMOVE_ONE", ""));
    answerAlert("SUBSCRIPTION_REMOVE");
    EXPECT_TRUE(EntitiesAggregator::shared()->subscriptions().empty());
    EXPECT_EQ(EntitiesAggregator::shared()->users().size(), 2u);
    ASSERT_EQ(table->numberOfRowsInSection(1), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<NoSubscriptionsCell>(table->cellForRowAtIndexPath(IndexPath::make(0, 1))));
    EXPECT_DOUBLE_EQ(list->heightForRowAtIndexPath(*table, IndexPath::make(0, 1)), 100);
    EXPECT_FALSE(list->canEditRowAtIndexPath(*table, IndexPath::make(0, 1)));
    EXPECT_EQ(list->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_DOUBLE_EQ(list->heightForHeaderInSection(*table, 1), 32);
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0].second, (Value{{"Account", "acc-4520000009"}, {"User role", "USER"}}));
}

TEST_F(SubscriptionsViewControllerTest, HeaderNamesTheOwnerAccounts) {
    struct Case {
        std::vector<std::string> owners;
        std::string accounts;
        double height;
    };
    const std::vector<Case> cases = {{{}, "", 0},
                                     {{"Owner One"}, "Owner One", 32},
                                     {{"Owner One", "Owner Two"}, "2 " + localizedString("USERS", ""), 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accounts);
        for (auto& u : EntitiesAggregator::shared()->users())
            DataStorage::sharedInstance()->managedObjectContext()->deleteObject(u);
        user("4520000009", "USER", "Someone");
        for (size_t i = 0; i < c.owners.size(); ++i) user("45200000" + std::to_string(10 + i), "OWNER", c.owners[i]);
        DataStorage::sharedInstance()->saveContext();
        auto header = SubscriptionHeaderView::view();
        EXPECT_EQ(header->accountLabel()->text(), localizedString("ACCOUNT_OWNER", "") + " " + c.accounts);
        auto screen = SubscriptionsViewController::create();
        screen->loadViewIfNeeded();
        EXPECT_DOUBLE_EQ(screen->heightForHeaderInSection(*screen->tableView(), 1), c.height);
    }
}

TEST_F(SubscriptionsViewControllerTest, AddingAnAccountPushesAFreshLogInScreen) {
    storeFour();
    ScreenHost::setCurrent(SelfServiceAppDelegate::create());  // the shell makes the log-in screen
    show();
    TestDriver driver(window);
    ASSERT_TRUE(driver.tap(list->addSubscriptionButton()));
    runUntilIdle();
    auto login = std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->loginTitle(), localizedString("ADD_SUBSCRIPTION", ""));
}

TEST_F(SubscriptionsViewControllerTest, SelectingARowBringsTheHostToItsRootAndFront) {
    storeFour();
    auto root = ViewController::create();
    auto host = NavigationController::create(root);
    host->pushViewController(ViewController::create(), false);
    QuarvoCore::instance()->setHostAppViewController(host);
    show();
    TestDriver driver(window);
    ASSERT_TRUE(driver.selectRow(list->tableView(), IndexPath::make(2, 1)));
    runUntilIdle();
    EXPECT_EQ(host->topViewController(), root);
    // Selecting the empty row or a content row does nothing.
    host->pushViewController(ViewController::create(), false);
    list->didSelectRowAtIndexPath(*list->tableView(), IndexPath::make(0, 0));
    EXPECT_NE(host->topViewController(), root);
}

// The list edited as a person does it: the Edit button, the rows' delete circles and their delete buttons,
// a drag on a row's grip, a swipe.
TEST_F(SubscriptionsViewControllerTest, EditButtonRowControlsAndSwipeRemoveAndReorderThroughThePersonsPath) {
    storeFour();
    show();
    auto table = list->tableView();
    TestDriver driver(window);
    ASSERT_TRUE(driver.tapText(localizedString("EDIT", "")));
    runUntilIdle();
    ASSERT_TRUE(table->isEditing());
    for (int r = 0; r < 4; ++r) {
        auto cell =
            std::dynamic_pointer_cast<SubscriptionTableViewCell>(table->cellForRowAtIndexPath(IndexPath::make(r, 1)));
        ASSERT_TRUE(cell && cell->editingControl() && cell->reorderControl()) << r;
        EXPECT_FALSE(cell->editingControl()->isHidden());
        EXPECT_FALSE(cell->reorderControl()->isHidden());
        EXPECT_TRUE(cell->rightArrowView()->isHidden());
        // The row's texts move aside for the controls instead of lying under them.
        const Rect name = cell->userNameLabel()->convertRectToView(cell->userNameLabel()->bounds(), cell.get());
        EXPECT_GE(name.minX(), cell->editingControl()->frame().maxX());
        EXPECT_LE(name.maxX(), cell->reorderControl()->frame().minX());
    }

    // D's grip dragged to the top: the order is stored at once.
    ASSERT_TRUE(driver.dragRow(table, IndexPath::make(3, 1), IndexPath::make(0, 1)));
    EXPECT_EQ(holders(), (std::vector<std::string>{"D", "A", "B", "C"}));
    EXPECT_FALSE(DataStorage::sharedInstance()->managedObjectContext()->hasChanges());

    // B's delete circle, then its delete button: the confirmation first, the removal only on its answer.
    ASSERT_TRUE(driver.tapEditingControl(table, IndexPath::make(2, 1)));
    ASSERT_TRUE(driver.tapDeleteConfirmation(table, IndexPath::make(2, 1)));
    runUntilIdle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), localizedString("SUBSCRIPTION_REMOVE_TITLE", ""));
    EXPECT_EQ(holders().size(), 4u);
    answerAlert("SUBSCRIPTION_REMOVE");
    EXPECT_EQ(holders(), std::vector<std::string>{"D"}) << "the owner's account went with its subscription";
    EXPECT_TRUE(table->isEditing()) << "editing mode lasts until Done";

    ASSERT_TRUE(driver.tapText(localizedString("DONE", "")));
    runUntilIdle();
    EXPECT_FALSE(table->isEditing());
    auto last =
        std::dynamic_pointer_cast<SubscriptionTableViewCell>(table->cellForRowAtIndexPath(IndexPath::make(0, 1)));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->rightArrowView()->isHidden());

    // Out of editing mode a left swipe offers the same removal; a cancel keeps the row.
    ASSERT_TRUE(driver.swipeRow(table, IndexPath::make(0, 1), platform::SwipeLeft));
    ASSERT_TRUE(last->showingDeleteConfirmation());
    ASSERT_TRUE(driver.tapDeleteConfirmation(table, IndexPath::make(0, 1)));
    ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
    answerAlert("CANCEL");
    EXPECT_EQ(holders(), std::vector<std::string>{"D"});
    EXPECT_FALSE(last->showingDeleteConfirmation());
    // The empty list's row and the content rows are never offered for removal.
    EXPECT_FALSE(list->canMoveRowAtIndexPath(*table, IndexPath::make(0, 0)));
}

// The list on a shown window, as a person watches it: Edit brings the delete circles and the grips in from the
// rows' edges while the rows' texts move aside; D's grip dragged up makes C, then B, slide down out of its way
// as it passes them; let go, D slides into its place and the order is stored.
TEST_F(SubscriptionsViewControllerTest, EditingControlsSlideInAndRowsMakeRoomWhileARowIsDragged) {
    storeFour();
    show();
    auto animator = PresentationAnimator::shared();
    animator->setEnabled(true);
    auto table = list->tableView();
    TestDriver driver(window);
    auto cellAt = [&](int r) {
        return std::dynamic_pointer_cast<SubscriptionTableViewCell>(
            table->cellForRowAtIndexPath(IndexPath::make(r, 1)));
    };
    auto shown = [&](const View& view) {
        auto values = animator->valuesOf(view);
        return Point{values.center.x - values.bounds.width() / 2, values.center.y - values.bounds.height() / 2};
    };
    auto a = cellAt(0), b = cellAt(1), c = cellAt(2), d = cellAt(3);
    ASSERT_TRUE(a && b && c && d);
    const double name = a->userNameLabel()->convertRectToView(a->userNameLabel()->bounds(), a.get()).minX();

    ASSERT_TRUE(driver.tapText(localizedString("EDIT", "")));
    ASSERT_TRUE(a->editingControl() && a->reorderControl());
    const double circleX = a->editingControl()->frame().minX(), gripX = a->reorderControl()->frame().minX();
    const double contentX = a->contentView()->frame().minX();
    EXPECT_GT(contentX, 0);
    EXPECT_LT(shown(*a->editingControl()).x, circleX) << "the circle comes from the left";
    EXPECT_GT(shown(*a->reorderControl()).x, gripX) << "the grip comes from the right";
    driver.advance(platform::TableViewCell::editingAnimationDuration / 2);
    EXPECT_GT(shown(*a->contentView()).x, 0);
    EXPECT_LT(shown(*a->contentView()).x, contentX) << "the texts are on their way aside";
    driver.advance(platform::TableViewCell::editingAnimationDuration);
    driver.runUntilIdle();
    EXPECT_EQ(shown(*a->editingControl()).x, circleX);
    EXPECT_EQ(shown(*a->reorderControl()).x, gripX);
    const Rect nameNow = a->userNameLabel()->convertRectToView(a->userNameLabel()->bounds(), a.get());
    EXPECT_GE(nameNow.minX(), a->editingControl()->frame().maxX());
    EXPECT_GT(nameNow.minX(), name);

    const double rowHeight = table->rectForRowAtIndexPath(IndexPath::make(0, 1)).height();
    const double cTop = c->frame().minY(), bTop = b->frame().minY();
    ASSERT_TRUE(driver.press(d->reorderControl()));
    driver.moveTouch({0, -0.8 * rowHeight});  // D's middle over C
    EXPECT_EQ(c->frame().minY(), cTop + rowHeight);
    EXPECT_EQ(shown(*c).y, cTop);
    driver.advance(platform::TableView::reorderSlideDuration / 2);
    EXPECT_GT(shown(*c).y, cTop);
    EXPECT_LT(shown(*c).y, cTop + rowHeight);
    driver.advance(platform::TableView::reorderSlideDuration);
    EXPECT_EQ(shown(*c).y, cTop + rowHeight);
    EXPECT_EQ(shown(*b).y, bTop) << "B is not passed yet";
    driver.moveTouch({0, -1.8 * rowHeight});  // over B
    driver.advance(1);
    EXPECT_EQ(shown(*b).y, bTop + rowHeight);
    EXPECT_EQ(holders(), (std::vector<std::string>{"A", "B", "C", "D"})) << "nothing is stored before D is let go";
    driver.release();
    EXPECT_EQ(holders(), (std::vector<std::string>{"A", "D", "B", "C"}));
    driver.advance(1);
    driver.runUntilIdle();
    EXPECT_EQ(shown(*d).y, bTop);
    EXPECT_EQ(shown(*b).y, bTop + rowHeight);
    EXPECT_EQ(shown(*c).y, cTop + rowHeight);
    EXPECT_EQ(cellAt(1), d);
}

}  // namespace
