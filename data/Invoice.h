#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class Subscription;
class User;

// One invoice of a subscription.
class Invoice : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Invoice";
    static std::shared_ptr<Invoice> create();

    std::optional<std::string> InvoiceDate() const { return stringValue("InvoiceDate"); }
    void setInvoiceDate(const std::optional<std::string>& value) { record::setText(*this, "InvoiceDate", value); }
    std::optional<std::string> DueDate() const { return stringValue("DueDate"); }
    void setDueDate(const std::optional<std::string>& value) { record::setText(*this, "DueDate", value); }
    std::optional<std::string> Total() const { return stringValue("Total"); }
    void setTotal(const std::optional<std::string>& value) { record::setText(*this, "Total", value); }
    std::optional<std::string> SubTotal() const { return stringValue("SubTotal"); }
    void setSubTotal(const std::optional<std::string>& value) { record::setText(*this, "SubTotal", value); }
    std::optional<std::string> Vat() const { return stringValue("Vat"); }
    void setVat(const std::optional<std::string>& value) { record::setText(*this, "Vat", value); }
    std::optional<std::string> Payed() const { return stringValue("Payed"); }
    void setPayed(const std::optional<std::string>& value) { record::setText(*this, "Payed", value); }
    std::optional<std::string> CustomerID() const { return stringValue("CustomerID"); }
    void setCustomerID(const std::optional<std::string>& value) { record::setText(*this, "CustomerID", value); }
    std::optional<std::string> ID() const { return stringValue("ID"); }
    void setID(const std::optional<std::string>& value) { record::setText(*this, "ID", value); }

    std::shared_ptr<Subscription> subscription() const;
    void setSubscription(const std::shared_ptr<Subscription>& object);
    std::shared_ptr<User> user() const;
    void setUser(const std::shared_ptr<User>& object);

protected:
    Invoice() = default;

    // Back-end record mapping
public:
    void mapInvoiceWithData(const platform::Value& data);
};
