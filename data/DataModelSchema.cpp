/*
 * Describes the store's entities as a constant table and offers lookups over it. Small helpers
 * build the attribute and relationship rows, makeEntities() assembles them, and entities() builds
 * the table once and shares it with the other functions. DataModel::create() turns the rows into
 * the store model, and DataStorage::removeOrphanedRecords() reads the ownership flags to find
 * records that have lost their owner. Entities refer to each other by plain strings, so renaming
 * an entity or relationship means changing each destination and inverse that names it, as well as
 * the record class that uses it.
 */
#include "data/DataModelSchema.h"

namespace datamodel {

namespace {

using T = AttributeType;

// Leaves transient at its default of false, so the value is written to the store file.
AttributeSpec text(const char* name) { return {name, T::Text}; }
// The third value sets transient, which DataModel::create() passes on to the store. The password
// and token of User use it; declaring them with text() instead would make them ordinary stored
// attributes.
AttributeSpec secret(const char* name) { return {name, T::Text, true}; }
// The spec takes the to-many flag before the inverse, unlike the parameters here: one("appData",
// "AppData", "configuration") becomes {"appData", "AppData", false, "configuration"}. An empty
// inverse, as for BasicInfo, makes a one-sided link.
RelationshipSpec one(const char* name, const char* destination, const char* inverse) {
    return {name, destination, false, inverse};
}
// A plain to-many link carries no ownership. User.subscriptions and Subscription.userAccounts are
// both declared this way, so several accounts can share a subscription and deleting one account
// does not cascade to it.
RelationshipSpec many(const char* name, const char* destination, const char* inverse) {
    return {name, destination, true, inverse};
}
// Records that exist only as part of their owner: a replaced or deleted owner takes them along.
RelationshipSpec ownsOne(const char* name, const char* destination, const char* inverse) {
    // The owned flag matters twice: DataModel::create() gives the relationship the Cascade rule,
    // and removeOrphanedRecords() takes the inverse as an owner link. Info has three such links,
    // from User, LegalResponsible and InvoiceReceviver, and counts as orphaned only when all three
    // are empty.
    return {name, destination, false, inverse, true};
}
// Ownership chains through the levels: deleting a Subscription takes its graphDataGroups, and each
// of those takes its dataPoints. The inverse should be named here too, since
// removeOrphanedRecords() skips owned relationships without one.
RelationshipSpec ownsMany(const char* name, const char* destination, const char* inverse) {
    return {name, destination, true, inverse, true};
}

// The entities marked personal (true after their relationships) hold a person's data: see EntitySpec::personal.
std::vector<EntitySpec> makeEntities() {
    // A table, kept one entity to a few lines.
    // clang-format off
    return {
        {"AppData",
         {},
         {one("configuration", "Configuration", "appData"), one("BasicInfo", "Subscription", ""),
          many("Content", "Location", "RelatedAppData"), many("ImageCache", "Cache", "RelatedAppData"),
          many("ReadedNews", "News", "RelatedAppData")}},
        {"Configuration", {{"configurations", T::Transformable}}, {one("appData", "AppData", "configuration")}},
        {"Location",
         {text("Page"), text("Position"), text("Title")},
         {ownsMany("Links", "Link", "RelatedLocation"), one("RelatedAppData", "AppData", "Content")}},
        {"Link",
         {text("Type"), text("Priority"), text("Title"), text("ShortDescription"), text("PageURL"),
          text("ApplicationURL"), text("AppstoreURL"), text("NewsURL"), text("NewsPictureUrl"), text("FeedURL"),
          text("ServiceURL"), text("IconURL"), text("NewsDescription"), text("ExcludeFromSubscription"),
          {"NativeSortOrder", T::Integer}},
         {one("RelatedLocation", "Location", "Links")}},
        {"Cache", {text("Name"), {"Data", T::Bytes}}, {one("RelatedAppData", "AppData", "ImageCache")}},
        {"News", {{"newsHash", T::Integer}}, {one("RelatedAppData", "AppData", "ReadedNews")}},
        {"Subscription",
         {text("msisdn"), text("Name"), text("nickname"), text("SubscriptionType"), text("TrafficStatusCode"),
          text("Payment"), text("CustomerType"), text("CustomerID"), text("CommitmentStart"),
          text("CommitmentEnd"), text("NextCommitmentStart"), text("NextCommitmentEnd"), text("simCardPuk"),
          {"orderNumber", T::Integer}, {"productsLoaded", T::Boolean}, {"staticQuotas", T::Transformable}},
         {ownsOne("User", "Info", "UserRelatedSubscription"),
          ownsOne("LegalResponsible", "Info", "LegalResponsibleRelatedSubscription"),
          ownsOne("InvoiceReceviver", "Info", "InvoiceReciverRelatedSubscription"),
          many("userAccounts", "User", "subscriptions"), ownsOne("balance", "Balance", "subscription"),
          ownsMany("invoices", "Invoice", "subscription"), ownsMany("products", "Product", "subscription"),
          ownsMany("payments", "Payment", "subscription"),
          ownsMany("graphDataGroups", "GraphDataGroup", "subscription"),
          one("RelatedAppData", "AppData", "")}, true},
        {"Info",
         {text("Name"), text("ExtName"), text("Reference"), text("AddressLine1"), text("PostCode"), text("City"),
          text("Phone"), text("Email")},
         {one("UserRelatedSubscription", "Subscription", "User"),
          one("LegalResponsibleRelatedSubscription", "Subscription", "LegalResponsible"),
          one("InvoiceReciverRelatedSubscription", "Subscription", "InvoiceReceviver")}, true},
        {"User",
         {text("userName"), secret("password"), {"isPasswordSaved", T::Boolean}, text("accountID"), text("role"),
          secret("token"), text("tokenName"), {"expirationDate", T::Date}, text("ownerName"), text("loginType"),
          text("subscriptionName")},
         {many("subscriptions", "Subscription", "userAccounts"), one("balance", "Balance", "user"),
          many("invoices", "Invoice", "user"), many("payments", "Payment", "user")}, true},
        {"Balance",
         {text("Amount"), text("Bonus"), text("Type"), text("LastInvoiceDate"), text("NextInvoiceDate"),
          {"lastUpdated", T::Date}, {"showBillingPeriodDetails", T::Boolean}},
         {ownsMany("Quotas", "Quota", "RelatedBalance"), ownsMany("BalanceDetails", "BalanceDetail", "RelatedBalance"),
          one("subscription", "Subscription", "balance"), one("user", "User", "balance"),
          one("RelatedAppData", "AppData", "")}, true},
        {"BalanceDetail",
         {text("Description"), text("Category"), text("Amount"), {"orderNumber", T::Integer}},
         {ownsMany("balanceDetailRows", "BalanceDetailRow", "relatedBalanceDetail"),
          one("RelatedBalance", "Balance", "BalanceDetails")}, true},
        {"BalanceDetailRow",
         {text("amount"), text("rowDescription"), {"serviceIDs", T::Transformable}},
         {one("relatedBalanceDetail", "BalanceDetail", "balanceDetailRows")}, true},
        {"Quota",
         {text("Category"), text("CategoryDetail"), text("Description"), text("Unit"), text("Used"),
          text("Remaining"), text("Limit"), text("topupLimit"), text("chargedAmount"), text("ExpireDate"),
          text("allowanceType"), {"sortIndex", T::Integer}, {"serviceIDs", T::Transformable},
          {"Aggregated", T::Double}},
         {one("RelatedBalance", "Balance", "Quotas"), one("RelatedProduct", "Product", "RelatedQuota")}, true},
        {"Product",
         {text("ID"), text("name"), text("type"), text("active"), text("hide"), text("orderable"),
          text("mandatory"), text("shortDescr"), text("longDescr"), text("price"), text("pictureURL"),
          text("iconURL"), text("category"), text("subscribeConfirm"), text("unsubscribeConfirm"),
          text("subscribeSuccess"), text("unsubscribeSuccess"), text("quotaType"),
          text("subscriptionNameOverride"), {"sortIndex", T::Integer}},
         {ownsMany("productQuotas", "ProductQuota", "relatedProduct"), one("subscription", "Subscription", "products"),
          one("RelatedQuota", "Quota", "RelatedProduct")}, true},
        {"ProductQuota",
         {text("category"), text("unit"), text("limit"), text("allowanceType")},
         {one("relatedProduct", "Product", "productQuotas")}, true},
        {"Invoice",
         {text("InvoiceDate"), text("DueDate"), text("Total"), text("SubTotal"), text("Vat"), text("Payed"),
          text("CustomerID"), text("ID")},
         {one("subscription", "Subscription", "invoices"), one("user", "User", "invoices")}, true},
        {"Payment",
         {text("ammount"), {"date", T::Date}},
         {one("subscription", "Subscription", "payments"), one("user", "User", "payments")}, true},
        {"GraphDataGroup",
         {text("name"), text("unit"), text("currency"), text("msisdn")},
         {ownsMany("dataPoints", "DataPoint", "graphDataGroup"),
          one("subscription", "Subscription", "graphDataGroups")}, true},
        {"DataPoint",
         {{"date", T::Date}, {"usage", T::Float}, {"amount", T::Float}},
         {one("graphDataGroup", "GraphDataGroup", "dataPoints")}, true},
    };
    // clang-format on
}

}  // namespace

// Built on the first call and kept until the program ends, so references and pointers into the
// table stay valid between calls. Initialization of a local static is thread-safe, and the table
// is const afterwards.
const std::vector<EntitySpec>& entities() {
    static const std::vector<EntitySpec> table = makeEntities();
    return table;
}

// Copies the names out, so the caller may change the list freely. The first six entities, AppData
// to News, are not marked, so the result starts with Subscription, Info and User and ends with
// DataPoint. A new entity is left out until its row ends with true.
std::vector<std::string> personalEntityNames() {
    std::vector<std::string> names;
    for (auto& spec : entities())
        if (spec.personal) names.push_back(spec.name);
    return names;
}

// Compares names exactly, including case: "News" finds its row, "news" gives null. The result
// points into the shared table, so the caller must check it for null and must not delete it.
const EntitySpec* entity(const std::string& name) {
    // A linear scan is enough for a table this short; the loop must bind by reference, since the
    // address of a copy would dangle after the return.
    for (auto& spec : entities())
        if (spec.name == name) return &spec;
    return nullptr;
}

}  // namespace datamodel
