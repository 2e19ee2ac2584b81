#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class Balance;
class Invoice;
class Payment;
class Product;
class Subscription;
class User;

// Interim stand-ins for the record mapping, the configuration access, the content file's exclusions and the
// quota connection, which the load chains call and which their own owners are building. Each is the least the
// chains need; calls go through here so that switching to the real operation is one line each.
namespace chainstandin {

// The configuration file's value for `key` (null when absent or before any configuration was applied).
platform::Value configurationForKey(const std::string& key);
// YES when the configuration excludes the subscription.
bool excludeFromSubscription(const std::shared_ptr<Subscription>& subscription);
// Connects the number's quotas with its services.
void connectQuotasWithServicesWithMSISDN(const std::string& msisdn);
// Clears the read-news marks.
void clearUserData();

void mapSubscription(Subscription& subscription, const platform::Value& reply);
void mapBalance(Balance& balance, const platform::Value& record);
void mapInvoice(Invoice& invoice, const platform::Value& record);
void mapPayment(Payment& payment, const platform::Value& record);
void mapProduct(Product& product, const platform::Value& record);
void mapUser(User& user, const platform::Value& reply);

}  // namespace chainstandin
