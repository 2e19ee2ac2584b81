#pragma once
#include <memory>
#include <string>

#include "app/look/SSAlertView.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

class Product;
class Subscription;

// One top-up product in the top-up list: a coloured title band with name, short description and price; when
// expanded, the description and a buy button that confirms, orders the product (always a purchase) and, on
// success, returns to the overview, which reloads the subscription's usage without cache.
//
// The navigation controller is held weakly: it owns the list screen, which owns the table holding this row.
class SelectServiceCell : public platform::TableViewCell, public SSAlertViewDelegate {
public:
    static constexpr const char* kNibName = "SelectServiceCell";
    static constexpr const char* kReuseIdentifier = "SelectServiceCell";
    static constexpr double kCollapsedHeight = 72;
    static constexpr double kExpandedHeight = 232;
    static constexpr const char* kChangeEvent = "Subscription change";

    // A new row, the first object of the interface file.
    static std::shared_ptr<SelectServiceCell> cell();
    SelectServiceCell();

    void awakeFromNib() override;

    std::shared_ptr<Product> product() const { return product_; }
    void setProduct(const std::shared_ptr<Product>& product);
    bool serviceSelected() const { return serviceSelected_; }
    void setServiceSelected(bool selected);
    std::shared_ptr<platform::NavigationController> navigationController() const {
        return navigationController_.lock();
    }
    void setNavigationController(std::weak_ptr<platform::NavigationController> navigation) {
        navigationController_ = std::move(navigation);
    }
    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription) { subscription_ = std::move(subscription); }
    const std::string& serviceID() const { return serviceID_; }
    void setServiceID(std::string id) { serviceID_ = std::move(id); }

    double height() const { return serviceSelected_ ? kExpandedHeight : kCollapsedHeight; }

    void upgradeButtonPressed();
    void alertViewDidSelectActionButton(SSAlertView& alert) override;
    void requestComplete(const platform::Value& result);

    // The description text: the long description and a line break, then a price line (not for brand "Dalmor").
    static std::string descriptionText(const Product& product);

    // Outlets.
    std::shared_ptr<platform::View> titleView() const { return titleView_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> subtitleLabel() const { return subtitleLabel_; }
    std::shared_ptr<platform::Label> priceLabel() const { return priceLabel_; }
    std::shared_ptr<platform::View> descriptionView() const { return descriptionView_; }
    std::shared_ptr<platform::Label> descriptionLabel() const { return descriptionLabel_; }
    std::shared_ptr<platform::ImageView> arrowImage() const { return arrowImage_; }
    std::shared_ptr<platform::Button> moreDetailsButton() const { return moreDetailsButton_; }
    std::shared_ptr<platform::View> dividerView() const { return dividerView_; }

private:
    // The collapsed look as the interface file drew it, kept so that a reused row can go back to it.
    struct Look {
        platform::Color band, title, subtitle, price;
        std::shared_ptr<platform::Image> arrow;
    };

    std::shared_ptr<Product> product_;
    std::shared_ptr<Subscription> subscription_;
    std::string serviceID_;
    bool serviceSelected_ = false;
    bool purchaseUnderWay_ = false;  // this row's purchase awaits its answer
    std::weak_ptr<platform::NavigationController> navigationController_;
    Look collapsed_;

    std::shared_ptr<platform::View> titleView_, descriptionView_, dividerView_;
    std::shared_ptr<platform::Label> titleLabel_, subtitleLabel_, priceLabel_, descriptionLabel_;
    std::shared_ptr<platform::ImageView> arrowImage_;
    std::shared_ptr<platform::Button> moreDetailsButton_;
};
