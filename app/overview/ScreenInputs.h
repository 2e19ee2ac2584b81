#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

class Product;
class SimpleQuota;
class Subscription;

// The inputs that the overview hands to the account screens it opens (top-up lists, upgrade list, balance
// details, invoices, services, subscription details). Those screens are made by class name through
// ClassRegistry, so a screen that is not built into the program simply opens nothing; a screen that takes
// inputs adopts this mix-in and overrides the setters it has. Every setter does nothing by default.
class ScreenInputs {
public:
    virtual ~ScreenInputs() = default;
    virtual void setSubscription(std::shared_ptr<Subscription>) {}
    virtual void setProducts(std::vector<std::shared_ptr<Product>>) {}
    virtual void setLocalProducts(std::vector<std::shared_ptr<Product>>) {}
    virtual void setRoamingProducts(std::vector<std::shared_ptr<Product>>) {}
    virtual void setSectionsData(std::vector<std::shared_ptr<Product>>) {}
    virtual void setIsLocalData(bool) {}
    virtual void setScreenTitle(std::string) {}
    virtual void setCurrentQuota(std::shared_ptr<SimpleQuota>) {}

    // A new screen of that class (none when the program has no such class), and its inputs when it takes any.
    static std::shared_ptr<platform::Object> screenNamed(const std::string& className);
    static ScreenInputs* inputsOf(const std::shared_ptr<platform::Object>& screen);
    // Gives a screen its subscription: through this mix-in, else through the screen base.
    static void giveSubscription(const std::shared_ptr<platform::Object>& screen,
                                 const std::shared_ptr<Subscription>& s);
};
