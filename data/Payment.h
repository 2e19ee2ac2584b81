/*
 * Stores a payment's amount and date and fills them from a back-end record, with links to a
 * subscription and a user that the mapping does not set.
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

// A payment received, as listed with the invoices.
class Payment : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Payment";
    static std::shared_ptr<Payment> create();

    std::optional<std::string> ammount() const { return stringValue("ammount"); }
    void setAmmount(std::optional<std::string> value) { record::setText(*this, "ammount", std::move(value)); }
    // Seconds since 1970.
    std::optional<double> date() const { return dateValue("date"); }
    // Qualified because this setDate hides the base class's method of the same name.
    void setDate(std::optional<double> value) { platform::ManagedObject::setDate("date", value); }

    std::shared_ptr<Subscription> subscription() const;
    void setSubscription(const std::shared_ptr<Subscription>& object);
    std::shared_ptr<User> user() const;
    void setUser(const std::shared_ptr<User>& object);

protected:
    Payment() = default;

    // Back-end record mapping
public:
    // The amount is read from a nested object: {"Amount": {"Amount": "12.50"}} gives "12.50",
    // while a bare "Amount": "12.50" gives no value.
    void mapPaymentWithData(const platform::Value& data);
};
