/*
 * Tests how a content file becomes stored locations and links, and how the read marks, hiding
 * rules and byte cache around them behave. XML passes through XMLReader and importContent into the
 * store behind DataStorage::sharedInstance, and the tests read the result back through cachedData.
 * A link is known by linkHash, a number computed from the link's own texts and its location's, and
 * a read mark is stored as such a number, not as a tie to a link record. That is why some tests
 * replace the records or reset the shared instances and then look the mark up again.
 */
#include "data/AppData.h"
#include "data/DataStorage.h"
#include "data/Link.h"
#include "data/LinkHash.h"
#include "data/Location.h"
#include "data/Product.h"
#include "data/StringHash.h"
#include "data/Subscription.h"
#include "data/XMLReader.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/store/ManagedObjectContext.h"
#include "tests/support/PlatformTest.h"

using platform::Value;

namespace {

class ContentFileTest : public testsupport::PlatformTest {
protected:
    std::shared_ptr<DataStorage> storage() { return DataStorage::sharedInstance(); }
    // The import ends with a save, so a test that resets the shared instances afterwards finds the
    // imported records in the store.
    void import(const std::string& xml) {
        auto reader = XMLReader::create();
        reader->setXmlString(xml);
        storage()->importContent(reader->result()["content"]);
        storage()->saveContext();
    }
    // Asks the storage anew on every call, so after a reset or another import it gives the current
    // record and not one held from before.
    std::shared_ptr<Location> location(size_t index) { return storage()->cachedData()->Content().at(index); }
    template <class T>
    std::shared_ptr<T> insert() {
        // The record goes into the shared storage's own context, where the storage's checks find
        // it without an import or a save.
        return storage()->managedObjectContext()->insertNewObject<T>(T::kEntityName);
    }
};

// The two locations use the two accepted spellings: the first gives page, position and title as
// attributes, the second as child elements. One has a single link and the other three, because a
// lone element and a repeated one must both end up as a list.
constexpr const char* kContent = R"(<content><locations>
  <location page="SubscriptionDetails" position="Top" title="Good To Know">
    <link><type>inAppHtml</type><title>FAQ</title><pageUrl>https://x.example/faq</pageUrl><priority>normal</priority>
      <applicationUrl>app://open</applicationUrl><appstoreUrl>https://store.example/1</appstoreUrl></link>
  </location>
  <location>
    <page>news</page><position>bottom</position><title>News</title>
    <link><title>One</title></link><link><title>Two</title><shortDescription/></link><link><title>Three</title></link>
  </location>
</locations></content>)";

TEST_F(ContentFileTest, LocationsAndLinksAreStoredInFileOrder) {
    import(kContent);
    ASSERT_EQ(storage()->cachedData()->Content().size(), 2u);
    // Page and position are stored in lower case ("SubscriptionDetails" becomes
    // "subscriptiondetails"), while the title keeps its letters as written.
    EXPECT_EQ(location(0)->Page(), "subscriptiondetails");
    EXPECT_EQ(location(0)->Position(), "top");
    EXPECT_EQ(location(0)->Title(), "Good To Know");
    auto single = location(0)->Links();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0]->NativeSortOrder(), 0);
    EXPECT_EQ(single[0]->Type(), "inAppHtml");
    EXPECT_EQ(single[0]->AppstoreURL(), "https://store.example/1");
    // An element the file leaves out is stored as no value; an empty element, like the
    // shortDescription of link "Two" below, is stored as an empty text.
    EXPECT_EQ(single[0]->NewsURL(), std::nullopt);
    auto three = location(1)->Links();
    ASSERT_EQ(three.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(three[i]->NativeSortOrder(), i);
    EXPECT_EQ(three[1]->Title(), "Two");
    EXPECT_EQ(three[1]->ShortDescription(), "");

    // A new import replaces everything; "locations" without a usable "location" leaves nothing.
    import("<content><locations>text only</locations></content>");
    EXPECT_TRUE(storage()->cachedData()->Content().empty());
}

TEST_F(ContentFileTest, LinkHashGoldenValuesAndIdentity) {
    // These numbers are fixed because hashes are kept in the store as read marks: a changed hash
    // function would no longer match the marks already saved. The third text has letters outside
    // ASCII, so the treatment of their bytes is pinned as well.
    EXPECT_EQ(StringHash::hash(""), -2128831035);
    EXPECT_EQ(StringHash::hash("a"), -468965076);
    EXPECT_EQ(StringHash::hash("Ærø"), 997753865);

    import(R"(<content><locations><location page="Support" position="Top" title="Help"><link>
        <pageUrl>https://x.example/faq</pageUrl><applicationUrl>app://open</applicationUrl><title>FAQ</title>
        <type>inAppHtml</type><priority>normal</priority><appstoreUrl>https://store.example/1</appstoreUrl>
      </link></location></locations></content>)");
    auto link = location(0)->Links().at(0);
    EXPECT_EQ(linkHash(*link), -1504908904);
    std::int32_t original = linkHash(*link);

    link->setAppstoreURL("https://store.example/2");  // not part of the identity
    // The position among the links is left out of the hash, so a link that only moves within its
    // location stays read.
    link->setNativeSortOrder(7);
    EXPECT_EQ(linkHash(*link), original);
    link->setTitle("FAQ!");
    EXPECT_NE(linkHash(*link), original);
    // The title is put back first, so that the difference found next can come only from the
    // location's title.
    link->setTitle("FAQ");
    location(0)->setTitle("Help!");
    EXPECT_NE(linkHash(*link), original);
}

TEST_F(ContentFileTest, ReadMarksAreStoredOnceAndSurviveARestart) {
    EXPECT_FALSE(storage()->checkNews(42));
    storage()->addReadedNews(42);
    // Marking the same hash twice keeps one record: 42, 42 and -7 give two. Hashes are signed, so
    // a negative one has to work like any other.
    storage()->addReadedNews(42);
    storage()->addReadedNews(-7);
    EXPECT_EQ(storage()->cachedData()->ReadedNews().size(), 2u);
    // No saveContext comes between the marks and this reset, so addReadedNews has to get them into
    // the store without the caller's help.
    platform::SharedInstances::resetAll();
    EXPECT_TRUE(storage()->checkNews(42));
    EXPECT_TRUE(storage()->checkNews(-7));
    EXPECT_FALSE(storage()->checkNews(43));
    storage()->clearUserData();
    EXPECT_FALSE(storage()->checkNews(42));
}

TEST_F(ContentFileTest, LinksAreHiddenBySubscriptionTypeOrAMissingService) {
    auto subscription = insert<Subscription>();
    subscription->setSubscriptionType("PP_MAX50");
    auto link = insert<Link>();
    struct Case {
        const char* exclusions;
        bool hidden;
    };
    // The exclusion list is split at semicolons and its entries are compared whole, ignoring case.
    // "M2M; PP_MAX50" does not hide the link because the space stays part of the second entry, and
    // "PP_MAX5" does not because a beginning is no match.
    const Case cases[] = {
        {"pp_max50", true}, {"M2M;pp_Max50", true}, {"M2M; PP_MAX50", false}, {"PP_MAX5", false}, {"", false}};
    for (const auto& c : cases) {
        link->setExcludeFromSubscription(std::string(c.exclusions));
        EXPECT_EQ(storage()->checkLinkForExcludeFromSubscription(link, subscription), c.hidden) << c.exclusions;
    }

    // A service link is shown when any subscription has the product, and takes its short description.
    link->setExcludeFromSubscription(std::nullopt);
    link->setType("service");
    link->setServiceURL("service?id=SRV_ROAM");
    // With no exclusions left, only the service rule decides: no product SRV_ROAM exists yet, so
    // the link is hidden.
    EXPECT_TRUE(storage()->checkLinkForExcludeFromSubscription(link, subscription));
    auto other = insert<Subscription>();
    auto product = insert<Product>();
    product->setID("SRV_ROAM");
    product->setShortDescr("Roaming in the EU");
    other->addProductsObject(product);
    // The subscription passed in is still the one without the product; the link is shown because
    // the product is found elsewhere.
    EXPECT_FALSE(storage()->checkLinkForExcludeFromSubscription(link, subscription));
    EXPECT_EQ(link->shownShortDescription(), "Roaming in the EU");
}

constexpr const char* kServiceContent = R"(<content><locations><location page="overview" position="top" title="Offers">
  <link><type>service</type><title>Roaming</title><priority>open</priority><serviceUrl>service?id=SRV_ROAM</serviceUrl>
    <shortDescription/></link></location></locations></content>)";

// The service check shows the product's description for a link without one, but the link's identity, and so its
// read mark, stays what the content file gives: across checks, saves, restarts and new imports of the same file.
TEST_F(ContentFileTest, AServiceLinkKeepsItsReadMarkWhenItsProductDescribesIt) {
    auto product = insert<Product>();
    product->setID("SRV_ROAM");
    product->setShortDescr("Roaming in the EU");
    import(kServiceContent);
    auto link = location(0)->Links().at(0);
    const auto identity = linkHash(*link);
    storage()->addReadedNews(identity);

    // A null subscription is accepted, and the product counts although it was never added to a
    // subscription.
    EXPECT_FALSE(storage()->checkLinkForExcludeFromSubscription(link, nullptr));
    EXPECT_EQ(link->shownShortDescription(), "Roaming in the EU");
    // The product's text is only shown, never written into ShortDescription. It would otherwise
    // enter the hash and the mark made above would no longer match.
    EXPECT_EQ(link->ShortDescription(), "");
    EXPECT_EQ(linkHash(*link), identity);
    storage()->saveContext();
    platform::SharedInstances::resetAll();
    // Fetched again, because the link held so far came from the storage that the reset has
    // dropped.
    link = location(0)->Links().at(0);
    EXPECT_TRUE(storage()->checkNews(linkHash(*link)));
    import(kServiceContent);
    EXPECT_TRUE(storage()->checkNews(linkHash(*location(0)->Links().at(0))));
}

TEST_F(ContentFileTest, AMarkMadeUnderTheProductsDescriptionIsCarriedToTheLinksOwnIdentity) {
    auto product = insert<Product>();
    product->setID("SRV_ROAM");
    product->setShortDescr("Roaming in the EU");
    import(kServiceContent);
    auto link = location(0)->Links().at(0);
    // What an earlier version stored: the mark of the link with the product's description written into it.
    storage()->addReadedNews(linkHashWithShortDescription(*link, std::string("Roaming in the EU")));
    // The two hashes differ, since the description is part of the identity; it is the next import
    // that adds a mark under the link's own hash.
    EXPECT_FALSE(storage()->checkNews(linkHash(*link)));

    import(kServiceContent);
    EXPECT_TRUE(storage()->checkNews(linkHash(*location(0)->Links().at(0))));
    // A link whose description the file gives is left alone.
    import(R"(<content><locations><location page="overview" position="top" title="Offers"><link><type>service</type>
      <title>Roaming</title><serviceUrl>service?id=SRV_ROAM</serviceUrl><shortDescription>Travel</shortDescription>
      </link></location></locations></content>)");
    EXPECT_FALSE(storage()->checkNews(linkHash(*location(0)->Links().at(0))));
}

TEST_F(ContentFileTest, DataCacheKeepsTheFirstBytes) {
    EXPECT_EQ(storage()->getCacheData("https://x.example/a.png"), std::nullopt);
    storage()->setCacheDataForName("first", "https://x.example/a.png");
    storage()->setCacheDataForName("second", "https://x.example/a.png");
    // Empty data is not stored, so looking it up gives no value and not an empty one.
    storage()->setCacheDataForName("", "https://x.example/b.png");
    EXPECT_EQ(storage()->getCacheData("https://x.example/a.png"), "first");
    EXPECT_EQ(storage()->getCacheData("https://x.example/b.png"), std::nullopt);
    EXPECT_EQ(storage()->getCacheData(""), std::nullopt);
}

}  // namespace
