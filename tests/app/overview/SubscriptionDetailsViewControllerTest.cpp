/*
 * Checks the subscription details screen and its facts view with records inserted straight into
 * the store, without a login. The fixture prepares a subscription with or without facts and hosts
 * the screen in a window; two tests fill or lay out the facts view on its own. One layout rule
 * runs through them: visible labels stack from the top margin, hidden ones take no room, and the
 * table begins where the facts end. The last test follows a new name from the text field to the
 * store and to the delegate's header.
 */
#include <gtest/gtest.h>

#include "app/overview/FullStatusCell.h"
#include "app/overview/ScreenInputs.h"
#include "app/overview/SubscriptionDetailsViewController.h"
#include "app/overview/SubscriptionInfoView.h"
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Info.h"
#include "data/Product.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// A label that needs a fixed height, whatever its text.
class FixedHeightLabel : public Label {
public:
    // The starting height of 1 is unlike any height the test passes in, so a label that was never
    // measured would show up in the positions.
    explicit FixedHeightLabel(double height) : height_(height) { setFrame(Rect::make(12, 0, 296, 1)); }
    Size sizeThatFits(Size) const override { return {296, height_}; }

private:
    double height_;
};

class SubscriptionDetailsTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The date format decides the expected text: the stored 2027-03-31 is shown as 31.03.2027.
        // The defaults are registered before any screen or view is made.
        UserDefaults::standard()->registerDefaults(Value{{"COUNTRY_CODE", "dk"}, {"DATE_FORMAT", "dd.MM.yyyy"}});
        auto storage = DataStorage::sharedInstance();
        auto configuration =
            storage->managedObjectContext()->insertNewObject<Configuration>(Configuration::kEntityName);
        configuration->setConfigurations(Value::object());
        // The configuration is an empty object, so the tests run with no setting given, but with a
        // record in place for code that looks one up.
        storage->cachedData()->setConfiguration(configuration);
    }
    // Without facts only the number and the order are set, and the function returns before the
    // save. The caller can then add the single fact it wants to test.
    std::shared_ptr<Subscription> subscription(bool withFacts = true) {
        auto context = DataStorage::sharedInstance()->managedObjectContext();
        auto s = context->insertNewObject<Subscription>(Subscription::kEntityName);
        s->setMsisdn("4520000001");
        s->setOrderNumber(0);
        if (!withFacts) return s;
        auto holder = context->insertNewObject<Info>(Info::kEntityName);
        holder->setName("Anna Holm");
        s->setUser(holder);
        s->setName("Mobile 10 GB");
        s->setCommitmentEnd("2027-03-31");
        s->setSimCardPuk("12345678");
        s->setSubscriptionType("P10");
        auto product = context->insertNewObject<Product>(Product::kEntityName);
        // Must equal the subscription type set above: the label for the current product depends on
        // that match, as the test with an unknown type shows.
        product->setID("P10");
        product->setName("Mobile 10 GB");
        s->addProductsObject(product);
        DataStorage::sharedInstance()->saveContext();
        return s;
    }
    std::shared_ptr<SubscriptionDetailsViewController> show(const std::shared_ptr<Subscription>& s) {
        auto screen = std::dynamic_pointer_cast<SubscriptionDetailsViewController>(
            ScreenInputs::screenNamed("SubscriptionDetailsViewController"));
        EXPECT_TRUE(screen);
        ScreenInputs::giveSubscription(screen, s);
        window = showInKeyWindow(NavigationController::create(screen));
        runUntilIdle();
        return screen;
    }
    // Held by the fixture so that the window outlives show() and can be driven by the test.
    std::shared_ptr<Window> window;
};

TEST_F(SubscriptionDetailsTest, FactsFillTheirLabelsAndStackFromTheTop) {
    auto screen = show(subscription());
    EXPECT_EQ(screen->title(), localizedString("SUBSCRIPTION_DETAILS", ""));
    EXPECT_EQ(screen->subsNameLabel()->text(), localizedString("SUBSCRIPTION_NAME", ""));
    EXPECT_EQ(screen->subscriptionHeaderLabel()->text(), "SUBSCRIPTIONS");
    auto info = screen->infoView();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->superview(), screen->infoPlacementView());
    EXPECT_EQ(info->nameLabel()->text(), "Anna Holm");
    EXPECT_FALSE(info->phoneNumberLabel()->text().empty());
    EXPECT_EQ(info->packageNameLabel()->text(), "Mobile 10 GB");
    EXPECT_EQ(info->datePeriodLabel()->text(), localizedString("CONTRACT_END_DATE", "") + " 31.03.2027");
    EXPECT_EQ(info->pukCodeLabel()->text(), localizedString("PUK_CODE", "") + " 12345678");
    EXPECT_FALSE(info->productLabel()->isHidden());
    for (auto& label : info->labels()) EXPECT_FALSE(label->isHidden());
    // Stacked without overlap, and the content table right below the facts.
    double y = SubscriptionInfoView::kTopMargin;
    for (auto& label : info->labels()) {
        EXPECT_DOUBLE_EQ(label->frame().origin.y, y);
        y = label->frame().origin.y + label->frame().size.height + SubscriptionInfoView::kLabelSpacing;
    }
    EXPECT_DOUBLE_EQ(screen->tableView()->frame().origin.y,
                     screen->infoPlacementView()->frame().origin.y + info->frame().size.height);
    // No content links: the table has no section.
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
}

TEST_F(SubscriptionDetailsTest, MissingFactsHideTheirLabelsAndNoDateReadsUnbound) {
    auto s = subscription(false);
    // A date that cannot be read is treated as no binding: the label stays visible with its own
    // text, while the missing facts around it hide theirs.
    s->setCommitmentEnd("not a date");
    auto screen = show(s);
    auto info = screen->infoView();
    EXPECT_TRUE(info->nameLabel()->isHidden());
    EXPECT_TRUE(info->packageNameLabel()->isHidden());
    EXPECT_TRUE(info->pukCodeLabel()->isHidden());
    EXPECT_TRUE(info->productLabel()->isHidden());
    EXPECT_FALSE(info->datePeriodLabel()->isHidden());
    EXPECT_EQ(info->datePeriodLabel()->text(),
              localizedString("CONTRACT_END_DATE", "") + " " + localizedString("UNBOUND_SUBSCRIPTION", ""));
    // The first visible label (the number) takes the top place.
    EXPECT_DOUBLE_EQ(info->phoneNumberLabel()->frame().origin.y, SubscriptionInfoView::kTopMargin);
}

TEST_F(SubscriptionDetailsTest, CurrentPackagesLabelRules) {
    struct Case {
        const char* brand;
        const char* type;
        bool hidden;
    };
    // The first case is the one that shows the label. Each of the others changes one thing, the
    // brand or the type, so each is shown to hide the label by itself.
    const Case cases[] = {{"Varko", "P10", false}, {"Dalmor", "P10", true}, {"Varko", "NO_SUCH_PRODUCT", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.brand) + " " + c.type);
        // Set before the view is filled, and set anew in each case, because the value would
        // otherwise carry over from the case before.
        UserDefaults::standard()->setObject("BRAND_NAME", Value(c.brand));
        auto s = subscription();
        s->setSubscriptionType(c.type);
        auto info = SubscriptionInfoView::view();
        info->setSubscription(s);
        EXPECT_EQ(info->productLabel()->isHidden(), c.hidden);
    }
}

TEST_F(SubscriptionDetailsTest, VisibleLabelsStackWithEightPointsBetweenThem) {
    auto info = SubscriptionInfoView::view();
    std::vector<std::shared_ptr<Label>> labels;
    for (double h : {20.0, 20.0, 20.0, 40.0}) labels.push_back(std::make_shared<FixedHeightLabel>(h));
    auto hidden = std::make_shared<FixedHeightLabel>(30);
    hidden->setHidden(true);
    // Placed between the second and third visible labels, where a mistake would move everything
    // after it: counted with its 30 points, the next label would start at 109 and not at 71.
    labels.insert(labels.begin() + 2, hidden);
    info->setLabels(labels);
    info->updateViewHeight();
    // From the top margin of 15, each label starts at the previous start plus its height plus 8:
    // 15 + 20 + 8 = 43, then 71, then 99. The last one is 40 high and ends at 139, which leaves 16
    // points below it in a view of 155.
    EXPECT_DOUBLE_EQ(labels[0]->frame().origin.y, 15);
    EXPECT_DOUBLE_EQ(labels[1]->frame().origin.y, 43);
    EXPECT_DOUBLE_EQ(labels[3]->frame().origin.y, 71);
    EXPECT_DOUBLE_EQ(labels[4]->frame().origin.y, 99);
    EXPECT_DOUBLE_EQ(labels[4]->frame().size.height, 40);
    EXPECT_DOUBLE_EQ(info->frame().size.height, 155);
}

TEST_F(SubscriptionDetailsTest, RenamingStoresTheNicknameAndRetitlesTheHeader) {
    auto s = subscription();
    s->setNickname("Work phone");
    auto screen = show(s);
    auto field = screen->subsNameTextField();
    EXPECT_EQ(field->text(), "Work phone");
    auto header = FullStatusCell::cell();
    ASSERT_TRUE(header);
    // The header cell takes the delegate's place, so its title shows whether the screen passes the
    // new name on.
    screen->setDelegate(header);

    TestDriver driver(window);
    driver.type(field, "");
    // Replaces the whole text, so the old nickname is not left in front of the new one.
    field->setText("Anna's phone");
    driver.pressReturn();
    runUntilIdle();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(header->titleLabel()->text(), "Anna's phone");
    // No pending changes means that the new name was saved, not just set on the record in memory.
    EXPECT_FALSE(DataStorage::sharedInstance()->managedObjectContext()->hasChanges());
    EXPECT_EQ(EntitiesAggregator::shared()->subscriptions().front()->nickname(),
              std::optional<std::string>("Anna's phone"));

    // An empty name clears the nickname: the holder's name comes back (no address-book match here).
    driver.type(field, "");
    field->setText("");
    driver.pressReturn();
    // The holder's name is waited for, not read at once, since it may arrive after the pending
    // work of the return key.
    ASSERT_TRUE(runUntil([&] { return header->titleLabel()->text() == "Anna Holm"; }));
    // Either a missing or an empty nickname counts as cleared.
    EXPECT_EQ(s->nickname().value_or(""), "");
}

}  // namespace
