/*
 * Declares the stored record of a subscription as typed accessors over values that the
 * ManagedObject base keeps under string names. Plain attributes are read and written inline here,
 * while links to other records are only declared and work through relationship helpers. The class
 * has no data members, so two pointers to the same object see the same values at once. A record is
 * made with create(), then filled either by single setters or in one go by
 * mapSubscriptionWithData, which also takes care of the person links and the overview order.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

// Forward declarations are enough here, since these types appear only inside shared_ptr in the
// signatures. Code that uses the returned objects must include their own headers.
class AppData;
class Balance;
class GraphDataGroup;
class Info;
class Invoice;
class Payment;
class Product;
class User;

// One subscription (phone number) of a logged-in account.
namespace platform {
// Declared for nextOrderNumber, which takes the context by reference and so needs no full
// definition here.
class ManagedObjectContext;
}

// A new attribute needs a getter and a setter that pass the identical name; a typing slip in one
// of them still compiles.
class Subscription : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Subscription";
    static std::shared_ptr<Subscription> create();

    // Getters for text return an optional, so a missing value can be told from an empty text.
    // Callers must check before dereferencing.
    std::optional<std::string> msisdn() const { return stringValue("msisdn"); }
    // Setters take the optional by value and move it on, so a caller can hand over a string with
    // std::move and avoid a copy. Passing std::nullopt is allowed by the type.
    void setMsisdn(std::optional<std::string> value) { record::setText(*this, "msisdn", std::move(value)); }
    std::optional<std::string> Name() const { return stringValue("Name"); }
    void setName(std::optional<std::string> value) { record::setText(*this, "Name", std::move(value)); }
    std::optional<std::string> nickname() const { return stringValue("nickname"); }
    void setNickname(std::optional<std::string> value) { record::setText(*this, "nickname", std::move(value)); }
    std::optional<std::string> SubscriptionType() const { return stringValue("SubscriptionType"); }
    void setSubscriptionType(std::optional<std::string> value) {
        record::setText(*this, "SubscriptionType", std::move(value));
    }
    std::optional<std::string> TrafficStatusCode() const { return stringValue("TrafficStatusCode"); }
    void setTrafficStatusCode(std::optional<std::string> value) {
        record::setText(*this, "TrafficStatusCode", std::move(value));
    }
    // A text attribute, unrelated to the records returned by payments(). Its name hides the class
    // Payment within this class, which is why the declarations further down write ::Payment.
    std::optional<std::string> Payment() const { return stringValue("Payment"); }
    void setPayment(std::optional<std::string> value) { record::setText(*this, "Payment", std::move(value)); }
    std::optional<std::string> CustomerType() const { return stringValue("CustomerType"); }
    void setCustomerType(std::optional<std::string> value) { record::setText(*this, "CustomerType", std::move(value)); }
    std::optional<std::string> CustomerID() const { return stringValue("CustomerID"); }
    void setCustomerID(std::optional<std::string> value) { record::setText(*this, "CustomerID", std::move(value)); }
    // The commitment attributes are held as text, not as time values, so code that needs to
    // compare them as points in time has to parse them first.
    std::optional<std::string> CommitmentStart() const { return stringValue("CommitmentStart"); }
    void setCommitmentStart(std::optional<std::string> value) {
        record::setText(*this, "CommitmentStart", std::move(value));
    }
    std::optional<std::string> CommitmentEnd() const { return stringValue("CommitmentEnd"); }
    void setCommitmentEnd(std::optional<std::string> value) {
        record::setText(*this, "CommitmentEnd", std::move(value));
    }
    std::optional<std::string> NextCommitmentStart() const { return stringValue("NextCommitmentStart"); }
    void setNextCommitmentStart(std::optional<std::string> value) {
        record::setText(*this, "NextCommitmentStart", std::move(value));
    }
    std::optional<std::string> NextCommitmentEnd() const { return stringValue("NextCommitmentEnd"); }
    void setNextCommitmentEnd(std::optional<std::string> value) {
        record::setText(*this, "NextCommitmentEnd", std::move(value));
    }
    // Text keeps leading zeros: stored as a number, 00123456 would come back as 123456.
    std::optional<std::string> simCardPuk() const { return stringValue("simCardPuk"); }
    void setSimCardPuk(std::optional<std::string> value) { record::setText(*this, "simCardPuk", std::move(value)); }
    // The place in the overview order. It is optional because a record may not have one yet;
    // mapping the record then assigns the next free place, so a place already set survives a new
    // mapping.
    std::optional<std::int64_t> orderNumber() const { return integerValue("orderNumber"); }
    void setOrderNumber(std::optional<std::int64_t> value) { record::setNumber(*this, "orderNumber", value); }
    // Has three states: unset, false and true. Testing the optional itself only asks whether a
    // value is present, so a stored false would pass; compare the contained value or use
    // value_or(false).
    std::optional<bool> productsLoaded() const { return boolValue("productsLoaded"); }
    void setProductsLoaded(std::optional<bool> value) { record::setNumber(*this, "productsLoaded", value); }
    // Returned by reference, unlike the other attributes. Take a copy if the value is needed after
    // a later setStaticQuotas or beyond the life of this record.
    const platform::Value& staticQuotas() const { return value("staticQuotas"); }
    // Passes the structured value directly to setValue instead of a record helper. Within the
    // body, the parameter hides the inherited value() method.
    void setStaticQuotas(platform::Value value) { setValue("staticQuotas", std::move(value)); }

    // The first of three links to Info records. Mapping the subscription makes these blocks anew,
    // so fetch them again afterwards instead of keeping an older pointer. The method's name hides
    // the class User in this scope, hence ::User below.
    std::shared_ptr<Info> User() const;
    void setUser(const std::shared_ptr<Info>& object);
    std::shared_ptr<Info> LegalResponsible() const;
    void setLegalResponsible(const std::shared_ptr<Info>& object);
    std::shared_ptr<Info> InvoiceReceviver() const;
    void setInvoiceReceviver(const std::shared_ptr<Info>& object);
    // The accounts among which primaryUser chooses: a single one is taken whatever its role, and
    // with several the first "OWNER" counts, so the list's order matters when there is more than
    // one owner.
    std::vector<std::shared_ptr<::User>> userAccounts() const;
    void addUserAccountsObject(const std::shared_ptr<::User>& object);
    void removeUserAccountsObject(const std::shared_ptr<::User>& object);
    void addUserAccounts(const std::vector<std::shared_ptr<::User>>& objects);
    void removeUserAccounts(const std::vector<std::shared_ptr<::User>>& objects);
    std::shared_ptr<Balance> balance() const;
    void setBalance(const std::shared_ptr<Balance>& object);
    // Returns a separate vector of shared pointers: editing the vector does not touch the links,
    // but changing an object reached through it changes the shared record.
    std::vector<std::shared_ptr<Invoice>> invoices() const;
    void addInvoicesObject(const std::shared_ptr<Invoice>& object);
    void removeInvoicesObject(const std::shared_ptr<Invoice>& object);
    void addInvoices(const std::vector<std::shared_ptr<Invoice>>& objects);
    void removeInvoices(const std::vector<std::shared_ptr<Invoice>>& objects);
    std::vector<std::shared_ptr<Product>> products() const;
    void addProductsObject(const std::shared_ptr<Product>& object);
    void removeProductsObject(const std::shared_ptr<Product>& object);
    void addProducts(const std::vector<std::shared_ptr<Product>>& objects);
    void removeProducts(const std::vector<std::shared_ptr<Product>>& objects);
    // The linked payment records, as opposed to the text returned by Payment().
    std::vector<std::shared_ptr<::Payment>> payments() const;
    void addPaymentsObject(const std::shared_ptr<::Payment>& object);
    void removePaymentsObject(const std::shared_ptr<::Payment>& object);
    void addPayments(const std::vector<std::shared_ptr<::Payment>>& objects);
    void removePayments(const std::vector<std::shared_ptr<::Payment>>& objects);
    std::vector<std::shared_ptr<GraphDataGroup>> graphDataGroups() const;
    void addGraphDataGroupsObject(const std::shared_ptr<GraphDataGroup>& object);
    void removeGraphDataGroupsObject(const std::shared_ptr<GraphDataGroup>& object);
    void addGraphDataGroups(const std::vector<std::shared_ptr<GraphDataGroup>>& objects);
    void removeGraphDataGroups(const std::vector<std::shared_ptr<GraphDataGroup>>& objects);
    std::shared_ptr<AppData> RelatedAppData() const;
    void setRelatedAppData(const std::shared_ptr<AppData>& object);

protected:
    // Protected so that outside code has to use create() and the object is owned by a shared_ptr
    // from the start; it cannot be placed on the stack by callers.
    Subscription() = default;

    // Session expiry (SubscriptionSession.cpp)
public:
    // YES when the primary user's last log-in lies more than "token_timeout" seconds back and the user keeps
    // no password; with a kept password a silent log-in is started instead (unless its timer runs) and NO.
    bool isSubscriptionExpired();
    // The only user, else the first "OWNER" among the users; none otherwise.
    std::shared_ptr<::User> primaryUser() const;

    // Back-end record mapping
public:
    // Fills the subscription and makes its three person blocks (the earlier ones go). A subscription without a
    // place in the overview order gets the next one.
    void mapSubscriptionWithData(const platform::Value& data);
    // The same, taking the record's texts out of `data` rather than copying them (a reply read no more).
    void mapSubscriptionWithData(platform::Value&& data);
    // The place after every stored subscription's (1 when there is none): places a person set by reordering
    // stay, and a deleted subscription's place is never handed out twice.
    static std::int64_t nextOrderNumber(platform::ManagedObjectContext& context);
};
