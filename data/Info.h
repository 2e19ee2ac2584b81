/*
 * Holds a name, contact and address block as text attributes of a stored record, with three
 * separate links to a subscription. The link that is set tells which role the block plays there,
 * so one class serves all three roles. Values stay in the ManagedObject base under string keys,
 * and the inline accessors translate between those keys and optionals.
 */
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
    // The value is taken by copy and moved on, so a caller's temporary is not copied again at this
    // step, and a caller's named string stays unchanged unless it is moved in.
    void setName(std::optional<std::string> value) { record::setText(*this, "Name", std::move(value)); }
    std::optional<std::string> ExtName() const { return stringValue("ExtName"); }
    void setExtName(std::optional<std::string> value) { record::setText(*this, "ExtName", std::move(value)); }
    std::optional<std::string> Reference() const { return stringValue("Reference"); }
    void setReference(std::optional<std::string> value) { record::setText(*this, "Reference", std::move(value)); }
    std::optional<std::string> AddressLine1() const { return stringValue("AddressLine1"); }
    void setAddressLine1(std::optional<std::string> value) { record::setText(*this, "AddressLine1", std::move(value)); }
    std::optional<std::string> PostCode() const { return stringValue("PostCode"); }
    void setPostCode(std::optional<std::string> value) { record::setText(*this, "PostCode", std::move(value)); }
    std::optional<std::string> City() const { return stringValue("City"); }
    void setCity(std::optional<std::string> value) { record::setText(*this, "City", std::move(value)); }
    std::optional<std::string> Phone() const { return stringValue("Phone"); }
    void setPhone(std::optional<std::string> value) { record::setText(*this, "Phone", std::move(value)); }
    std::optional<std::string> Email() const { return stringValue("Email"); }
    void setEmail(std::optional<std::string> value) { record::setText(*this, "Email", std::move(value)); }

    // Each of the three links has its own relation name, and no setter here mentions another's, so
    // code that changes a block's role has to deal with the old link itself.
    std::shared_ptr<Subscription> UserRelatedSubscription() const;
    void setUserRelatedSubscription(const std::shared_ptr<Subscription>& object);
    std::shared_ptr<Subscription> LegalResponsibleRelatedSubscription() const;
    void setLegalResponsibleRelatedSubscription(const std::shared_ptr<Subscription>& object);
    std::shared_ptr<Subscription> InvoiceReciverRelatedSubscription() const;
    void setInvoiceReciverRelatedSubscription(const std::shared_ptr<Subscription>& object);

protected:
    // Protected, so code outside the class and its subclasses obtains instances through create().
    Info() = default;
};
