#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class Subscription;

// A person and address block of a subscription: its user, legal owner or invoice receiver.
class Info : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Info";
    static std::shared_ptr<Info> create();

    std::optional<std::string> Name() const { return stringValue("Name"); }
    void setName(const std::optional<std::string>& value) { record::setText(*this, "Name", value); }
    std::optional<std::string> ExtName() const { return stringValue("ExtName"); }
    void setExtName(const std::optional<std::string>& value) { record::setText(*this, "ExtName", value); }
    std::optional<std::string> Reference() const { return stringValue("Reference"); }
    void setReference(const std::optional<std::string>& value) { record::setText(*this, "Reference", value); }
    std::optional<std::string> AddressLine1() const { return stringValue("AddressLine1"); }
    void setAddressLine1(const std::optional<std::string>& value) { record::setText(*this, "AddressLine1", value); }
    std::optional<std::string> PostCode() const { return stringValue("PostCode"); }
    void setPostCode(const std::optional<std::string>& value) { record::setText(*this, "PostCode", value); }
    std::optional<std::string> City() const { return stringValue("City"); }
    void setCity(const std::optional<std::string>& value) { record::setText(*this, "City", value); }
    std::optional<std::string> Phone() const { return stringValue("Phone"); }
    void setPhone(const std::optional<std::string>& value) { record::setText(*this, "Phone", value); }
    std::optional<std::string> Email() const { return stringValue("Email"); }
    void setEmail(const std::optional<std::string>& value) { record::setText(*this, "Email", value); }

    std::shared_ptr<Subscription> UserRelatedSubscription() const;
    void setUserRelatedSubscription(const std::shared_ptr<Subscription>& object);
    std::shared_ptr<Subscription> LegalResponsibleRelatedSubscription() const;
    void setLegalResponsibleRelatedSubscription(const std::shared_ptr<Subscription>& object);
    std::shared_ptr<Subscription> InvoiceReciverRelatedSubscription() const;
    void setInvoiceReciverRelatedSubscription(const std::shared_ptr<Subscription>& object);

protected:
    Info() = default;
};
