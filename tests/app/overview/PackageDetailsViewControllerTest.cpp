/*
 * Checks the quota details screen by building real model objects and reading back what the table
 * shows. The fixture creates one subscription with a balance, tests hang quotas on that balance,
 * and a helper then builds and hosts the screen, so quotas have to be added before the screen is
 * made. Section counts, row texts, label visibility and frames are then compared with values
 * worked out from the quota. The final test builds two row cells directly, without a screen or a
 * quota.
 */
#include <gtest/gtest.h>

#include "app/account/BuyMoreSurfViewController.h"
#include "app/account/UpgradePackagesViewController.h"
#include "app/overview/BuyMoreSurfCell.h"
#include "app/overview/ExtraDataCell.h"
#include "app/overview/PackageDetailsCell.h"
#include "app/overview/PackageDetailsViewController.h"
#include "app/screenbase/ContentCell.h"
#include "data/Balance.h"
#include "data/Quota.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Calendar.h"
#include "platform/graphics/Image.h"
#include "tests/app/account/AccountTestSupport.h"

using namespace platform;

namespace {

constexpr double kGiB = 1024.0 * 1024 * 1024;
std::string L(const std::string& key) { return localizedString(key, ""); }
// Quota amounts are stored as text, so a byte count is written with no decimals: 4 * kGiB becomes
// "4294967296".
std::string bytes(double amount) { return text::formatFixed(amount, 0); }

class PackageDetailsTest : public AccountTest {
protected:
    using Screen = PackageDetailsViewController;

    void SetUp() override {
        AccountTest::SetUp();
        configure();
        UserDefaults::standard()->setString("DATE_FORMAT", "dd.MM.yyyy");
        owner = subscription("4599000001");
        // addQuota reaches through owner->balance(), so the balance has to be attached before a
        // test adds its first quota.
        owner->setBalance(context()->insertNewObject<Balance>(Balance::kEntityName));
    }
    // Joins the new quota to the owner's balance, which is how a screen given only one quota can
    // also list others of the same category. An expiry of nullopt and an empty string are
    // different inputs, and both are tested.
    std::shared_ptr<Quota> addQuota(const char* category, const char* unit, std::string used, std::string remaining,
                                    std::string limit, std::optional<std::string> expiry) {
        auto q = context()->insertNewObject<Quota>(Quota::kEntityName);
        q->setCategory(std::string(category));
        q->setUnit(std::string(unit));
        q->setUsed(used);
        q->setRemaining(remaining);
        q->setLimit(limit);
        q->setExpireDate(expiry);
        owner->balance()->addQuotasObject(q);
        return q;
    }
    // Builds the expiry from clock() rather than a fixed date, so it stays the same distance ahead
    // whenever the test runs. Months and days are zero-padded: 12 days after 25 January ends in
    // "02-06".
    std::string inDays(int days) {
        auto c = Calendar::gregorian().components(Calendar::gregorian().addingDays(clock().now(), days));
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
        return text;
    }
    // Made by class name, given its subscription and quota before it loads, as a presenter must.
    std::shared_ptr<Screen> screenFor(const std::shared_ptr<Quota>& quota) {
        auto screen = std::dynamic_pointer_cast<Screen>(ScreenInputs::screenNamed(Screen::kClassName));
        EXPECT_TRUE(screen);
        screen->setSubscription(owner);
        screen->selfConfigureWithQuota(*quota);
        host(screen);
        return screen;
    }
    // Returns null when row 0 of the section is missing or is another kind of cell, so callers
    // assert the result. Layout is run first so that hidden flags and frames are current when
    // read.
    std::shared_ptr<PackageDetailsCell> block(const std::shared_ptr<Screen>& screen, int section) {
        auto cell =
            std::dynamic_pointer_cast<PackageDetailsCell>(screen->tableView()->cellForRowAtIndexPath({section, 0}));
        if (cell) cell->layoutIfNeeded();
        return cell;
    }
    // A line counts as shown when its value label is visible; the caption label of the pair is not
    // consulted.
    static int shownLines(const PackageDetailsCell& cell) {
        int n = 0;
        for (auto& pair : cell.widgets()) n += !pair->value()->isHidden();
        return n;
    }

    // Shared by addQuota and screenFor: the screen finds the quotas because both work on this one
    // subscription.
    std::shared_ptr<Subscription> owner;
};

// Two DATA quotas give five sections: 0 ahead of the blocks, 1 and 2 for the blocks, 3 for the
// upgrade rows and 4 for dynamic content. The all-zero DATA quota still gets a block, while the
// VOICE quota is left out.
TEST_F(PackageDetailsTest, OneBlockPerQuotaOfTheCategoryBetweenContentAndTheUpgradeRows) {
    ASSERT_TRUE(UpgradePackagesViewController::create() && BuyMoreSurfViewController::create());
    auto data = addQuota("DATA", "BYTE", bytes(kGiB), bytes(4 * kGiB), bytes(5 * kGiB), inDays(12));
    addQuota("DATA", "BYTE", "0", "0", "0", std::nullopt);
    addQuota("VOICE", "SECOND", "600", "0", "0", std::nullopt);
    auto screen = screenFor(data);
    EXPECT_EQ(screen->title(), L("QUOTA_DETAILS"));
    ASSERT_EQ(screen->quotas().size(), 2u);
    auto& table = *screen->tableView();
    EXPECT_EQ(table.numberOfSections(), 5);
    EXPECT_EQ(screen->dynamicContentProviders().count(4), 1u);
    EXPECT_EQ(table.numberOfRowsInSection(3), 2);
    // The gap of 10 sits above the first block and below the last; the zero footer between them
    // keeps the blocks together.
    EXPECT_EQ(table.rectForHeaderInSection(1).size.height, 10);
    EXPECT_EQ(table.rectForFooterInSection(2).size.height, 10);
    EXPECT_EQ(table.rectForFooterInSection(1).size.height, 0);

    auto upgrade = std::dynamic_pointer_cast<ContentCell>(table.cellForRowAtIndexPath({3, 0}));
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(upgrade->textLabel()->text(), L("UPGRADE PACKAGES"));
    EXPECT_EQ(upgrade->detailTextLabel()->text(), L("UPGRADE PACKAGES DETAILS"));
    EXPECT_TRUE(upgrade->imageView()->image());
    auto more = std::dynamic_pointer_cast<ContentCell>(table.cellForRowAtIndexPath({3, 1}));
    EXPECT_EQ(more->textLabel()->text(), L("BUY_MORE_SURF"));

    // The two pages are objects of the screen's interface file, given the subscription when opened.
    ASSERT_TRUE(std::dynamic_pointer_cast<UpgradePackagesViewController>(screen->upgradePackagesViewController()));
    ASSERT_TRUE(std::dynamic_pointer_cast<BuyMoreSurfViewController>(screen->buyMoreSurfViewController()));
    TestDriver(window).selectRow(screen->tableView(), {3, 1});
    // Lets work queued by the selection finish before the navigation stack is read.
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), screen->buyMoreSurfViewController());
    EXPECT_EQ(std::dynamic_pointer_cast<DynamicContentHolder>(screen->buyMoreSurfViewController())->subscription(),
              owner);
}

TEST_F(PackageDetailsTest, BlockLinesAndHeightFollowTheQuota) {
    struct Case {
        const char* name;
        const char* category;
        const char* unit;
        std::string used, remaining, limit;
        std::optional<std::string> expiry;
        // The expected heights fit 44 plus 18 per visible line: 44 + 5 * 18 = 134 and 44 + 3 * 18
        // = 98.
        double height;
        int lines;
        // Used amounts are converted for display: 600 seconds read as 10 in the voice unit, one
        // GiB as "1.00 GB", and an SMS count stays as it is.
        std::string usedText;
    };
    const Case cases[] = {
        {"data with expiry", "DATA", "BYTE", bytes(kGiB), bytes(4 * kGiB), bytes(5 * kGiB), inDays(12), 134, 5,
         "1.00 GB"},
        // Limit and remaining "0": no included line, and the remaining line reads "0 ..." and hides.
        {"nothing included", "DATA", "BYTE", bytes(kGiB), "0", "0", inDays(12), 98, 3, "1.00 GB"},
        {"voice without expiry", "VOICE", "SECOND", "600", "300", "1200", "2182-01-01+00:00", 98, 3,
         "10 " + L("VOICE_UNIT")},
        // No expiry sent (the mapping's empty text), none at all, or one that does not read: no date, no lines.
        {"sms with no expiry sent", "SMS", "NUMBER", "5", "95", "100", "", 98, 3, "5 " + L("SMS_UNIT")},
        {"sms with no expiry", "SMS", "NUMBER", "5", "95", "100", std::nullopt, 98, 3, "5 " + L("SMS_UNIT")},
        {"sms with an unreadable expiry", "SMS", "NUMBER", "5", "95", "100", "soon", 98, 3, "5 " + L("SMS_UNIT")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = addQuota(c.category, c.unit, c.used, c.remaining, c.limit, c.expiry);
        auto screen = screenFor(q);
        // Blocks start at section 1, so a quota's section is its index in the screen's list plus
        // one.
        const int section = static_cast<int>(std::find(screen->quotas().begin(), screen->quotas().end(), q) -
                                             screen->quotas().begin()) +
                            1;
        EXPECT_EQ(screen->detailCellHeightForQuota(*q), c.height);
        auto cell = block(screen, section);
        ASSERT_TRUE(cell);
        EXPECT_EQ(shownLines(*cell), c.lines);
        EXPECT_EQ(cell->curUsedValueLabel->text(), c.usedText);
        EXPECT_EQ(cell->curPkgLabel->text(), L(c.category));
        // The 2182 date is named separately so that its labels must be blank even if
        // expireDateParsed returns a date for it.
        if (!q->expireDateParsed() || c.expiry == "2182-01-01+00:00") {
            EXPECT_EQ(cell->curRemainDaysValueLabel->text(), "");
            EXPECT_EQ(cell->curNewPeriodValueLabel->text(), "");
        }
        q->setUsed(std::string("0"));  // keep later cases' sections to their own quota
        // Quotas of earlier cases stay on the shared balance. Moving each to a category no case
        // uses stops the second DATA case from listing two blocks.
        q->setCategory(std::string("DONE"));
    }
}

TEST_F(PackageDetailsTest, VisibleLinesStackFromTheIncludedLine) {
    // Nothing used yet: the used line ("0 min") hides and the remaining line moves up under the included one.
    auto q = addQuota("VOICE", "SECOND", "0", "600", "1200", inDays(12));
    auto cell = block(screenFor(q), 1);
    ASSERT_TRUE(cell);
    const double top = cell->curIncludedLabel->frame().origin.y;
    EXPECT_TRUE(cell->curUsedLabel->isHidden());
    // The remaining line sits one line height below the included one, not two, so the hidden used
    // line leaves no gap.
    EXPECT_EQ(cell->curRemainLabel->frame().origin.y, top + cell->curIncludedValueLabel->frame().size.height);
    const std::string days = cell->curRemainDaysValueLabel->text();
    // Being longer than the unit means something precedes it, and it also keeps the subtraction in
    // the next line from wrapping below zero.
    ASSERT_GT(days.size(), L("DAYS").size());
    EXPECT_EQ(days.substr(days.size() - L("DAYS").size()), L("DAYS"));
    EXPECT_FALSE(cell->curNewPeriodLabel->isHidden());
}

TEST_F(PackageDetailsTest, APrepaidDataQuotaOfTheBrandIsNamedAsCredit) {
    // The brand preference and the "PRE" payment are both set before the screen is built, and
    // together with the DATA category they lead to the prepaid name.
    UserDefaults::standard()->setString("BRAND_NAME", "Varko");
    owner->setPayment(std::string("PRE"));
    auto q = addQuota("DATA", "BYTE", "1", "1", "2", std::nullopt);
    auto screen = screenFor(q);
    screen->configureWithQuota(*q);
    EXPECT_EQ(screen->pkgName, L("DATA_PREPAID"));
    // The quota has no expiry, so there is no new period to show.
    EXPECT_TRUE(screen->pkgNewPeriod.empty());
}

TEST_F(PackageDetailsTest, InterfaceOnlyRowsShowTheirTextsAndPicture) {
    auto buy = BuyMoreSurfCell::cell();
    ASSERT_TRUE(buy);
    buy->layoutIfNeeded();
    // Runs the layout code directly, even when nothing is pending, so the text and picture are
    // checked after a repeated pass.
    buy->layoutSubviews();
    EXPECT_EQ(buy->buyMoreSurf->text(), L("BUY_MORE_SURF"));
    EXPECT_TRUE(buy->buyMoreSurfImage->image());
    auto extra = ExtraDataCell::cell();
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->dataPackageLabel->text(), L("DATA_PACKAGE"));
    EXPECT_EQ(extra->extraDataLabel->text(), L("DATA_EXTRA"));
    EXPECT_EQ(extra->commentLabel->text(), L("DATA_PACKAGE_BUTTON"));
}

}  // namespace
