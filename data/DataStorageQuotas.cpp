// DataStorage: the quota-to-service connection; Quota's mapping, expiry date and days left.
#include <algorithm>

#include "data/Balance.h"
#include "data/ConfigurationKeys.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Product.h"
#include "data/Quota.h"
#include "data/ReplyFields.h"
#include "data/SafeValues.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Clock.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"

using platform::FetchRequest;
using platform::Predicate;
using platform::Value;

namespace {

// These names serve as keys of the unlimited-quotas setting, as values of a quota's Category and
// as entries of the static list, so a changed spelling breaks the matching in
// connectQuotasWithServices.
constexpr const char* kCategories[] = {"DATA", "SMS", "VOICE", "MMS", "SMSMMS"};
constexpr const char* kUnlimited = "UNLIMITED";

}  // namespace

std::vector<std::shared_ptr<Quota>> DataStorage::quotasForCategory(const std::string& category) {
    FetchRequest request(Quota::kEntityName);
    request.setPredicate(Predicate::format("Category == %@", category));
    return managedObjectContext()->fetch<Quota>(request);
}

void DataStorage::clearQuotasConnections() {
    for (auto& product : managedObjectContext()->fetch<Product>(FetchRequest(Product::kEntityName)))
        if (product->RelatedQuota()) product->setRelatedQuota(nullptr);
}

void DataStorage::connectQuotasWithServicesWithMSISDN(const std::string& msisdn) {
    if (auto subscription = EntitiesAggregator::shared()->subscriptionWithMSISDN(msisdn))
        connectQuotasWithServices(*subscription);
}

// Does two things for the active products: links each to the quota of its own category and, where
// the setting lists its ID, marks that category's quotas as unlimited or notes the category as
// static. It has to run after the quotas are mapped, since mapQuotaWithData sets allowanceType
// from the reply and would overwrite the mark.
void DataStorage::connectQuotasWithServices(Subscription& subscription) {
    // The number's own products and quotas are reached through its records: a fetch would walk the products and
    // quotas of every number, once for each of this number's products.
    std::vector<std::shared_ptr<Product>> products;
    for (auto& product : subscription.products())
        if (!product->isDeleted() && product->active() == "true") products.push_back(product);
    auto balance = subscription.balance();
    const auto balanceQuotas = balance ? balance->Quotas() : std::vector<std::shared_ptr<Quota>>();

    auto quotasOf = [&](const std::string& category) {
        std::vector<std::shared_ptr<Quota>> quotas;
        for (auto& quota : balanceQuotas)
            if (!quota->isDeleted() && quota->Category() == category) quotas.push_back(quota);
        return quotas;
    };
    // Read in place: the settings do not change while the links are made.
    std::shared_ptr<platform::ManagedObject> settings;
    // Null when there is no such setting: then no quota is marked and the static list ends up
    // empty.
    const Value* unlimited = configurationValueForKey(configkeys::kUnlimitedQuotas, settings);
    Value staticQuotas = Value::array();
    for (auto& product : products) {
        auto category = product->category().value_or("");
        if (!category.empty()) {
            auto quotas = quotasOf(category);
            // Only a single match gives a link. With none, or with two quotas of the same
            // category, nothing tells which one is meant, so an earlier link is cleared. A product
            // without a category keeps the link it has.
            product->setRelatedQuota(quotas.size() == 1 ? quotas.front() : nullptr);
        }
        auto id = product->ID();
        for (const char* name : kCategories) {
            const Value* listed = unlimited ? platform::values::array(*unlimited, name) : nullptr;
            // The ID is compared as a JSON string, so a list entry written as a number does not
            // match.
            if (!id || !listed || std::find(listed->begin(), listed->end(), Value(*id)) == listed->end()) continue;
            auto quotas = quotasOf(name);
            for (auto& quota : quotas) quota->setAllowanceType(std::string(kUnlimited));
            // A listed category without a quota record has nothing to mark, so its name is kept
            // instead, and only once: two products listed under SMS with no SMS quota give
            // ["SMS"].
            if (quotas.empty() &&
                std::find(staticQuotas.begin(), staticQuotas.end(), Value(name)) == staticQuotas.end())
                staticQuotas.push_back(name);
        }
    }
    subscription.setStaticQuotas(std::move(staticQuotas));
    scheduleSaveOfNumber(subscription.msisdn().value_or(""));
}

// MARK: - Quota

void Quota::mapQuotaWithData(const Value& data) { mapQuotaWithData(Value(data)); }

void Quota::mapQuotaWithData(Value&& data) {
    // Each field is read once, in one pass over the reply: its texts move into the record. A missing field or the
    // JSON null gives the default.
    static const struct {
        const char* attribute;
        const char* key;
        const char* fallback;
    } kTexts[] = {
        {"Remaining", "Remaining", "0"},
        {"Limit", "Limit", "0"},
        {"CategoryDetail", "CategoryDetail", ""},
        {"Description", "Description", ""},
        {"Unit", "Unit", ""},
        {"Used", "Used", "0"},
        {"ExpireDate", "ExpireDate", ""},
        {"Category", "@category", ""},
        {"chargedAmount", "ChargedAmount", ""},
        {"allowanceType", "AllowanceType", nullptr},
        {"topupLimit", "TopupLimit", "0"},
    };
    // kServices is the slot after the last text: the eleven texts take 0 to 10, ServiceId takes
    // 11.
    constexpr std::size_t kTextCount = std::size(kTexts), kServices = kTextCount;
    // The reply's fields of kTexts, in their order, then the services.
    static const auto kFields = [] {
        std::array<std::string_view, kTextCount + 1> names;
        for (std::size_t i = 0; i < kTextCount; ++i) names[i] = kTexts[i].key;
        names[kServices] = "ServiceId";
        return reply::FieldNames<kTextCount + 1>(names);
    }();
    auto fields = kFields.read(data);
    for (std::size_t i = 0; i < kTextCount; ++i)
        record::takeText(*this, kTexts[i].attribute, fields[i], kTexts[i].fallback);
    // Unlike the texts, a missing or null ServiceId brings no default: the IDs already in the
    // record stay.
    if (Value* services = fields[kServices]; services && !services->is_null()) setServiceIDs(std::move(*services));
}

// Tries the whole text first. If only its first ten characters read as a date, the result is 86400
// seconds later, so the quota lasts through the day named and not just to its start.
std::optional<double> Quota::expireDateParsed() const {
    std::string text = ExpireDate().value_or("");
    if (auto date = SelfServiceFormatting::dateFromSelfServiceString(std::string_view(text))) return date;
    if (text.size() < 10) return std::nullopt;
    if (auto day = SelfServiceFormatting::dateFromSelfServiceString(std::string_view(text).substr(0, 10)))
        return *day + 86400;
    return std::nullopt;
}

float Quota::remindDays() const {
    if (ExpireDate() == std::optional<std::string>(SelfServiceFormatting::kNoExpiryDate)) return 0;
    // No readable date is no expiry, like the no-expiry date: not a moment decades ago.
    auto expiry = expireDateParsed();
    if (!expiry) return 0;
    auto days = static_cast<float>((*expiry - platform::Clock::current()->now()) / 86400.0);
    // Within a day of the expiry the result is a fixed number: 6 hours left is 0.25 and gives 2, 6
    // hours past is -0.25 and gives 1. Further away the fraction stays: 2.5 gives 3.5, and -3
    // gives -2.
    if (days > -1 && days <= 0) return 1;
    if (days > 0 && days <= 1) return 2;
    return days + 1;
}
