#include <gtest/gtest.h>

#include "app/account/TopUpsViewController.h"
#include "app/look/SelfServiceColors.h"
#include "app/overview/LastUpdatedHeaderView.h"
#include "app/overview/PackageCell.h"
#include "app/overview/QuotaCell.h"
#include "app/overview/QuotaPayAsGoCell.h"
#include "app/overview/QuotaWithoutLimitCell.h"
#include "app/overview/QuotasProvider.h"
#include "app/overview/StaticQuotaCell.h"
#include "data/AppData.h"
#include "data/Balance.h"
#include "app/overview/OverviewCell.h"
#include "app/overview/OverviewHelpers.h"
#include "app/overview/ScreenInputs.h"
#include "data/Configuration.h"
#include "data/DataLayerHost.h"
#include "data/Product.h"
#include "data/XMLReader.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "data/DataStorage.h"
#include "data/Quota.h"
#include "data/SimpleQuota.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/SameBitmaps.h"
#include "tests/support/WholeText.h"

using namespace platform;

namespace {

// Quota rows, the quota list provider and the package rows over store records made in the test.
class QuotaRowsTest : public testsupport::PlatformTest {
protected:
    void configure(Value settings) {
        auto storage = DataStorage::sharedInstance();
        auto configuration =
            storage->managedObjectContext()->insertNewObject<Configuration>(Configuration::kEntityName);
        configuration->setConfigurations(std::move(settings));
        storage->cachedData()->setConfiguration(configuration);
    }
    std::shared_ptr<Subscription> subscription() {
        auto context = DataStorage::sharedInstance()->managedObjectContext();
        auto s = context->insertNewObject<Subscription>(Subscription::kEntityName);
        s->setMsisdn("4520000001");
        s->setBalance(context->insertNewObject<Balance>(Balance::kEntityName));
        return s;
    }
    // A subscription with a data top-up on offer: the content's top-up list on `page` holding a link to the product
    // `productID`, and the product among the subscription's, in a brand that shows the buy button from 80 % used.
    std::shared_ptr<Subscription> subscriptionWithATopUp(const std::string& page, const std::string& title,
                                                         const std::string& productID,
                                                         Value settings = Value::object()) {
        auto reader = XMLReader::create();
        reader->setXmlString("<content><locations><location page=\"" + page +
                             "\" position=\"topup\" title=\"T\"><link><title>" + title +
                             "</title><type>service</type><serviceUrl>product?id=" + productID +
                             "</serviceUrl><priority>normal</priority></link></location></locations></content>");
        DataStorage::sharedInstance()->importContent(reader->result()["content"]);
        settings["showQuotaTopupBuyButtonThreshold"] = 80;
        configure(std::move(settings));
        auto s = subscription();
        auto product =
            DataStorage::sharedInstance()->managedObjectContext()->insertNewObject<Product>(Product::kEntityName);
        product->setID(productID);
        product->setQuotaType("DATA");
        s->addProductsObject(product);
        return s;
    }
    // The local data top-up, with the quotas' descriptions as their titles.
    std::shared_ptr<Subscription> subscriptionWithADataTopUp() {
        return subscriptionWithATopUp("localdatatopuplist", "5 GB", "TOP_5", Value{{"useQuotaDescription", true}});
    }
    std::shared_ptr<Quota> addQuota(const std::shared_ptr<Subscription>& s, const char* category, const char* unit,
                                    const char* used, const char* limit, int sortIndex,
                                    const char* allowance = "QUOTA") {
        auto q = DataStorage::sharedInstance()->managedObjectContext()->insertNewObject<Quota>(Quota::kEntityName);
        q->setCategory(category);
        q->setUnit(unit);
        q->setUsed(used);
        q->setLimit(limit);
        q->setRemaining("0");
        q->setSortIndex(sortIndex);
        q->setAllowanceType(allowance);
        s->balance()->addQuotasObject(q);
        return q;
    }
    std::shared_ptr<QuotaCell> donut(const std::shared_ptr<Subscription>& s, const std::shared_ptr<Quota>& q) {
        auto provider = QuotasProvider::create();
        provider->loadForSubscription(s);
        auto cell = std::dynamic_pointer_cast<QuotaCell>(
            provider->cellWithIdentifier("QuotaCell", SimpleQuota::initWithQuota(*q)));
        EXPECT_TRUE(cell);
        return cell;
    }
};

TEST_F(QuotaRowsTest, HeaderRowHeightFollowsTheTextLayout) {
    EXPECT_EQ(PackageCell::heightWithContentString(std::nullopt), 20);
    EXPECT_EQ(PackageCell::heightWithContentString(""), 20);
    const double line = Font::named("HelveticaNeue", 14).lineHeight();
    EXPECT_NEAR(PackageCell::heightWithContentString("One line"), line + 20, 0.5);
    const std::string longText(60, 'x');
    std::string words;
    for (int i = 0; i < 24; ++i) words += "wordy ";
    EXPECT_GT(PackageCell::heightWithContentString(words), 2 * line + 20);

    auto cell = PackageCell::cell();
    ASSERT_TRUE(cell);
    cell->titleLabel()->setText(words);
    cell->configPackageCellForHeaderWithString(words);
    EXPECT_EQ(cell->frame().height(), PackageCell::heightWithContentString(words));
    EXPECT_EQ(cell->titleLabel()->frame().height(), cell->frame().height());
    EXPECT_TRUE(cell->bottomDivider()->isHidden());
    // The title wraps where the height was measured: its text takes the row's height less the 20-point margin.
    auto title = cell->titleLabel();
    TextLayout wrapped(words, title->font(), title->bounds().width());
    EXPECT_NEAR(wrapped.size().height + 20, cell->frame().height(), 0.5);
    EXPECT_LE(title->frame().maxX(), cell->frame().width());
}

TEST_F(QuotaRowsTest, SimpleRowGetsItsArrowBackAndStripShowsItsCaption) {
    auto cell = PackageCell::simpleCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "UsageCell");
    cell->configureSimpleCell();
    cell->rightArrowView()->setHidden(true);
    cell->configureSimpleCell();
    EXPECT_FALSE(cell->rightArrowView()->isHidden());
    EXPECT_TRUE(cell->rightArrowView()->image());
    auto details = PackageCell::cellWithDetails();
    EXPECT_EQ(details->daysLeftLabel()->text(), localizedString("DAYS_PERIOD_LEFT"));

    auto strip = LastUpdatedHeaderView::create(Rect::make(0, 0, 320, LastUpdatedHeaderView::viewHeight()));
    ASSERT_TRUE(strip->container());
    EXPECT_EQ(strip->container()->superview().get(), strip.get());
    strip->setLastUpdatedString("");
    EXPECT_EQ(strip->lastUpdatedLabel()->text(), localizedString("LAST_UPDATED") + " ");
    strip->setLastUpdatedString("10:15, 01.02.2026");
    EXPECT_EQ(strip->lastUpdatedLabel()->text(), "Last updated 10:15, 01.02.2026");
}

TEST_F(QuotaRowsTest, FiguresDropTrailingZeros) {
    struct Case {
        float value;
        const char* unit;
        const char* text;
    } cases[] = {{2.5f, "MB", "2.5"},  {3.0f, "MB", "3"}, {0.5f, "GB", "0.5"}, {12.0f, "GB", "12"},
                 {1.26f, "GB", "1.3"}, {3.4f, "KB", "3"}, {0.0f, "kB", "0"}};
    for (auto& c : cases) EXPECT_EQ(BaseQuotaCell::stringForValue(c.value, c.unit), c.text) << c.value << c.unit;
}

TEST_F(QuotaRowsTest, ProviderMergesInSortOrderAndPicksTheRowClass) {
    auto s = subscription();
    addQuota(s, "DATA", "BYTE", "100", "1000", 2);
    addQuota(s, "VOICE", "SECOND", "120", "600", 1);
    addQuota(s, "DATA", "BYTE", "50", "1000", 3);
    addQuota(s, "SMS", "NUMBER", "3", "0", 4, "PAY_GO");
    addQuota(s, "MMS", "NUMBER", "3", "0", 5, "UNLIMITED");
    auto provider = QuotasProvider::create();
    provider->loadForSubscription(s);
    ASSERT_EQ(provider->amount(), 4);
    EXPECT_EQ(provider->quotasArray()[0]->Category, "VOICE");
    EXPECT_EQ(provider->quotasArray()[1]->Category, "DATA");
    EXPECT_EQ(platform::text::floatValue(*provider->quotasArray()[1]->Used), 150);
    EXPECT_TRUE(std::dynamic_pointer_cast<QuotaCell>(provider->cellForIndex(0)));
    EXPECT_TRUE(std::dynamic_pointer_cast<QuotaPayAsGoCell>(provider->cellForIndex(2)));
    auto unlimited = std::dynamic_pointer_cast<QuotaWithoutLimitCell>(provider->cellForIndex(3));
    ASSERT_TRUE(unlimited);
    EXPECT_TRUE(unlimited->circleImageView()->isHidden());  // limit 0 and "UNLIMITED"
    // Details page supported when the key is absent; not when it is false.
    EXPECT_EQ(provider->cellForIndex(0)->selectionStyle(), TableViewCellSelectionStyle::Blue);
    configure(Value{{"supportQuotaDetailsPage", false}});
    EXPECT_EQ(provider->cellForIndex(0)->selectionStyle(), TableViewCellSelectionStyle::None);
    // A subscription without balance has no rows.
    auto bare =
        DataStorage::sharedInstance()->managedObjectContext()->insertNewObject<Subscription>(Subscription::kEntityName);
    provider->loadForSubscription(bare);
    EXPECT_EQ(provider->amount(), 0);
}

TEST_F(QuotaRowsTest, SimpleRowsShowUsedAmountsAndColourLater) {
    auto s = subscription();
    auto minutes = addQuota(s, "VOICE", "SECOND", "120", "0", 1, "PAY_GO");
    auto provider = QuotasProvider::create();
    provider->loadForSubscription(s);
    auto row = std::dynamic_pointer_cast<QuotaPayAsGoCell>(provider->cellForIndex(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->curLabel()->text(), "2");
    EXPECT_TRUE(row->costLabel()->isHidden());
    EXPECT_NE(row->titleLabel()->textColor(), SelfServiceColors::selfServiceBlueColor());  // not yet
    runUntilIdle();
    EXPECT_EQ(row->titleLabel()->textColor(), SelfServiceColors::selfServiceBlueColor());
    EXPECT_EQ(row->progressLabel()->trackWidth(), 10);
    // The chevron stands 5 points after the title's fitted width, measured as the title is laid out.
    const double width = row->titleLabel()->sizeThatFits({BaseQuotaCell::kTitleFitWidth, 1e7}).width;
    EXPECT_EQ(row->arrowImage()->frame().origin.x, row->titleLabel()->frame().origin.x + width + 5);

    // Reused for a charged quota: the cost shows again.
    minutes->setChargedAmount("12.50");
    provider->loadForSubscription(s);
    row->configureWithQuota(provider->quotasArray()[0]);
    EXPECT_FALSE(row->costLabel()->isHidden());
    EXPECT_NE(row->costLabel()->text().find("12"), std::string::npos);

    // Byte amounts in one unit; pay-as-you-go categories titled by their last part.
    auto bytes = SimpleQuota::initWithQuota(*minutes);
    bytes->Unit = "BYTE";
    bytes->Used = "1572864";
    bytes->Category = "PAYGO_SMS";
    row->configureWithQuota(bytes);
    EXPECT_EQ(row->curLabel()->text(), "1.5");
    EXPECT_EQ(row->titleLabel()->text(), localizedString("SMS"));

    auto staticRow =
        std::dynamic_pointer_cast<StaticQuotaCell>(InterfaceFile::loadFirst<StaticQuotaCell>("StaticQuotaCell"));
    ASSERT_TRUE(staticRow);
    staticRow->setQuotaType("data");
    EXPECT_EQ(staticRow->titleLabel()->text(), localizedString("DATA"));
    EXPECT_EQ(staticRow->unlimitedLabel()->text(), localizedString("UNLIMITED"));
}

TEST_F(QuotaRowsTest, DonutFiguresOverQuotaAndButton) {
    auto s = subscription();
    auto over = donut(s, addQuota(s, "DATA", "NUMBER", "12", "10", 1));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->currentValue(), 10);
    EXPECT_EQ(over->progress(), 1);
    EXPECT_FALSE(over->overQuotaImage()->isHidden());
    EXPECT_TRUE(over->minLabel()->isHidden());
    EXPECT_EQ(over->maxLabel()->textColor(), Color::whiteColor());
    EXPECT_TRUE(over->buyDataButton()->isHidden());  // no threshold configured

    auto minutes = donut(s, addQuota(s, "VOICE", "SECOND", "600", "6000", 2));
    EXPECT_EQ(minutes->minLabel()->text(), "10");
    EXPECT_EQ(minutes->maxLabel()->text().rfind("100 ", 0), 0u);
    EXPECT_TRUE(minutes->overQuotaImage()->isHidden());
    EXPECT_TRUE(minutes->circleImageView()->isHidden());

    auto bytes = donut(s, addQuota(s, "DATA", "BYTE", "536870912", "2147483648", 3));
    EXPECT_EQ(bytes->minLabel()->text(), "0.5");
    EXPECT_EQ(bytes->maxLabel()->text(), "2 " + localizedString("DATA_UNIT_GB"));

    auto empty = donut(s, addQuota(s, "SMS", "NUMBER", "0", "0", 4));
    EXPECT_EQ(empty->maxLabel()->text(), localizedString("QUOTA_REMAINING"));
    EXPECT_FALSE(empty->circleImageView()->isHidden());
    EXPECT_EQ(empty->getInfoLabel()->text(), localizedString("GET_INFO"));

    // Threshold 80: hidden below 80 % used; at 80 % still hidden while no top-up exists.
    configure(Value{{"showQuotaTopupBuyButtonThreshold", 80.7}});
    auto below = donut(s, addQuota(s, "DATA", "NUMBER", "79", "100", 5));
    EXPECT_EQ(below->thresholdValue(), 80);
    EXPECT_TRUE(below->buyDataButton()->isHidden());
    auto at = donut(s, addQuota(s, "DATA", "NUMBER", "80", "100", 6));
    EXPECT_TRUE(at->buyDataButton()->isHidden());
    EXPECT_TRUE(at->localProducts().empty());
}

// A donut row with everything its title block can hold (a title over two lines, the caption and a cost) and the
// buy button: the figure and the button move down under the block, and the page gives the row the height they
// need; a plain row keeps the rows' 139 points. On the page, nothing of the row runs out of it.
TEST_F(QuotaRowsTest, ARowWithATallTitleBlockAndTheBuyButtonIsAsHighAsItsParts) {
    auto s = subscriptionWithADataTopUp();
    auto plain = addQuota(s, "VOICE", "SECOND", "60", "6000", 1);
    plain->setDescription("Calls");
    auto tall = addQuota(s, "DATA", "NUMBER", "90", "100", 2);
    tall->setDescription("Data in Denmark and the Nordic countries");
    tall->setChargedAmount("49.00");

    auto page = InterfaceFile::loadFirst<OverviewCell>("OverviewCell");
    page->setCurrentSubscription(s);
    auto table = page->tableView();
    table->setFrame(Rect::make(0, 0, 320, 1200));
    table->layoutIfNeeded();
    const int first = table->numberOfRowsInSection(0) - 2;
    EXPECT_EQ(table->rectForRowAtIndexPath({0, first}).height(), 139);
    auto row = std::dynamic_pointer_cast<QuotaCell>(table->cellForRowAtIndexPath({0, first + 1}));
    ASSERT_TRUE(row);
    ASSERT_FALSE(row->buyDataButton()->isHidden());
    ASSERT_FALSE(row->costLabel()->isHidden());
    ASSERT_GT(row->titleHeight(), 30) << "two lines";
    EXPECT_GT(row->frame().height(), 139);
    for (auto& part : row->contentView()->subviews()) {
        if (!part->isHidden()) {
            EXPECT_LE(part->frame().maxY(), row->contentView()->bounds().height()) << part->className();
        }
    }
    const Rect button = row->buyDataButton()->frame(), figure = row->curLabel()->frame();
    EXPECT_GE(figure.minY(), row->dataView()->frame().maxY());
    EXPECT_GE(button.minY(), figure.minY());
}

// The buy button's title keeps its size: the button has room for it, though the title's own label is only as
// wide as the text it last showed (none before the button's first layout).
TEST_F(QuotaRowsTest, TheBuyButtonsTitleKeepsItsSizeInTheRoomOfItsButton) {
    auto s = subscriptionWithADataTopUp();
    auto row = donut(s, addQuota(s, "DATA", "NUMBER", "90", "100", 1));
    const double designed =
        InterfaceFile::loadFirst<QuotaCell>("QuotaCell")->buyDataButton()->titleLabel()->font().pointSize;
    for (int pass = 0; pass < 2; ++pass) {  // and again on a row handed out anew
        row->setFrame(Rect::make(0, 0, 320, 139));
        row->layoutIfNeeded();
        runUntilIdle();
        auto button = row->buyDataButton();
        ASSERT_FALSE(button->isHidden());
        button->layoutIfNeeded();
        EXPECT_EQ(button->titleLabel()->font().pointSize, designed) << pass;
        EXPECT_TRUE(testsupport::showsWholeText(*button->titleLabel())) << pass;
        EXPECT_LE(button->titleLabel()->frame().maxX(), button->bounds().width()) << pass;
        row->configureWithQuota(SimpleQuota::initWithQuota(*s->balance()->Quotas().front()));
    }
}

// A page's rows and the page itself look up the number's top-ups through the page's quota provider, which keeps
// them for the turn while the number's records are unchanged: whatever a row or the page asked before, each answers
// what one set up anew answers, also after the number's products changed within the same turn.
TEST_F(QuotaRowsTest, TopUpsKeptForATurnFollowTheNumbersChanges) {
    auto s = subscriptionWithADataTopUp();
    auto data = SimpleQuota::initWithQuota(*addQuota(s, "DATA", "NUMBER", "90", "100", 1));
    auto storage = DataStorage::sharedInstance();
    const std::string number = s->msisdn().value_or("");
    ASSERT_TRUE(storage->saveChainStep(true, true, number));

    auto page = InterfaceFile::loadFirst<OverviewCell>("OverviewCell");
    page->setCurrentSubscription(s);
    auto provider = page->quotasProvider();
    ASSERT_TRUE(provider);
    struct Shown {
        bool button;
        size_t local, roaming;
        bool buyDataRow;
        bool operator==(const Shown&) const = default;
    };
    // What the page's provider shows (its measuring row first, as a table asks), against a new page's.
    auto shownBy = [&](const std::shared_ptr<OverviewCell>& on) {
        on->quotasProvider()->heightForQuotaAtIndex(0, 139);
        auto row = std::dynamic_pointer_cast<QuotaCell>(on->quotasProvider()->cellWithIdentifier("QuotaCell", data));
        EXPECT_TRUE(row);
        return row ? Shown{!row->buyDataButton()->isHidden(), row->localProducts().size(),
                           row->roamingProducts().size(), on->isShowBuyData()}
                   : Shown{};
    };
    auto fresh = [&] {
        auto other = InterfaceFile::loadFirst<OverviewCell>("OverviewCell");
        other->setCurrentSubscription(s);
        return shownBy(other);
    };
    const Shown offered{true, 1, 0, true}, none{false, 0, 0, false};
    EXPECT_EQ(shownBy(page), offered);
    EXPECT_EQ(fresh(), offered);

    // The product leaves the number's records in the same turn: the kept answer goes with the change.
    auto product = s->products().front();
    s->removeProductsObject(product);
    storage->managedObjectContext()->deleteObject(product);
    ASSERT_TRUE(storage->saveChainStep(true, true, number));
    page->setCurrentSubscription(s);
    EXPECT_EQ(shownBy(page), none);
    EXPECT_EQ(fresh(), none);

    // And on a later turn, a product back on offer.
    runUntilIdle();
    auto again = storage->managedObjectContext()->insertNewObject<Product>(Product::kEntityName);
    again->setID("TOP_5");
    again->setQuotaType("DATA");
    s->addProductsObject(again);
    ASSERT_TRUE(storage->saveChainStep(true, true, number));
    page->setCurrentSubscription(s);
    EXPECT_EQ(shownBy(page), offered);
    EXPECT_EQ(fresh(), offered);
}

// A table asks all its rows' heights, then its rows, in one turn: the provider shows a quota on the row it kept for
// measuring that class. Shown once the turn's deferred work is done, each row must draw what a row of a provider that
// measured nothing draws, whatever quotas the kept row measured before (the last one taller, over quota, with its
// button, or of another class).
TEST_F(QuotaRowsTest, ARowMeasuredOnFirstDrawsAsANewRowOfItsQuota) {
    auto s = subscriptionWithADataTopUp();
    struct Row {
        const char *category, *unit, *used, *limit, *allowance, *title, *cost;
    };
    const Row rows[] = {
        {"VOICE", "SECOND", "60", "6000", "QUOTA", "Calls", ""},
        {"SMS", "NUMBER", "120", "100", "QUOTA", "Text messages in Denmark and the Nordic countries", ""},  // over
        {"PAYGO_SMS", "NUMBER", "3", "0", "PAY_GO", "Text messages sent abroad this month", "12.50"},
        {"DATA", "NUMBER", "90", "100", "QUOTA", "Data in Denmark and the Nordic countries", "49.00"},  // button
        {"PAYGO_DATA", "BYTE", "1000", "0", "PAY_GO", "Data", ""},
    };
    int sortIndex = 0;
    for (const Row& row : rows) {
        auto quota = addQuota(s, row.category, row.unit, row.used, row.limit, ++sortIndex, row.allowance);
        quota->setDescription(row.title);
        quota->setChargedAmount(row.cost);
    }
    auto shownRows = [&](bool measuredFirst) {
        auto table = TableView::create(Rect::make(0, 0, 320, 600));
        auto provider = QuotasProvider::create();
        provider->setTableView(table);
        provider->loadForSubscription(s);
        if (measuredFirst)
            for (int index = provider->amount() - 1; index >= 0; --index) provider->heightForQuotaAtIndex(index, 139);
        std::vector<std::shared_ptr<BaseQuotaCell>> shown;
        for (int index = 0; index < provider->amount(); ++index) {
            auto row = provider->cellForIndex(index);
            row->setFrame(Rect::make(0, 0, 320, provider->heightForQuotaAtIndex(index, 139)));
            row->setPrefWidth(320);
            shown.push_back(row);
        }
        runUntilIdle();
        std::vector<std::shared_ptr<Image>> pictures;
        for (auto& row : shown) {
            row->layoutIfNeeded();
            pictures.push_back(Renderer::imageOfView(*row, 1));
        }
        return pictures;
    };
    const auto measured = shownRows(true), unmeasured = shownRows(false);
    ASSERT_EQ(measured.size(), std::size(rows));
    ASSERT_EQ(unmeasured.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_TRUE(testsupport::sameBitmaps(*measured[i], *unmeasured[i])) << rows[i].title;
}

// The provider measures the rows' heights on rows it never shows, one kept per row class that allows it: every
// height must be the one a new row of the quota answers, whatever quota that row measured before (a tall title block
// then a short one, an over-quota ring, a row whose button shows), and a quota that changes is measured again.
TEST_F(QuotaRowsTest, RowHeightsAreThoseOfANewRowWhateverWasMeasuredBefore) {
    auto s = subscriptionWithADataTopUp();
    struct Row {
        const char *category, *unit, *used, *limit, *allowance, *title, *cost;
    };
    const Row rows[] = {
        // each of its own category and unit: the provider merges quotas that share them
        {"DATA", "NUMBER", "90", "100", "QUOTA", "Data in Denmark and the Nordic countries", "49.00"},  // button
        {"VOICE", "SECOND", "60", "6000", "QUOTA", "Calls", ""},
        {"SMS", "NUMBER", "120", "100", "QUOTA", "Text messages in Denmark and the Nordic countries", ""},  // over
        {"MMS", "NUMBER", "3", "1000", "QUOTA", "Text", "12.50"},
        {"DATA", "BYTE", "95", "100", "QUOTA", "Data", ""},  // button, short block
        {"PAYGO_SMS", "NUMBER", "3", "0", "PAY_GO", "Text messages sent abroad this month", "12.50"},
        {"PAYGO_DATA", "BYTE", "1000", "0", "PAY_GO", "Data", ""},
        {"ROAMING", "NUMBER", "3", "0", "UNLIMITED", "Picture messages in Denmark", "5.00"},
        {"VOICE", "NUMBER", "3", "0", "UNLIMITED", "MMS", ""},
    };
    std::vector<std::shared_ptr<Quota>> quotas;
    int sortIndex = 0;
    for (const Row& row : rows) {
        auto quota = addQuota(s, row.category, row.unit, row.used, row.limit, ++sortIndex, row.allowance);
        quota->setDescription(row.title);
        quota->setChargedAmount(row.cost);
        quotas.push_back(quota);
    }
    // What a row made for the quota alone needs.
    auto newRowHeight = [&](const std::shared_ptr<SimpleQuota>& quota) {
        auto row = InterfaceFile::loadFirst<BaseQuotaCell>(
            QuotasProvider::identifierForAllowanceType(quota->allowanceType.value_or("")));
        row->setSubscription(s);
        row->configureWithQuota(quota);
        row->updateTitlePosition();
        return std::max(139.0, row->neededHeight());
    };
    // Measured in one turn, as a table asks its heights, or with turns between (in which a row's deferred work,
    // its colours and a layout pass, is done).
    auto expectNewRowHeights = [&](QuotasProvider& provider, const std::vector<int>& order, const char* what,
                                   bool turnsBetween = false) {
        for (int index : order) {
            EXPECT_EQ(provider.heightForQuotaAtIndex(index, 139),
                      newRowHeight(provider.quotasArray()[static_cast<size_t>(index)]))
                << what << ": " << rows[index].title << " (" << rows[index].allowance << ")";
            if (turnsBetween) runUntilIdle();
        }
    };
    auto provider = QuotasProvider::create();
    provider->loadForSubscription(s);
    ASSERT_EQ(provider->amount(), static_cast<int>(std::size(rows)));
    expectNewRowHeights(*provider, {0, 1, 2, 3, 4, 5, 6, 7, 8}, "in order");
    EXPECT_GT(provider->heightForQuotaAtIndex(0, 139), 139) << "the tall block with its button needs more";
    provider->loadForSubscription(s);
    expectNewRowHeights(*provider, {8, 4, 1, 6, 3, 0, 5, 2, 7}, "again, in another order");
    provider->loadForSubscription(s);
    expectNewRowHeights(*provider, {0, 1, 2, 3, 4, 5, 6, 7, 8}, "with turns between", true);

    // A quota that changes: its row is measured again at the next load.
    const double tall = provider->heightForQuotaAtIndex(0, 139);
    quotas[0]->setDescription("Data");
    quotas[0]->setChargedAmount("");
    EXPECT_EQ(provider->heightForQuotaAtIndex(0, 139), tall) << "kept until the next load";
    provider->loadForSubscription(s);
    EXPECT_LT(provider->heightForQuotaAtIndex(0, 139), tall);
    expectNewRowHeights(*provider, {0}, "changed");
    quotas[0]->setDescription("Data in Denmark and the Nordic countries");
    quotas[0]->setChargedAmount("49.00");
    provider->loadForSubscription(s);
    EXPECT_EQ(provider->heightForQuotaAtIndex(0, 139), tall);

    // The rows shown still fit their one-line texts: a long figure shrinks below its file's size.
    auto shown = std::dynamic_pointer_cast<QuotaPayAsGoCell>(provider->cellForIndex(6));
    ASSERT_TRUE(shown);
    shown->curLabel()->setText("1000000000000000 MB");
    shown->fitTextsToTheirPlaces();
    EXPECT_LT(shown->curLabel()->font().pointSize, 24);
}

// A prepaid (pay-as-you-go) row has no limit to fill its ring with: the amount and its unit stand in the ring's
// middle, and the small circle marks the ring's start on its track, over no text.
TEST_F(QuotaRowsTest, APayAsYouGoRingHoldsItsAmountAndMarksItsStart) {
    auto s = subscription();
    addQuota(s, "PAYGO_MONEY", "DKK", "112.50", "200", 1, "PAY_GO");
    auto provider = QuotasProvider::create();
    provider->loadForSubscription(s);
    auto row = std::dynamic_pointer_cast<QuotaPayAsGoCell>(provider->cellForIndex(0));
    ASSERT_TRUE(row);
    runUntilIdle();
    auto ring = row->progressLabel();
    const Rect circle = row->circleImageView()->frame(), ringFrame = ring->frame();
    const double track = ringFrame.width() / 2 - std::max(ring->trackWidth(), ring->progressWidth()) / 2;
    EXPECT_NEAR(circle.midX(), ringFrame.midX(), 0.5);
    EXPECT_NEAR(ringFrame.midY() - circle.midY(), track, 0.5) << "on the track, at its top";
    for (auto& label : {row->curLabel(), row->unitLabel()}) {
        EXPECT_FALSE(label->frame().intersects(circle)) << label->text();
        EXPECT_TRUE(ringFrame.containsRect(label->frame())) << label->text();
        EXPECT_NEAR(label->frame().midX(), ringFrame.midX(), 0.5) << label->text();
    }
    EXPECT_TRUE(testsupport::showsWholeText(*row->curLabel()));
}

TEST_F(QuotaRowsTest, RingAnimatesOncePerNumber) {
    auto s = subscription();
    auto row = donut(s, addQuota(s, "DATA", "NUMBER", "25", "100", 1));
    row->animateProgress();
    EXPECT_TRUE(row->progressLabel()->isAnimating());
    EXPECT_EQ(row->progressLabel()->progress(), 0);
    advance(1.1);
    runUntilIdle();
    EXPECT_NEAR(row->progressLabel()->progress(), 0.25, 1e-6);
    row->animateProgress();  // shown again: no new animation
    EXPECT_FALSE(row->progressLabel()->isAnimating());
    EXPECT_EQ(row->subscriptions().size(), 1u);
}

class EventHost : public DataLayerHost {
public:
    void addStatisticEvent(const std::string& event, const Value& properties) override {
        events.push_back(event + " " + properties.dump());
    }
    std::vector<std::string> events;
};

TEST_F(QuotaRowsTest, RoamingTopUpsShowTheButtonAndOpenTheRoamingList) {
    auto host = std::make_shared<EventHost>();
    DataLayerHost::setCurrent(host);
    auto s = subscriptionWithATopUp("roamingdatatopuplist", "EU 5 GB", "TOP_EU5");

    auto row = donut(s, addQuota(s, "DATA", "NUMBER", "80", "100", 1));
    EXPECT_FALSE(row->buyDataButton()->isHidden());
    ASSERT_EQ(row->roamingProducts().size(), 1u);
    EXPECT_TRUE(row->localProducts().empty());

    auto root = ViewController::create();
    auto navigation = NavigationController::create(root);
    row->setNavigationController(navigation);
    row->buyDataPressed();
    runUntilIdle();
    auto opened = std::dynamic_pointer_cast<TopUpsViewController>(navigation->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->isLocalData());
    EXPECT_EQ(opened->sectionsData().size(), 1u);
    EXPECT_EQ(opened->subscription(), s);
    EXPECT_TRUE(opened->screenTitle().empty());  // the row gives no title
    ASSERT_EQ(host->events.size(), 1u);
    EXPECT_EQ(host->events[0], R"(Buy data button next to donut {"Quota type":"DATA"})");

    // The page: the buy-data row in section 3 opens the roaming list with its title.
    auto page = InterfaceFile::loadFirst<OverviewCell>("OverviewCell");
    page->setNavigationController(navigation);
    page->setCurrentSubscription(s);
    EXPECT_TRUE(page->isShowBuyData());
    EXPECT_EQ(page->numberOfRowsInSection(*page->tableView(), 3), 1);
    page->didSelectRowAtIndexPath(*page->tableView(), {3, 0});
    runUntilIdle();
    auto list = std::dynamic_pointer_cast<TopUpsViewController>(navigation->topViewController());
    ASSERT_TRUE(list && list != opened);
    EXPECT_FALSE(list->isLocalData());
    EXPECT_EQ(list->screenTitle(), localizedString("BUY_ROAMING_DATA"));
    EXPECT_EQ(host->events.back(), "Buy data in contextual menu null");
}

}  // namespace

namespace {

// A row handed out again: a remaining-mode data quota, then a used-mode price quota of the same number (no new
// animation). The second quota's category, caption and divider must not be those of the first.
TEST_F(QuotaRowsTest, AReusedDonutTakesTheCategoryAndRingCaptionOfItsNewQuota) {
    auto host = std::make_shared<EventHost>();
    DataLayerHost::setCurrent(host);
    configure(Value{{"showRemainingForDonut", true}});
    auto s = subscription();
    auto row = donut(s, addQuota(s, "DATA", "NUMBER", "25", "100", 1));
    row->animateProgress();
    EXPECT_EQ(row->quotaType(), "DATA");
    EXPECT_TRUE(row->middleLine()->isHidden());
    EXPECT_FALSE(row->remainingLabel()->isHidden());

    row->configureWithQuota(SimpleQuota::initWithQuota(*addQuota(s, "PRICE", "DKK", "40", "100", 2, "FIXED")));
    row->animateProgress();
    EXPECT_FALSE(row->progressLabel()->isAnimating());
    EXPECT_NEAR(row->progressLabel()->progress(), 0.4, 1e-6);
    EXPECT_EQ(row->quotaType(), "");
    EXPECT_FALSE(row->middleLine()->isHidden());
    EXPECT_TRUE(row->remainingLabel()->isHidden());
    row->buyDataPressed();
    ASSERT_EQ(host->events.size(), 1u);
    EXPECT_EQ(host->events[0], "Buy data button next to donut {}");

    // And back: the data quota's own category and caption again.
    row->configureWithQuota(SimpleQuota::initWithQuota(*addQuota(s, "DATA", "NUMBER", "10", "100", 3)));
    EXPECT_EQ(row->quotaType(), "DATA");
    EXPECT_TRUE(row->middleLine()->isHidden());
    EXPECT_EQ(row->remainingLabel()->text(), localizedString("QUOTA_LEFT_OF"));
    EXPECT_FALSE(row->remainingLabel()->isHidden());

    // Used up: the used-up text on the purple mark takes the place of the remaining figure and its caption, also
    // after the ring's animation; the next quota that is not used up has its caption again.
    row->configureWithQuota(SimpleQuota::initWithQuota(*addQuota(s, "DATA", "NUMBER", "120", "100", 4)));
    row->animateProgress();
    EXPECT_FALSE(row->overQuotaLabel()->isHidden());
    EXPECT_TRUE(row->remainingLabel()->isHidden());
    row->configureWithQuota(SimpleQuota::initWithQuota(*addQuota(s, "DATA", "NUMBER", "10", "100", 5)));
    EXPECT_TRUE(row->overQuotaLabel()->isHidden());
    EXPECT_FALSE(row->remainingLabel()->isHidden());
    DataLayerHost::setCurrent(nullptr);
}

TEST_F(QuotaRowsTest, DonutFigureHoldsAMinutesTextBetweenTitleAndButton) {
    auto s = subscription();
    auto row = donut(s, addQuota(s, "VOICE", "SECOND", "16200", "36000", 1));
    auto figure = row->curLabel();
    figure->setText("330 min left");
    EXPECT_LE(figure->sizeThatFits({1e6, 1e6}).width, figure->frame().width());
    EXPECT_FALSE(figure->frame().intersects(row->buyDataButton()->frame()));
    EXPECT_GE(figure->frame().minY(), row->dataView()->frame().maxY());
    EXPECT_LE(row->buyDataButton()->frame().maxY(), row->frame().height());
}

// A title that wraps to a second line ("Data in Denmark") pushes the caption and the cost below its last line, and
// the figure and the buy button below the block, in every kind of quota row; a one-line title given to the same
// row afterwards brings everything back up.
TEST_F(QuotaRowsTest, ATwoLineTitlePushesWhatFollowsBelowItsLastLine) {
    configure(Value{{"useQuotaDescription", true}, {"showQuotaDetails", true}});
    auto s = subscription();
    auto limited = addQuota(s, "DATA", "BYTE", "1000", "5000", 1);
    limited->setDescription("Data in Denmark");
    limited->setChargedAmount("12.50");
    addQuota(s, "Data in Denmark", "BYTE", "1000", "0", 2, "UNLIMITED")->setChargedAmount("12.50");
    addQuota(s, "Text in Denmark", "NUMBER", "3", "0", 3, "PAY_GO");
    auto provider = QuotasProvider::create();
    provider->loadForSubscription(s);
    ASSERT_EQ(provider->amount(), 3);
    const double line = Font::named("HelveticaNeue-Medium", 18).lineHeight();

    auto expectStacked = [&](BaseQuotaCell& row, const std::string& name) {
        auto block = row.dataView()->frame();
        double bottom = row.titleLabel()->frame().maxY();
        for (auto part : {row.descriptionLabel(), row.costLabel()}) {
            if (part->isHidden()) continue;
            EXPECT_GE(part->frame().minY(), bottom - 1e-9) << name << ": " << part->text();
            bottom = part->frame().maxY();
        }
        EXPECT_NEAR(block.height(), bottom, 1e-9) << name;
        // A figure under the block moves below it; one beside it (in the ring) stays clear of it.
        const Rect figure = row.curLabel()->frame();
        if (figure.minX() < block.maxX() && figure.maxX() > block.minX()) {
            EXPECT_GE(figure.minY(), block.maxY() - 1e-9) << name;
        } else {
            EXPECT_FALSE(figure.intersects(block)) << name;
        }
        if (auto button = row.buyDataButton()) {
            EXPECT_GE(button->frame().minY(), row.curLabel()->frame().maxY()) << name;
        }
    };
    std::vector<std::shared_ptr<BaseQuotaCell>> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(std::dynamic_pointer_cast<BaseQuotaCell>(provider->cellForIndex(i)));
    runUntilIdle();  // the unlimited row sizes its title later
    for (auto& row : rows) {
        ASSERT_TRUE(row);
        const std::string name = row->className() + " " + row->titleLabel()->text();
        EXPECT_GT(row->titleLabel()->frame().height(), 1.5 * line) << name << " has a two-line title";
        EXPECT_TRUE(testsupport::showsWholeText(*row->titleLabel())) << name;
        expectStacked(*row, name);
    }

    // The donut row again with a one-line title and no cost: the figure is back where its file puts it.
    auto donutRow = rows[0];
    const double figureTop = InterfaceFile::loadFirst<QuotaCell>("QuotaCell")->curLabel()->frame().minY();
    auto shortTitle = SimpleQuota::initWithQuota(*limited);
    shortTitle->Description = "Data";
    shortTitle->chargedAmount = "";
    donutRow->configureWithQuota(shortTitle);
    runUntilIdle();
    EXPECT_LT(donutRow->titleLabel()->frame().height(), 1.5 * line);
    expectStacked(*donutRow, "one-line donut");
    EXPECT_EQ(donutRow->curLabel()->frame().minY(), figureTop);
}

// Brand Varko's unlimited row: the empty ring with the figure in its middle, both ways, and room for the figure.
TEST_F(QuotaRowsTest, VarkosUnlimitedRowShowsItsFigureInTheMiddleOfTheRing) {
    UserDefaults::standard()->setString("BRAND_NAME", "Varko");
    auto s = subscription();
    addQuota(s, "DATA", "NUMBER", "90", "0", 1, "UNLIMITED");
    auto provider = QuotasProvider::create();
    provider->loadForSubscription(s);
    auto row = std::dynamic_pointer_cast<QuotaWithoutLimitCell>(provider->cellForIndex(0));
    ASSERT_TRUE(row);
    runUntilIdle();
    auto figure = row->curLabel();
    const Rect ring = row->progressLabel()->frame();
    EXPECT_EQ(figure->text(), "90");
    EXPECT_NEAR(figure->frame().midX(), ring.midX(), 0.5);
    EXPECT_NEAR(figure->frame().midY(), ring.midY(), 0.5);
    EXPECT_EQ(figure->textAlignment(), TextAlignment::Center);
    EXPECT_LE(figure->frame().width(), ring.width() - 2 * CircleProgressLabel::kRingWidth);
    EXPECT_TRUE(testsupport::showsWholeText(*figure));
    for (auto hidden :
         std::vector<std::shared_ptr<View>>{row->unlimitedLabel(), row->circleImageView(), row->dividerView()})
        EXPECT_TRUE(hidden->isHidden());

    // The row reused for a quota with a negative figure takes the standard layout, as a new row shows it.
    auto negative = addQuota(s, "VOICE", "SECONDS", "-60", "0", 2, "UNLIMITED");
    row->configureWithQuota(SimpleQuota::initWithQuota(*negative));
    auto fresh = InterfaceFile::loadFirst<QuotaWithoutLimitCell>(QuotaWithoutLimitCell::kIdentifier);
    fresh->setFrame(row->frame());
    fresh->configureWithQuota(SimpleQuota::initWithQuota(*negative));
    runUntilIdle();
    EXPECT_EQ(row->curLabel()->frame(), fresh->curLabel()->frame());
    EXPECT_EQ(row->curLabel()->textAlignment(), fresh->curLabel()->textAlignment());
    EXPECT_EQ(row->curLabel()->adjustsFontSizeToFitWidth(), fresh->curLabel()->adjustsFontSizeToFitWidth());
    const std::pair<std::shared_ptr<View>, std::shared_ptr<View>> parts[] = {
        {row->unlimitedLabel(), fresh->unlimitedLabel()},
        {row->circleImageView(), fresh->circleImageView()},
        {row->dividerView(), fresh->dividerView()},
        {row->getInfoLabel(), fresh->getInfoLabel()}};
    for (auto& [reused, made] : parts) EXPECT_EQ(reused->isHidden(), made->isHidden()) << made->className();
    EXPECT_FALSE(row->unlimitedLabel()->isHidden());
}

// The size a shrinking label takes is the one a scan from its design size down by half points finds: the first that
// fits, or the smallest. The search that starts near the answer must find the same one, with fewer measurements.
double scannedFontSize(const std::function<double(double)>& widthAt, double size, double smallest, double width) {
    double points = size;
    while (points > smallest && widthAt(points) > width) points = std::max(smallest, points - 0.5);
    return points;
}

TEST(ShrinkFontToFitTest, TakesTheSizeAScanByHalfPointsTakes) {
    struct Case {
        const char* what;
        std::function<double(double)> widthAt;
        double size, smallest;
        bool inProportion = true;  // a text laid out unhinted: found with a few measurements
        double slack = -1;         // how far from proportion the widths are said to stray, when known
    };
    const Case cases[] = {
        {"in proportion", [](double s) { return 7.3 * s; }, 22, 22 * 0.7},
        {"in proportion, rounded", [](double s) { return std::round(5.1 * s); }, 13, 13 * 0.6},
        {"a fixed part", [](double s) { return 12 + 3.9 * s; }, 18, 18 * 0.6, false},
        {"faster than proportion", [](double s) { return 0.4 * s * s; }, 17, 17 * 0.7, false},
        {"design size below the smallest", [](double s) { return 9 * s; }, 10, 12},
        {"empty text", [](double) { return 0.0; }, 13, 13 * 0.6},
        {"in proportion within a known slack", [](double s) { return 6.1 * s + 0.02 * std::sin(7 * s); }, 18, 18 * 0.6,
         true, 0.04},
        {"in proportion, slack known to be none", [](double s) { return 4.5 * s; }, 13, 13 * 0.7, true, 0},
    };
    for (const Case& c : cases)
        for (double width = -1; width < 200; width += 0.7) {
            int measured = 0;
            auto counted = [&](double s) {
                ++measured;
                return c.widthAt(s);
            };
            EXPECT_DOUBLE_EQ(fittingFontSize(counted, c.size, c.smallest, width, c.slack),
                             scannedFontSize(c.widthAt, c.size, c.smallest, width))
                << c.what << ", width " << width;
            if (c.inProportion) {
                EXPECT_LE(measured, 4) << c.what << ", width " << width;
            }
        }
    // With the slack known, a width well between two sizes' widths is answered by the one measurement at the design
    // size; one at the edge of a size is measured, and found the same as a scan finds it.
    const auto widthAt = [](double s) { return 6.1 * s + 0.02 * std::sin(7 * s); };
    for (double points = 17.5; points > 18 * 0.6; points -= 0.5)
        for (double width : {widthAt(points) + 1.5, widthAt(points), widthAt(points) - 0.001}) {
            int measured = 0;
            auto counted = [&](double s) {
                ++measured;
                return widthAt(s);
            };
            EXPECT_DOUBLE_EQ(fittingFontSize(counted, 18, 18 * 0.6, width, 0.04),
                             scannedFontSize(widthAt, 18, 18 * 0.6, width))
                << "width " << width;
            if (width > widthAt(points) + 1) {
                EXPECT_EQ(measured, 1) << "width " << width;
            }
        }
}

// Also at the edges: a width just that of the text at a size, and a hair less; and for a text with a character no
// font has (drawn as a box of its code, out of proportion with the size).
TEST_F(QuotaRowsTest, AShrunkLabelTakesTheSizeAScanOfTheRealFontTakes) {
    for (const char* text : {"888 text messages left", "1000 text messages", "Buy data", "used this month GB", "5",
                             "\u4E2D\u6587 text messages"})
        for (double size : {22.0, 13.0}) {
            std::vector<double> widths{0.0, 20.0, 60.0, 95.5, 120.0, 160.0, 400.0};
            for (double points : {size - 0.5, size - 3, size - 4.5}) {
                const double edge = TextLayout(text, Font::named("HelveticaNeue-Bold", points)).size().width;
                widths.insert(widths.end(), {edge, edge - 0.001, edge + 0.001});
            }
            for (double width : widths) {
                auto label = Label::create(Rect::make(0, 0, width, 30));
                label->setFont(Font::named("HelveticaNeue-Bold", size));
                label->setText(text);
                const double smallest = size * 0.6;
                shrinkFontToFit(*label, size, smallest);
                auto widthAt = [&](double s) {
                    return TextLayout(text, Font::named("HelveticaNeue-Bold", s)).size().width;
                };
                EXPECT_DOUBLE_EQ(label->font().pointSize, scannedFontSize(widthAt, size, smallest, width))
                    << text << " in " << width;
            }
        }
}

}  // namespace
