// How the back end's reply records become store records.
#include <algorithm>
#include <memory>

#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/ConfigurationKeys.h"
#include "data/DataPoint.h"
#include "data/DataStorage.h"
#include "data/GraphDataGroup.h"
#include "data/Info.h"
#include "data/Invoice.h"
#include "data/Payment.h"
#include "data/Product.h"
#include "data/ProductQuota.h"
#include "data/Quota.h"
#include "data/ReplyFields.h"
#include "data/SafeValues.h"
#include "data/SelfServiceDate.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"

using platform::Value;

namespace {

std::optional<std::string> safe(const Value& data, const char* key) { return SafeValues::safeTextForKey(data, key); }
// Plain reads; a JSON null is treated like a missing field.
std::optional<std::string> plain(const Value& data, const char* key) { return SafeValues::plainTextForKey(data, key); }

template <class T>
std::shared_ptr<T> insertInto(const platform::ManagedObject& owner) {
    return owner.managedObjectContext()->insertNewObject<T>(T::kEntityName);
}

// List fields: a list, or a single record as a list of one (used for every list field).
std::vector<const Value*> records(const Value& data, const char* key) {
    return SafeValues::listOrOne(SafeValues::plainValueForKey(data, key));
}
std::vector<Value*> records(Value& data, const char* key) {
    return SafeValues::listOrOneToTake(SafeValues::plainValueForKey(data, key));
}

// A field of a reply being taken apart; none when the reply or the field is missing.
Value* field(Value* data, const char* key) { return data ? SafeValues::plainValueForKey(*data, key) : nullptr; }

// The whole calendar days between two dates, however many months lie between them (a day across a change of
// daylight-saving time counts as one); 0 when either is missing.
int wholeDaysBetween(const std::optional<double>& from, const std::optional<double>& to) {
    if (!from || !to) return 0;
    return platform::Calendar::gregorian().difference(*from, *to, platform::Calendar::Day).day;
}

// How far back a usage graph reaches: this month and the twelve before it.
constexpr int kGraphMonthsBack = 12;

// The points of a graph reply dated within the graph's period, from the first day of the month twelve months back
// up to today; those without a readable date stay as they are. A point outside it (a date of 1970, or years
// ahead) is left out: the days filled in up to it would be tens of thousands that no graph can show.
std::vector<const Value*> pointsInGraphPeriod(std::vector<const Value*> points) {
    const auto calendar = platform::Calendar::gregorian();
    const double now = platform::Clock::current()->now();
    const double start = calendar.startOfMonth(calendar.adding(platform::Calendar::Month, -kGraphMonthsBack, now));
    const double end = calendar.addingDays(calendar.startOfDay(now), 1);
    std::erase_if(points, [&](const Value* point) {
        auto date = SelfServiceFormatting::dateFromSelfServiceString(plain(*point, "Date"));
        return date && (*date < start || *date >= end);
    });
    return points;
}

// A next invoice date read in its own shape in the current locale and time zone, with a formatter made once for this
// thread (a log-in maps a usage reply for every number) and made again when either changes. The last text read is
// remembered with its date until then: the numbers of an account mostly share their invoice date.
std::optional<double> nextInvoiceDateIn(const std::string& text) {
    thread_local std::unique_ptr<platform::DateFormatter> formatter;
    thread_local std::string madeFor;
    thread_local std::optional<std::pair<std::string, std::optional<double>>> last;
    const std::string current =
        platform::Locale::current().identifier() + '\x1f' + platform::TimeZone::current().name();
    if (!formatter || madeFor != current) {
        formatter = std::make_unique<platform::DateFormatter>();
        formatter->setDateFormat("yyyy-MM-dd+HH:mm");
        madeFor = current;
        last.reset();
    }
    if (last && last->first == text) return last->second;
    auto date = formatter->dateFromString(text);
    if (text.size() <= 40) last.emplace(text, date);  // no date is longer
    return date;
}

}  // namespace

// MARK: - Subscription and user

void Subscription::mapSubscriptionWithData(const Value& data) { mapSubscriptionWithData(Value(data)); }

void Subscription::mapSubscriptionWithData(Value&& data) {
    // Each text field is read once, in one pass over each part of the reply: the reply's texts move into the record.
    enum { kCommitment, kName, kType, kTraffic, kCustomer, kPayment, kSimCard, kUser, kLegal, kReceiver, kCount };
    static const reply::FieldNames<kCount> kFields{"Commitment",        "Name",         "SubscriptionType",
                                                   "TrafficStatusCode", "CustomerInfo", "Payment",
                                                   "SimCard",           "User",         "LegalResponsible",
                                                   "InvoiceReceviver"};
    static const reply::FieldNames<3> kCommitmentFields{"CommitmentStart", "CommitmentEnd", "NextCommitment"};
    static const reply::FieldNames<2> kCustomerFields{"CustomerType", "CustomerId"};
    auto fields = kFields.read(data);
    // A nested object of the reply, or none.
    auto nested = [&](int k) { return fields[k] && fields[k]->is_object() ? fields[k] : nullptr; };
    if (Value* commitment = fields[kCommitment]; commitment && commitment->is_object()) {
        auto dates = kCommitmentFields.read(commitment);
        record::takeText(*this, "CommitmentStart", dates[0]);
        record::takeText(*this, "CommitmentEnd", dates[1]);
        if (Value* next = dates[2]; next && next->is_object()) {
            auto nextDates = kCommitmentFields.read(next);
            record::takeText(*this, "NextCommitmentStart", nextDates[0]);
            record::takeText(*this, "NextCommitmentEnd", nextDates[1]);
        }
    }
    record::takeText(*this, "Name", fields[kName]);
    record::takeText(*this, "SubscriptionType", fields[kType]);
    Value* traffic = fields[kTraffic] && !fields[kTraffic]->is_null() ? fields[kTraffic] : nullptr;
    setTrafficStatusCode(SafeValues::text(traffic).value_or("-1"));
    auto customer = kCustomerFields.read(nested(kCustomer));
    record::takeText(*this, "CustomerType", customer[0]);
    record::takeText(*this, "CustomerID", customer[1]);
    record::takeText(*this, "Payment", fields[kPayment]);
    record::takeText(*this, "simCardPuk", field(nested(kSimCard), "Puk"));

    // Each block takes the reply's fields, each into the attribute of its name (an absent one clears the stored
    // field). A block already stored is written over, so that a refresh that brings the same person changes nothing;
    // nothing else holds it.
    static const reply::FieldNames<7> kUserFields{"Name",     "ExtName", "Reference", "AddressLine1",
                                                  "PostCode", "City",    "Email"};
    static const reply::FieldNames<6> kLegalFields{"Name", "ExtName", "AddressLine1", "PostCode", "City", "Phone"};
    static const reply::FieldNames<5> kReceiverFields{"Name", "AddressLine1", "PostCode", "City", "Phone"};
    auto block = [&](std::shared_ptr<Info> info, int k, const auto& names) {
        if (!info || info->isDeleted()) info = insertInto<Info>(*this);
        auto source = names.read(nested(k));
        for (std::size_t i = 0; i < source.size(); ++i) record::takeText(*info, names.name(i), source[i]);
        return info;
    };
    setUser(block(User(), kUser, kUserFields));
    setLegalResponsible(block(LegalResponsible(), kLegal, kLegalFields));
    setInvoiceReceviver(block(InvoiceReceviver(), kReceiver, kReceiverFields));

    if (!orderNumber()) setOrderNumber(nextOrderNumber(*managedObjectContext()));
}

std::int64_t Subscription::nextOrderNumber(platform::ManagedObjectContext& context) {
    std::int64_t last = 0;
    for (auto& subscription : context.fetch<Subscription>(platform::FetchRequest(kEntityName)))
        last = std::max(last, subscription->orderNumber().value_or(0));
    return last + 1;
}

void User::mapUserWithData(const Value& data) {
    setAccountID(plain(data, "accountId"));
    const Value* owner = SafeValues::plainValueForKey(data, "legalOwner");
    setOwnerName(owner ? plain(*owner, "Name") : std::nullopt);
    setLoginType(std::string("LOGIN_TYPE_MOBILE"));
}

// MARK: - Usage

void Balance::readyNextInvoiceDates() { nextInvoiceDateIn("2000-01-01+00:00"); }

void Balance::mapBalanceWithData(const Value& data) { mapBalanceWithData(Value(data)); }

void Balance::mapBalanceWithData(Value&& data) {
    auto storage = DataStorage::sharedInstance();
    setShowBillingPeriodDetails(storage->configurationBoolForKey(configkeys::kShowBillingPeriodDetails));
    record::takeText(*this, "Type", field(&data, "type"));
    double amount = platform::text::doubleValue(Amount().value_or("")) +
                    platform::text::doubleValue(plain(data, "Amount").value_or(""));
    setAmount(platform::text::formatFixed(amount, 2));
    record::takeText(*this, "LastInvoiceDate", field(&data, "LastInvoiceDate"));
    record::takeText(*this, "Bonus", field(&data, "Bonus"));
    auto lastUpdated = plain(data, "LastUpdated");
    auto updated = lastUpdated && !lastUpdated->empty() ? SelfServiceFormatting::dateFromSelfServiceString(lastUpdated)
                                                        : std::optional<double>(platform::Clock::current()->now());
    setLastUpdated(updated);

    if (auto next = plain(data, "NextInvoiceDate")) {
        // The earliest readable date of the records wins. A text that does not read as a date is ignored: it
        // neither replaces a stored date nor stands in the way of a readable one.
        auto read = [&](const std::optional<std::string>& text) -> std::optional<double> {
            if (!text) return std::nullopt;
            if (auto date = nextInvoiceDateIn(*text)) return date;
            return SelfServiceFormatting::dateFromSelfServiceString(std::string_view(*text));
        };
        if (auto offered = read(next)) {
            auto stored = read(NextInvoiceDate());
            if (!stored || *offered < *stored) setNextInvoiceDate(next);
        }
    }

    std::vector<Value*> quotaRecords;
    if (Value* usage = SafeValues::plainValueForKey(data, "QuotaUsage"); usage && usage->is_object())
        quotaRecords = records(*usage, "Quota");
    // Every record's quotas are kept: a later record's follow those of the earlier ones.
    auto index = static_cast<std::int64_t>(toManyCount("Quotas"));
    for (Value* record : quotaRecords) {
        auto quota = insertInto<Quota>(*this);
        quota->mapQuotaWithData(std::move(*record));
        quota->setSortIndex(index++);
        addQuotasObject(quota);
    }
    // The links of this number's products to quotas are made again once its products and usage are in. Other
    // numbers' links are theirs: clearing every product of the store for each record made a large reply cost
    // the square of its size.
    if (auto owner = subscription())
        for (auto& product : owner->products())
            if (product->RelatedQuota()) product->setRelatedQuota(nullptr);

    if (const Value* details = SafeValues::plainValueForKey(data, "BalanceDetails"); details && details->is_object()) {
        bool showZero = storage->configurationBoolForKey(configkeys::kShowZeroBalanceItems);
        for (const Value* record : records(*details, "BalanceDetail")) {
            float detailAmount = platform::text::floatValue(plain(*record, "Amount").value_or(""));
            if (platform::text::formatFixed(detailAmount, 2) == "0.00" && !showZero) continue;
            auto detail = insertInto<BalanceDetail>(*this);
            detail->mapBalanceDetailWithData(*record);
            addBalanceDetailsObject(detail);
        }
    }
}

void BalanceDetail::mapBalanceDetailWithData(const Value& data) {
    setAmount(plain(data, "Amount"));
    setDescription(plain(data, "Description"));
    setCategory(plain(data, "Category"));
    for (const Value* record : records(data, "BalanceDetailRow")) {
        auto row = insertInto<BalanceDetailRow>(*this);
        row->setAmount(plain(*record, "Amount"));
        row->setRowDescription(plain(*record, "Description"));
        if (const Value* services = SafeValues::safeValueForKey(*record, "ServiceId")) row->setServiceIDs(*services);
        addBalanceDetailRowsObject(row);
    }
}

// MARK: - Products

void Product::mapProductFormAPIWithData(const Value& data) { mapProductFormAPIWithData(Value(data)); }

void Product::mapProductFormAPIWithData(Value&& data) {
    static const std::pair<const char*, const char*> kKeys[] = {
        {"Name", "name"},
        {"Type", "type"},
        {"Active", "active"},
        {"IsHidden", "hide"},
        {"Orderable", "orderable"},
        {"Mandatory", "mandatory"},
        {"ShortDescription", "shortDescr"},
        {"LongDescription", "longDescr"},
        {"Price", "price"},
        {"subscribeConfirm", "subscribeConfirm"},
        {"unsubscribeConfirm", "unsubscribeConfirm"},
        {"subscribeSuccess", "subscribeSuccess"},
        {"unsubscribeSuccess", "unsubscribeSuccess"},
        {"pictureURL", "pictureURL"},
        {"IconURL", "iconURL"},
        {"Category", "category"},
    };
    constexpr std::size_t kKeyCount = std::size(kKeys), kID = kKeyCount, kQuotas = kKeyCount + 1;
    // The reply's fields of kKeys, in their order, then the identifier and the quotas: read in one pass.
    static const auto kFields = [] {
        std::array<std::string_view, kKeyCount + 2> names;
        for (std::size_t i = 0; i < kKeyCount; ++i) names[i] = kKeys[i].first;
        names[kID] = "@id";
        names[kQuotas] = "Quotas";
        return reply::FieldNames<kKeyCount + 2>(names);
    }();
    auto fields = kFields.read(data);
    // A field that is no text (a number, a boolean) goes in as its text; a missing one (or the JSON null) leaves the
    // attribute as it is.
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        Value* value = fields[i];
        if (!value || value->is_null()) continue;
        if (value->is_string()) setValue(kKeys[i].second, std::move(*value));
        else if (auto text = SafeValues::text(value))
            setValue(kKeys[i].second, std::move(*text));
    }
    record::takeText(*this, "ID", fields[kID]);
    auto quotas = SafeValues::listOrOne(fields[kQuotas]);
    setQuotaType(quotas.empty() ? std::nullopt : plain(*quotas.front(), "Type"));
    mapQuotasWithData(std::move(data));
}

void Product::mapQuotasWithData(const Value& data) { mapQuotasWithData(Value(data)); }

void Product::mapQuotasWithData(Value&& data) {
    setRelatedQuota(nullptr);
    clearProductQuotas();
    for (Value* record : records(data, "Quotas")) {
        auto quota = insertInto<ProductQuota>(*this);
        quota->mapQuotaForProduct(std::move(*record));
        addProductQuotasObject(quota);
    }
}

void Product::clearProductQuotas() {
    // A product quota exists only as part of its product: once unlinked nothing reaches it, so it goes.
    for (auto& quota : productQuotas()) {
        removeProductQuotasObject(quota);
        if (auto context = managedObjectContext()) context->deleteObject(quota);
    }
}

void ProductQuota::mapQuotaForProduct(const Value& data) { mapQuotaForProduct(Value(data)); }

void ProductQuota::mapQuotaForProduct(Value&& data) {
    static const reply::FieldNames<4> kFields{"Type", "Unit", "Value", "AllowanceType"};
    auto fields = kFields.read(data);
    record::takeText(*this, "category", fields[0]);
    record::takeText(*this, "unit", fields[1]);
    record::takeText(*this, "limit", fields[2]);
    record::takeText(*this, "allowanceType", fields[3]);
}

// MARK: - Invoices and payments

void Invoice::mapInvoiceWithData(const Value& data) {
    enum { kTotal, kInvoiceDate, kDueDate, kCustomer, kPayed, kSubTotal, kVat, kCount };
    static const reply::FieldNames<kCount> kFields{"Total", "InvoiceDate", "DueDate", "CustomerId",
                                                   "Payed", "SubTotal",    "Vat"};
    // Read in one pass; as a safe read, the JSON null is no value.
    auto fields = kFields.read(data);
    auto text = [&](int k) { return SafeValues::text(fields[k] && !fields[k]->is_null() ? fields[k] : nullptr); };
    setTotal(text(kTotal).value_or("0"));
    setInvoiceDate(text(kInvoiceDate));
    setDueDate(text(kDueDate));
    setCustomerID(text(kCustomer));
    setPayed(text(kPayed));
    setSubTotal(text(kSubTotal));
    setVat(text(kVat));
}

void Payment::mapPaymentWithData(const Value& data) {
    const Value* amount = SafeValues::plainValueForKey(data, "Amount");
    setAmmount(amount && amount->is_object() ? plain(*amount, "Amount") : std::nullopt);
    setDate(SelfServiceFormatting::dateFromSelfServiceString(plain(data, "PaymentDate")));
}

// MARK: - Graph data

void DataPoint::mapDataPointWithData(const Value& data) {
    setDate(SelfServiceFormatting::dateFromSelfServiceString(plain(data, "Date")));
    setUsage(static_cast<double>(platform::text::floatValue(safe(data, "Used").value_or(""))));
    setAmount(static_cast<double>(platform::text::floatValue(safe(data, "ChargedAmount").value_or(""))));
}

void GraphDataGroup::addDataPointwithDifferenceDaysToDate(int days, double date) {
    auto point = insertInto<DataPoint>(*this);
    point->setDate(platform::Calendar::gregorian().addingDays(date, days));
    point->setValue("usage", 0);
    addDataPointsObject(point);
}

void GraphDataGroup::fillEmptyDataFromMonthBeginingWithNumbers(double start, int count) {
    for (int i = 0; i < count; ++i) addDataPointwithDifferenceDaysToDate(i, start);
}

void GraphDataGroup::fillEmptyDataPointsNumberFromDate(int count, double date) {
    for (int i = 1; i < count; ++i) addDataPointwithDifferenceDaysToDate(i, date);
}

void GraphDataGroup::mapGraphDataGroupWithData(const Value& data) {
    setName(safe(data, "Name"));
    setUnit(safe(data, "Unit"));
    setCurrency(safe(data, "Currency"));
    auto points = pointsInGraphPeriod(records(data, "Points"));
    if (points.empty()) return;
    std::stable_sort(points.begin(), points.end(), [](const Value* a, const Value* b) {
        return plain(*a, "Date").value_or("") < plain(*b, "Date").value_or("");
    });
    auto first = SelfServiceFormatting::dateFromSelfServiceString(plain(*points.front(), "Date"));
    std::optional<double> day = first;
    if (first) {
        int leading = SelfServiceDate::daysFromMonthBeginingToDate(first);
        if (leading >= 1)
            fillEmptyDataFromMonthBeginingWithNumbers(*SelfServiceDate::lastDayPreviousMonthDate(first), leading);
    }
    for (const Value* record : points) {
        auto point = insertInto<DataPoint>(*this);
        point->mapDataPointWithData(*record);
        int gap = wholeDaysBetween(day, point->date());
        if (gap >= 2 && day) fillEmptyDataPointsNumberFromDate(gap, *day);
        addDataPointsObject(point);
        day = point->date();
    }
    int trailing = wholeDaysBetween(day, platform::Clock::current()->now());
    if (trailing >= 1 && day) fillEmptyDataPointsNumberFromDate(trailing + 1, *day);
}
