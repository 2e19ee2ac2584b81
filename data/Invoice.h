/*
 * Presents one stored invoice as typed accessors over string keys in the ManagedObject base. Dates
 * and amounts are kept as text, and the accessors neither parse nor check them. The subscription
 * and the user are separate relations, and mapInvoiceWithData takes a back-end value as the source
 * for the record.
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
class User;

// One invoice of a subscription.
class Invoice : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Invoice";
    static std::shared_ptr<Invoice> create();

    std::optional<std::string> InvoiceDate() const { return stringValue("InvoiceDate"); }
    void setInvoiceDate(std::optional<std::string> value) { record::setText(*this, "InvoiceDate", std::move(value)); }
    std::optional<std::string> DueDate() const { return stringValue("DueDate"); }
    void setDueDate(std::optional<std::string> value) { record::setText(*this, "DueDate", std::move(value)); }
    // Amounts are strings, so convert them before comparing or adding: as text, "10.00" sorts
    // before "9.00", because '1' is less than '9'.
    std::optional<std::string> Total() const { return stringValue("Total"); }
    void setTotal(std::optional<std::string> value) { record::setText(*this, "Total", std::move(value)); }
    std::optional<std::string> SubTotal() const { return stringValue("SubTotal"); }
    void setSubTotal(std::optional<std::string> value) { record::setText(*this, "SubTotal", std::move(value)); }
    std::optional<std::string> Vat() const { return stringValue("Vat"); }
    void setVat(std::optional<std::string> value) { record::setText(*this, "Vat", std::move(value)); }
    // Text, not a flag: a filled optional says only that some value is present, so the payment
    // state has to be read from the text itself.
    std::optional<std::string> Payed() const { return stringValue("Payed"); }
    void setPayed(std::optional<std::string> value) { record::setText(*this, "Payed", std::move(value)); }
    std::optional<std::string> CustomerID() const { return stringValue("CustomerID"); }
    void setCustomerID(std::optional<std::string> value) { record::setText(*this, "CustomerID", std::move(value)); }
    std::optional<std::string> ID() const { return stringValue("ID"); }
    void setID(std::optional<std::string> value) { record::setText(*this, "ID", std::move(value)); }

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
