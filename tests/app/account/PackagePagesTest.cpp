/*
 * Checks the pages that sell packages: the upgrade list, the top-up list and the line that names
 * the current package. Products are put in the store for a subscription, or fetched after a login,
 * then a page is given its inputs, pushed onto a plain root screen and read back through its
 * table. Imported page content adds sections and so shifts section numbers; for the top-up list it
 * also chooses the products, through the ids in its service links. Inputs and content must be in
 * place before the push, and a page is popped before the next one in a loop is tried.
 */
#include <filesystem>

#include "app/account/BuyMoreSurfViewController.h"
#include "app/account/ServiceDescriptionViewController.h"
#include "app/account/ServiceSelectionProvider.h"
#include "app/account/UpgradePackageCell.h"
#include "app/account/UpgradePackagesViewController.h"
#include "app/overview/PackageCell.h"
#include "app/overview/ScreenInputs.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "tests/app/account/AccountTestSupport.h"

using namespace platform;

namespace {

// Builds one location element whose links are titled by position and number, such as "top 0" and
// "top 1". The caller adds the surrounding elements. The arguments go into the XML unescaped, so
// they must not hold markup characters.
std::string content(const std::string& page, const std::string& position, int count) {
    std::string xml = "<location page=\"" + page + "\" position=\"" + position + "\" title=\"" + position + "\">";
    for (int i = 0; i < count; ++i)
        xml += "<link><type>inAppHtml</type><title>" + position + " " + std::to_string(i) +
               "</title><pageUrl>https://x.example/" + std::to_string(i) + "</pageUrl></link>";
    return xml + "</location>";
}

class PackagePagesTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        mine = subscription("4599");
        // The index counts down while products are added: PKG_C gets 3, PKG_A 2 and PKG_B 1.
        // Sorted rows therefore read B, A, C, which is neither the stored order nor the alphabet.
        int sortIndex = 3;
        for (const char* id : {"PKG_C", "PKG_A", "PKG_B"}) {
            auto p = product(id, "false", "PRICE_PLAN");
            p->setSortIndex(sortIndex--);
            p->setPrice(std::string("99.00"));
            p->setShortDescr(std::string("Short ") + id);
            p->setSubscription(mine);
            packages.push_back(p);
        }
    }
    // Sets the inputs through the same general interface that the application's navigation uses,
    // not through the page's own type. The caller still has to push the page.
    std::shared_ptr<UpgradePackagesViewController> upgradePage(std::vector<std::shared_ptr<Product>> products) {
        auto made = ScreenInputs::screenNamed("UpgradePackagesViewController");
        auto page = std::dynamic_pointer_cast<UpgradePackagesViewController>(made);
        EXPECT_TRUE(page);
        ScreenInputs::inputsOf(made)->setSubscription(mine);
        ScreenInputs::inputsOf(made)->setProducts(std::move(products));
        return page;
    }
    // Reads row heights from the table's layout, so rows outside the visible part are included. A
    // section without rows gives an empty list.
    static std::vector<double> heights(const std::shared_ptr<TableView>& table, int section) {
        std::vector<double> out;
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
            out.push_back(table->rectForRowAtIndexPath({section, row}).height());
        return out;
    }
    std::shared_ptr<Subscription> mine;
    // Stays in insertion order, so packages[0] is PKG_C although the pages show it last.
    std::vector<std::shared_ptr<Product>> packages;
};

TEST_F(PackagePagesTest, PackageRowsAreSortedAndATrailingRowFollowsTwoOrMore) {
    // A plain root lets the pages be pushed and popped like in the application.
    host(ViewController::create());
    struct Case {
        size_t count;
        std::vector<double> heights;
    } cases[] = {{0, {}}, {1, {72}}, {3, {72, 72, 72, 60}}};
    // Package rows are 72 points high and the trailing row 60, so the heights alone tell whether
    // it is there: one package gives {72}, three give {72, 72, 72, 60}.
    for (auto& c : cases) {
        SCOPED_TRACE(c.count);
        auto page = upgradePage({packages.begin(), packages.begin() + c.count});
        push(page);
        auto table = page->tableView();
        ASSERT_EQ(table->numberOfSections(), 2);  // no content: current package and packages
        EXPECT_EQ(page->infoSectionNumber(), 0);
        EXPECT_EQ(heights(table, 1), c.heights);
        // Returns to the root, so the next case does not pile its page on this one.
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
    auto page = upgradePage(packages);
    push(page);
    auto table = page->tableView();
    std::vector<std::string> titles;
    for (int row = 0; row < 3; ++row) {
        auto cell = std::dynamic_pointer_cast<UpgradePackageCell>(table->cellForRowAtIndexPath({1, row}));
        ASSERT_TRUE(cell);
        titles.push_back(cell->titleLabel()->text() + "|" + cell->descriptionLabel()->text() + "|" +
                         cell->priceLabel()->text());
    }
    // The products were handed over as C, A, B, so this order shows that the page sorts by sort
    // index. The price appears as stored, with no currency added.
    EXPECT_EQ(titles, (std::vector<std::string>{"Name of PKG_B|Short PKG_B|99.00", "Name of PKG_A|Short PKG_A|99.00",
                                                "Name of PKG_C|Short PKG_C|99.00"}));
    auto header = std::dynamic_pointer_cast<PackageCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel()->text(),
              SelfServiceFormatting::allCurrentPackagesStringForSubscription(mine, true, true));
    EXPECT_EQ(page->title(), localizedString("UPGRADE PACKAGES", ""));

    // The trailing row opens nothing; a package opens its page in package mode.
    TestDriver(window).selectRow(table, {1, 3});
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), page);
    TestDriver(window).selectRow(table, {1, 1});
    advance(1);
    runUntilIdle();
    auto opened = std::dynamic_pointer_cast<ServiceDescriptionViewController>(navigation->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->isServiceMode());
    // Row 1 must resolve through the sorted order: it is PKG_A, index 2. The page also hands its
    // own subscription on.
    EXPECT_EQ(opened->product()->ID(), "PKG_A");
    EXPECT_EQ(opened->subscription(), mine);
}

// A package's short description starts just under its name whether it takes one line or two: rows side by side
// keep the same gap between name and description.
TEST_F(PackagePagesTest, ADescriptionStartsUnderItsNameWhateverItsLines) {
    // These change PKG_C and PKG_A, which stand in rows 2 and 1. Row 0 keeps "Short PKG_B" and
    // serves as the measure for the other two.
    packages[0]->setShortDescr(std::string("1 GB of data abroad for 30 days"));
    packages[1]->setShortDescr(std::string("5 GB extra, valid until the end of the current billing month"));
    host(ViewController::create());
    auto page = upgradePage(packages);
    push(page);
    auto table = page->tableView();
    std::vector<double> gaps;
    for (int row = 0; row < 3; ++row) {
        auto cell = std::dynamic_pointer_cast<UpgradePackageCell>(table->cellForRowAtIndexPath({1, row}));
        ASSERT_TRUE(cell);
        // Frames are read right below, so pending layout must be finished first.
        cell->layoutIfNeeded();
        auto description = cell->descriptionLabel();
        auto placements = description->textPlacements();
        ASSERT_EQ(placements.size(), 1u);
        // The text's rectangle lies within its label, so the label's top is added before the
        // bottom of the name is taken away. This measures where the letters begin; a label that
        // centred its text would show a larger gap for one line than for two, even with equal
        // frames.
        gaps.push_back(description->frame().minY() + placements[0].rect.minY() - cell->titleLabel()->frame().maxY());
        // A longer description must still end inside its row.
        EXPECT_LE(description->frame().maxY(), cell->bounds().height()) << description->text();
    }
    EXPECT_NEAR(gaps[1], gaps[0], 0.5);  // within the half point that whole-point heights leave
    EXPECT_NEAR(gaps[2], gaps[0], 0.5);
}

TEST_F(PackagePagesTest, ContentSectionsSurroundTheCurrentPackageAndPackageSections) {
    import("<content><locations>" + content("packageslist", "top", 2) + content("packageslist", "bottom", 1) +
           "</locations></content>");
    host(ViewController::create());
    auto page = upgradePage(packages);
    push(page);
    auto table = page->tableView();
    // Two links above and one below add a section on each side: content, current package,
    // packages, content. The current package moves from section 0 to 1, which infoSectionNumber
    // has to follow.
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(page->infoSectionNumber(), 1);
    EXPECT_EQ(heights(table, 0), (std::vector<double>{60, 60}));
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    // Three packages and the trailing row.
    EXPECT_EQ(table->numberOfRowsInSection(2), 4);
    EXPECT_EQ(heights(table, 3), std::vector<double>{60});
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 32);
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 0);
    EXPECT_EQ(table->rectForHeaderInSection(2).height(), 0);
    EXPECT_TRUE(TestDriver(window).findByText("top 1"));
}

// The current package's line over the upgrade and top-up lists, with each demo brand's own settings: the line
// sets a blank on each side of the configured separator, so the demo's sign is the bare sign.
TEST_F(PackagePagesTest, TheDemoBrandsSeparateTheCurrentPackagesPartsByOneBlankEachSide) {
    auto owner = logIn();
    ASSERT_TRUE(owner);
    int brands = 0;
    // Each entry in the folder must be a brand folder with a configuration.xml, or the assertion
    // below stops the test. A folder that does not exist makes the iterator throw.
    for (auto& entry : std::filesystem::directory_iterator(sourceDir() / "sandbox/demo/files/brands")) {
        SCOPED_TRACE(entry.path().filename().string());
        auto xml = platform::readFile(entry.path() / "configuration.xml");
        ASSERT_TRUE(xml);
        auto reader = XMLReader::create();
        reader->setXmlString(*xml);
        // The brand's settings are applied before the text is built, and the same owner is used
        // throughout, so a difference between brands can come only from their configuration. A
        // separator configured with its own blanks would show up as two blanks on a side.
        configure(Configuration::configurationsFromData(reader->result()["configuration"]));
        EXPECT_EQ(SelfServiceFormatting::allCurrentPackagesStringForSubscription(owner, true, true),
                  "Current subscription: Max 50 GB\n50 GB data + 1000 sms + 600 min calls + 199.00");
        ++brands;
    }
    // An empty folder would otherwise let the test pass without comparing anything.
    EXPECT_GT(brands, 0);
}

TEST_F(PackagePagesTest, BuyMoreSurfListsTheProductsOfItsServiceLinks) {
    import(R"(<content><locations><location page="buy more surf" position="main" title="More data">
        <link><title>1</title><type>service</type><serviceUrl>product?id=PKG_C</serviceUrl></link>
        <link><title>2</title><type>Service</type><serviceUrl>product?x=1&amp;id=PKG_A</serviceUrl></link>
        <link><title>3</title><type>service</type><serviceUrl>product?id=MISSING</serviceUrl></link>
        <link><title>4</title><type>inAppHtml</type><serviceUrl>product?id=PKG_B</serviceUrl><pageUrl>https://x.example/</pageUrl></link>
        <link><title>5</title><type>service</type><serviceUrl>product?id=PKG_C</serviceUrl></link>
        </location>)" +
           content("buy more surf", "bottom", 1) + "</locations></content>");
    // Marks the products as current, so that the page shows what is stored without asking the
    // server; the last check counts the requests.
    mine->setProductsLoaded(true);
    host(ViewController::create());
    auto page = BuyMoreSurfViewController::create();
    page->setSubscription(mine);
    push(page);
    EXPECT_EQ(page->title(), localizedString("BUY_MORE_SURF", ""));
    std::vector<std::string> ids;
    for (auto& p : page->serviceSelectionProvider()->services()) ids.push_back(p->ID().value_or(""));
    // Link 2 shows that the type is matched whatever its case and that the id may follow another
    // parameter. Link 3 names an unknown product and is dropped, and link 4 is left out for its
    // type although it has a product address. That leaves C, A, C, sorted to A (2), C (3), C (3).
    EXPECT_EQ(ids, (std::vector<std::string>{"PKG_A", "PKG_C", "PKG_C"}));  // by sortIndex, duplicates kept
    auto table = page->tableView();
    // This page has no section for the current package, so products come first and the content
    // below follows. Repeated products count as rows too, and three of them bring the trailing
    // row.
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(heights(table, 0), (std::vector<double>{72, 72, 72, 60}));
    EXPECT_EQ(heights(table, 1), std::vector<double>{60});
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 32);
    EXPECT_EQ(requestsTo("GET", "/b2css/dk/products"), 0u);  // the products are current
}

TEST_F(PackagePagesTest, BuyMoreSurfLoadsProductsThatAreNotCurrentWithoutAReceiver) {
    auto owner = logIn();
    ASSERT_TRUE(owner);
    // The login may have loaded products already, so the flag is reset to make the page see them
    // as out of date.
    owner->setProductsLoaded(false);
    // Drops what the login sent, so the count below covers the page's own requests.
    server.clearRequests();
    host(ViewController::create());
    auto page = BuyMoreSurfViewController::create();
    page->setSubscription(owner);
    push(page);
    // Waits for the flag and not for the request, because the answer has to be taken in as well.
    // An unset flag does not equal true and keeps the wait going.
    settle([&] { return owner->productsLoaded() == std::optional<bool>(true); });
    size_t productLoads = 0;
    // Adds 1 for each GET whose path contains "products"; the comparison is worked out before the
    // addition. More than one would mean that the page asked twice.
    for (auto& request : server.requests())
        productLoads += request.method == "GET" && request.path.find("products") != std::string::npos;
    EXPECT_EQ(productLoads, 1u);
    EXPECT_FALSE(storage()->hasReceiver());
}

TEST_F(PackagePagesTest, BuyMoreSurfListsItsOwnSubscriptionsRecordOfASharedProductId) {
    import(R"(<content><locations><location page="buy more surf" position="main" title="More data">
        <link><title>1</title><type>service</type><serviceUrl>product?id=PKG_A</serviceUrl></link>
        </location></locations></content>)");
    auto other = subscription("4598");
    auto theirs = product("PKG_A", "false", "PRICE_PLAN");  // stored later than this page's own
    theirs->setSubscription(other);
    host(ViewController::create());
    // Both owners are tried because a lookup by id alone would find the same record each time,
    // whichever it picked, and one of the two rounds would then fail.
    for (auto& owner : {mine, other}) {
        // Keeps the page from loading products, so the two stored records stay the ones compared.
        owner->setProductsLoaded(true);
        auto page = BuyMoreSurfViewController::create();
        page->setSubscription(owner);
        push(page);
        auto services = page->serviceSelectionProvider()->services();
        ASSERT_EQ(services.size(), 1u);
        EXPECT_EQ(services[0]->subscription(), owner) << *owner->msisdn();
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
}

}  // namespace
