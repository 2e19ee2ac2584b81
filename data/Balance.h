#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class AppData;
class BalanceDetail;
class Quota;
class Subscription;
class User;

// The usage information of a subscription: amount, invoice dates, quotas and detail lines.
class Balance : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Balance";
    static std::shared_ptr<Balance> create();

    std::optional<std::string> Amount() const { return stringValue("Amount"); }
    void setAmount(std::optional<std::string> value) { record::setText(*this, "Amount", std::move(value)); }
    std::optional<std::string> Bonus() const { return stringValue("Bonus"); }
    void setBonus(std::optional<std::string> value) { record::setText(*this, "Bonus", std::move(value)); }
    std::optional<std::string> Type() const { return stringValue("Type"); }
    void setType(std::optional<std::string> value) { record::setText(*this, "Type", std::move(value)); }
    std::optional<std::string> LastInvoiceDate() const { return stringValue("LastInvoiceDate"); }
    void setLastInvoiceDate(std::optional<std::string> value) {
        record::setText(*this, "LastInvoiceDate", std::move(value));
    }
    std::optional<std::string> NextInvoiceDate() const { return stringValue("NextInvoiceDate"); }
    void setNextInvoiceDate(std::optional<std::string> value) {
        record::setText(*this, "NextInvoiceDate", std::move(value));
    }
    // Seconds since 1970.
    std::optional<double> lastUpdated() const { return dateValue("lastUpdated"); }
    void setLastUpdated(std::optional<double> value) { platform::ManagedObject::setDate("lastUpdated", value); }
    std::optional<bool> showBillingPeriodDetails() const { return boolValue("showBillingPeriodDetails"); }
    void setShowBillingPeriodDetails(std::optional<bool> value) {
        record::setNumber(*this, "showBillingPeriodDetails", value);
    }

    std::vector<std::shared_ptr<Quota>> Quotas() const;
    void addQuotasObject(const std::shared_ptr<Quota>& object);
    void removeQuotasObject(const std::shared_ptr<Quota>& object);
    void addQuotas(const std::vector<std::shared_ptr<Quota>>& objects);
    void removeQuotas(const std::vector<std::shared_ptr<Quota>>& objects);
    std::vector<std::shared_ptr<BalanceDetail>> BalanceDetails() const;
    void addBalanceDetailsObject(const std::shared_ptr<BalanceDetail>& object);
    void removeBalanceDetailsObject(const std::shared_ptr<BalanceDetail>& object);
    void addBalanceDetails(const std::vector<std::shared_ptr<BalanceDetail>>& objects);
    void removeBalanceDetails(const std::vector<std::shared_ptr<BalanceDetail>>& objects);
    std::shared_ptr<Subscription> subscription() const;
    void setSubscription(const std::shared_ptr<Subscription>& object);
    std::shared_ptr<User> user() const;
    void setUser(const std::shared_ptr<User>& object);
    std::shared_ptr<AppData> RelatedAppData() const;
    void setRelatedAppData(const std::shared_ptr<AppData>& object);

protected:
    Balance() = default;

    // Back-end record mapping
public:
    // Adds one balance record: amounts add up, quotas are those of the last record, detail lines add up.
    void mapBalanceWithData(const platform::Value& data);
    // The same, taking the record's texts out of `data` rather than copying them (a reply read no more).
    void mapBalanceWithData(platform::Value&& data);
    // Sets up this thread's reading of next invoice dates (a formatter of the current locale, which its first date
    // readies further), as the first record mapped would: ahead of a log-in, while the person types.
    static void readyNextInvoiceDates();
};
