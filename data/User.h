#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class Balance;
class ExpirationTimer;
class Invoice;
class Payment;
class Subscription;

// A logged-in account user.
class User : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "User";
    static constexpr const char* kPasswordService = "selfservice.password";
    static constexpr const char* kTokenService = "selfservice.ticket";

    static std::shared_ptr<User> create();

    // Removes the user's password and ticket from the secret store (the user logs out for good).
    void forgetSecrets();

    std::optional<std::string> userName() const { return stringValue("userName"); }
    void setUserName(const std::optional<std::string>& value);
    // The kept password and the session ticket's value are secrets: they live in the secret store under the
    // user's name and never reach the store file (the two attributes are transient). Before the user has a
    // name they are held in memory only.
    std::optional<std::string> password() const { return secret(kPasswordService, "password"); }
    void setPassword(const std::optional<std::string>& value) { setSecret(kPasswordService, "password", value); }
    std::optional<bool> isPasswordSaved() const { return boolValue("isPasswordSaved"); }
    void setIsPasswordSaved(std::optional<bool> value) { record::setNumber(*this, "isPasswordSaved", value); }
    std::optional<std::string> accountID() const { return stringValue("accountID"); }
    void setAccountID(std::optional<std::string> value) { record::setText(*this, "accountID", std::move(value)); }
    std::optional<std::string> role() const { return stringValue("role"); }
    void setRole(std::optional<std::string> value) { record::setText(*this, "role", std::move(value)); }
    // The ticket is asked for at every step of every number's chain: the store's answer is kept in memory with the
    // record while the secret store has not changed since (platform::SecretStore::changeStamp) and the name is the
    // same, and let go of whenever a secret of the user is set or forgotten.
    std::optional<std::string> token() const;
    void setToken(const std::optional<std::string>& value) { setSecret(kTokenService, "token", value); }
    std::optional<std::string> tokenName() const { return stringValue("tokenName"); }
    void setTokenName(std::optional<std::string> value) { record::setText(*this, "tokenName", std::move(value)); }
    // Seconds since 1970.
    std::optional<double> expirationDate() const { return dateValue("expirationDate"); }
    void setExpirationDate(std::optional<double> value) { platform::ManagedObject::setDate("expirationDate", value); }
    std::optional<std::string> ownerName() const { return stringValue("ownerName"); }
    void setOwnerName(std::optional<std::string> value) { record::setText(*this, "ownerName", std::move(value)); }
    std::optional<std::string> loginType() const { return stringValue("loginType"); }
    void setLoginType(std::optional<std::string> value) { record::setText(*this, "loginType", std::move(value)); }
    std::optional<std::string> subscriptionName() const { return stringValue("subscriptionName"); }
    void setSubscriptionName(std::optional<std::string> value) {
        record::setText(*this, "subscriptionName", std::move(value));
    }

    std::vector<std::shared_ptr<Subscription>> subscriptions() const;
    void addSubscriptionsObject(const std::shared_ptr<Subscription>& object);
    void removeSubscriptionsObject(const std::shared_ptr<Subscription>& object);
    void addSubscriptions(const std::vector<std::shared_ptr<Subscription>>& objects);
    void removeSubscriptions(const std::vector<std::shared_ptr<Subscription>>& objects);
    std::shared_ptr<Balance> balance() const;
    void setBalance(const std::shared_ptr<Balance>& object);
    std::vector<std::shared_ptr<Invoice>> invoices() const;
    void addInvoicesObject(const std::shared_ptr<Invoice>& object);
    void removeInvoicesObject(const std::shared_ptr<Invoice>& object);
    void addInvoices(const std::vector<std::shared_ptr<Invoice>>& objects);
    void removeInvoices(const std::vector<std::shared_ptr<Invoice>>& objects);
    std::vector<std::shared_ptr<Payment>> payments() const;
    void addPaymentsObject(const std::shared_ptr<Payment>& object);
    void removePaymentsObject(const std::shared_ptr<Payment>& object);
    void addPayments(const std::vector<std::shared_ptr<Payment>>& objects);
    void removePayments(const std::vector<std::shared_ptr<Payment>>& objects);

protected:
    User() = default;

private:
    std::optional<std::string> secret(const char* service, const char* memoryKey) const;
    void setSecret(const char* service, const char* memoryKey, const std::optional<std::string>& value);
    // The ticket as the secret store last answered it for `account`, under the store's `stamp`.
    struct KeptTicket {
        bool held = false;
        std::uint64_t stamp = 0;
        std::string account;
        std::optional<std::string> value;
    };
    mutable KeptTicket keptTicket_;

    // Session timer (UserSession.cpp)
public:
    // Makes the user's timer when it has none and restarts it with the user default "token_timeout".
    void setupTimer();
    // The user's session timer: held by the object in memory, never stored; none until the first set-up.
    std::shared_ptr<ExpirationTimer> expirationTimer() const { return expirationTimer_; }
    // The user is still in its store (not deleted, e.g. by a log-out).
    bool isStillStored() const;

private:
    std::shared_ptr<ExpirationTimer> expirationTimer_;

    // Back-end record mapping
public:
    void mapUserWithData(const platform::Value& data);
};
