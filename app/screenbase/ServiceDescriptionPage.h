#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"

class Product;
class Subscription;

// What the content rows and the screen base need of the service page (the screen class
// "ServiceDescriptionViewController" with its interface file of that name): the subscription whose product
// a subscribe action changes, and the product to show, by identifier or as a record. The service page
// implements this; `make` answers none while no class of that name is registered.
class ServiceDescriptionPage {
public:
    static constexpr const char* kClassName = "ServiceDescriptionViewController";

    virtual ~ServiceDescriptionPage() = default;
    virtual void setSubscription(const std::shared_ptr<Subscription>& subscription) = 0;
    virtual void selfConfigureWithId(const std::string& identifier) = 0;
    virtual void configureWithProduct(const std::shared_ptr<Product>& product) = 0;

    // A new service page made by class name, with its interface file.
    static std::shared_ptr<platform::ViewController> make();
    // The product identifier of a service address: the text after the last "=" (all of it without "="),
    // "-1" without an address.
    static std::string productIdentifierFromServiceURL(const std::optional<std::string>& serviceURL);
};
