#pragma once
#include <memory>
#include <string>

#include "app/account/ServiceListViewController.h"

// The services of a subscription that are off and can be ordered. An object of the interface file
// "ServicesViewController", pushed again on every visit; every appearance lists the store anew and sends
// "Add New Service".
class AddServiceViewController : public ServiceListViewController {
public:
    static constexpr const char* kPage = "addservicelist";
    static constexpr const char* kRowIdentifier = "addServiceCell";
    static constexpr const char* kEvent = "Add New Service";

    static std::shared_ptr<AddServiceViewController> create() { return std::make_shared<AddServiceViewController>(); }

    void loadInactiveProducts() { loadProducts(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    std::string contentPage() const override { return kPage; }
    std::string activeValue() const override { return "false"; }
    bool onlyOrderable() const override { return true; }
    std::string rowIdentifier() const override { return kRowIdentifier; }
    std::string sectionTitleKey() const override { return "CHOOSE_SERVICE"; }
};
