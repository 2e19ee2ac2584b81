#pragma once
#include <memory>
#include <string>

#include "app/account/AddServiceViewController.h"
#include "app/account/ServiceListViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

// The services of a subscription that are on, with a button to the services that can still be ordered.
// Created in code (its interface file "ServicesViewController" is named like the class) and given the
// subscription before it loads; the list is built once, when the view loads.
class ServicesViewController : public ServiceListViewController {
public:
    static constexpr const char* kNibName = "ServicesViewController";
    static constexpr const char* kPage = "activeserviceslist";
    static constexpr const char* kRowIdentifier = "ServiceCell";
    static constexpr double kFooterHeight = 10;

    static std::shared_ptr<ServicesViewController> create();
    ServicesViewController();

    void loadActiveProducts() { loadProducts(); }
    void addButtonAction();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    double heightForFooterInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int section) override;
    bool shouldShowTabBarBadges() override { return true; }

    std::shared_ptr<AddServiceViewController> addServiceViewController() const { return addServiceViewController_; }
    std::shared_ptr<platform::Label> servicesNotAvailableLabel() const { return servicesNotAvailableLabel_; }
    std::shared_ptr<platform::Button> addButton() const { return addButton_.lock(); }

protected:
    std::string contentPage() const override { return kPage; }
    std::string activeValue() const override { return "true"; }
    bool onlyOrderable() const override { return false; }
    std::string rowIdentifier() const override { return kRowIdentifier; }
    std::string sectionTitleKey() const override { return "MY_SERVICES"; }

private:
    std::shared_ptr<AddServiceViewController> addServiceViewController_;
    std::shared_ptr<platform::Label> servicesNotAvailableLabel_;
    std::weak_ptr<platform::Button> addButton_;
};
