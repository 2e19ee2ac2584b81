/*
 * Holds the store model of the data layer against a second description of it, written by hand in
 * kExpected. One test turns the specs from datamodel::entities() into short words and compares
 * them with the table, one follows relationships to their inverses, and one checks which
 * attributes are transient. Only the specs are read and no store is opened. A change to the schema
 * therefore has to be made in both places, which keeps a renamed or dropped attribute from passing
 * unnoticed.
 */
#include <map>
#include <set>
#include <sstream>

#include "data/DataModelSchema.h"
#include "tests/support/PlatformTest.h"

using namespace datamodel;

namespace {

// Splits at white space into a set, so the order of words in the table does not matter and a
// repeated word counts once. An empty text gives an empty set, as AppData needs, which has no
// attributes.
std::set<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string word; in >> word;) out.insert(word);
    return out;
}

// The store model as the rest of the system names it: attributes with their kinds
// (t text, i integer, f float, d double, b boolean, D date, B bytes, x transformable),
// relationships as name>Destination (to-one) or name>>Destination (to-many).
struct ExpectedEntity {
    const char* attributes;
    const char* relationships;
};

// Names are compared letter by letter, so spellings such as "InvoiceReceviver" and "ReadedNews"
// are part of the model and must not be tidied here alone. Where a text runs over several
// literals, the space at the end of a piece is needed: without it the last word and the first of
// the next piece would join into one.
const std::map<std::string, ExpectedEntity> kExpected = {
    {"AppData",
     {"",
      "configuration>Configuration BasicInfo>Subscription Content>>Location ImageCache>>Cache "
      "ReadedNews>>News"}},
    {"Configuration", {"configurations:x", "appData>AppData"}},
    {"Location", {"Page:t Position:t Title:t", "Links>>Link RelatedAppData>AppData"}},
    {"Link",
     {"Type:t Priority:t Title:t ShortDescription:t PageURL:t ApplicationURL:t AppstoreURL:t NewsURL:t "
      "NewsPictureUrl:t FeedURL:t ServiceURL:t IconURL:t NewsDescription:t ExcludeFromSubscription:t "
      "NativeSortOrder:i",
      "RelatedLocation>Location"}},
    {"Cache", {"Name:t Data:B", "RelatedAppData>AppData"}},
    {"News", {"newsHash:i", "RelatedAppData>AppData"}},
    {"Subscription",
     {"msisdn:t Name:t nickname:t SubscriptionType:t TrafficStatusCode:t Payment:t CustomerType:t "
      "CustomerID:t CommitmentStart:t CommitmentEnd:t NextCommitmentStart:t NextCommitmentEnd:t "
      "simCardPuk:t orderNumber:i productsLoaded:b staticQuotas:x",
      "User>Info LegalResponsible>Info InvoiceReceviver>Info userAccounts>>User balance>Balance "
      "invoices>>Invoice products>>Product payments>>Payment graphDataGroups>>GraphDataGroup "
      "RelatedAppData>AppData"}},
    {"Info",
     {"Name:t ExtName:t Reference:t AddressLine1:t PostCode:t City:t Phone:t Email:t",
      "UserRelatedSubscription>Subscription LegalResponsibleRelatedSubscription>Subscription "
      "InvoiceReciverRelatedSubscription>Subscription"}},
    {"User",
     {"userName:t password:t isPasswordSaved:b accountID:t role:t token:t tokenName:t expirationDate:D "
      "ownerName:t loginType:t subscriptionName:t",
      "subscriptions>>Subscription balance>Balance invoices>>Invoice payments>>Payment"}},
    {"Balance",
     {"Amount:t Bonus:t Type:t LastInvoiceDate:t NextInvoiceDate:t lastUpdated:D "
      "showBillingPeriodDetails:b",
      "Quotas>>Quota BalanceDetails>>BalanceDetail subscription>Subscription user>User "
      "RelatedAppData>AppData"}},
    {"BalanceDetail",
     {"Description:t Category:t Amount:t orderNumber:i", "balanceDetailRows>>BalanceDetailRow RelatedBalance>Balance"}},
    {"BalanceDetailRow", {"amount:t rowDescription:t serviceIDs:x", "relatedBalanceDetail>BalanceDetail"}},
    {"Quota",
     {"Category:t CategoryDetail:t Description:t Unit:t Used:t Remaining:t Limit:t topupLimit:t "
      "chargedAmount:t ExpireDate:t allowanceType:t sortIndex:i serviceIDs:x Aggregated:d",
      "RelatedBalance>Balance RelatedProduct>Product"}},
    {"Product",
     {"ID:t name:t type:t active:t hide:t orderable:t mandatory:t shortDescr:t longDescr:t price:t "
      "pictureURL:t iconURL:t category:t subscribeConfirm:t unsubscribeConfirm:t subscribeSuccess:t "
      "unsubscribeSuccess:t quotaType:t subscriptionNameOverride:t sortIndex:i",
      "productQuotas>>ProductQuota subscription>Subscription RelatedQuota>Quota"}},
    {"ProductQuota", {"category:t unit:t limit:t allowanceType:t", "relatedProduct>Product"}},
    {"Invoice",
     {"InvoiceDate:t DueDate:t Total:t SubTotal:t Vat:t Payed:t CustomerID:t ID:t",
      "subscription>Subscription user>User"}},
    {"Payment", {"ammount:t date:D", "subscription>Subscription user>User"}},
    {"GraphDataGroup", {"name:t unit:t currency:t msisdn:t", "dataPoints>>DataPoint subscription>Subscription"}},
    {"DataPoint", {"date:D usage:f amount:f", "graphDataGroup>GraphDataGroup"}},
};

// Gives the letter that the table uses for a kind of attribute. The switch has no default, so a
// compiler can warn when a kind is added without a letter.
char kindLetter(AttributeType type) {
    switch (type) {
        case AttributeType::Text: return 't';
        case AttributeType::Integer: return 'i';
        case AttributeType::Float: return 'f';
        case AttributeType::Double: return 'd';
        case AttributeType::Boolean: return 'b';
        case AttributeType::Date: return 'D';
        case AttributeType::Bytes: return 'B';
        case AttributeType::Transformable: return 'x';
    }
    // No entry in the table uses this mark, so an attribute of an unknown kind makes the
    // comparison fail.
    return '?';
}

TEST(DataModelSchemaTest, EveryEntityAttributeAndRelationshipIsNamedAsTheSystemUsesIt) {
    std::set<std::string> names;
    for (auto& spec : entities()) names.insert(spec.name);
    std::set<std::string> expectedNames;
    for (auto& [name, _] : kExpected) expectedNames.insert(name);
    // Comparing the whole sets reports an entity missing from the table as well as one missing
    // from the model.
    EXPECT_EQ(names, expectedNames);

    for (auto& spec : entities()) {
        auto it = kExpected.find(spec.name);
        // An entity without an entry has already failed the comparison of names above; skipping it
        // lets the others still be checked.
        if (it == kExpected.end()) continue;
        std::set<std::string> attributes, relationships;
        // Builds the same words as the table has: an integer attribute newsHash becomes
        // "newsHash:i".
        for (auto& attribute : spec.attributes) attributes.insert(attribute.name + ":" + kindLetter(attribute.type));
        // The arrow carries the number of records: Location's to-many Links becomes "Links>>Link",
        // and Link's to-one RelatedLocation becomes "RelatedLocation>Location".
        for (auto& relationship : spec.relationships)
            relationships.insert(relationship.name + (relationship.toMany ? ">>" : ">") + relationship.destination);
        EXPECT_EQ(attributes, words(it->second.attributes)) << spec.name;
        EXPECT_EQ(relationships, words(it->second.relationships)) << spec.name;
    }
}

TEST(DataModelSchemaTest, RelationshipsPairUpWithTheirInverses) {
    // The pairs whose two sides are spelled differently must stay so.
    const std::set<std::string> expectedPairs = {
        "Subscription.InvoiceReceviver/Info.InvoiceReciverRelatedSubscription",
        "Subscription.userAccounts/User.subscriptions",
        "Product.RelatedQuota/Quota.RelatedProduct",
        "AppData.ReadedNews/News.RelatedAppData",
    };
    // A pair is met from both of its ends and entered once in each direction, so the expected
    // pairs above may name either side first.
    std::set<std::string> pairs;
    int oneSided = 0;
    for (auto& spec : entities()) {
        for (auto& relationship : spec.relationships) {
            // A relationship without an inverse has nothing to pair with; it is only counted, and
            // the count is checked at the end.
            if (relationship.inverse.empty()) {
                ++oneSided;
                continue;
            }
            const EntitySpec* destination = entity(relationship.destination);
            // Has to stop the test, not just note a failure, because the pointer is followed next.
            ASSERT_NE(destination, nullptr) << relationship.destination;
            const RelationshipSpec* back = nullptr;
            for (auto& candidate : destination->relationships)
                if (candidate.name == relationship.inverse) back = &candidate;
            ASSERT_NE(back, nullptr) << spec.name << "." << relationship.name;
            // The way back must lead to where it started: Subscription.userAccounts names
            // User.subscriptions as its inverse, which in turn must point to Subscription and name
            // userAccounts.
            EXPECT_EQ(back->destination, spec.name);
            EXPECT_EQ(back->inverse, relationship.name);
            pairs.insert(spec.name + "." + relationship.name + "/" + relationship.destination + "." + back->name);
        }
    }
    // Only these pairs are required by name; the others are checked above for agreeing with each
    // other.
    for (auto& pair : expectedPairs) EXPECT_TRUE(pairs.count(pair)) << pair;
    // AppData.BasicInfo and the two RelatedAppData links that nothing sets are one-sided.
    EXPECT_EQ(oneSided, 3);
}

TEST(DataModelSchemaTest, SecretsAreNotStoredInTheFile) {
    for (auto& spec : entities())
        for (auto& attribute : spec.attributes) {
            // Exactly two attributes may be transient. The check works both ways: a password or
            // token that becomes stored fails, and so does any other attribute marked transient,
            // whose value would be lost with the next start.
            const bool secret = spec.name == "User" && (attribute.name == "password" || attribute.name == "token");
            EXPECT_EQ(attribute.transient, secret) << spec.name << "." << attribute.name;
        }
}

}  // namespace
