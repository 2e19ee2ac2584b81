#pragma once
#include <memory>
#include <string>

#include "app/look/SSAlertView.h"
#include "app/screenbase/CustomViewController.h"
#include "app/screenbase/ServiceDescriptionPage.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

class Product;
class SimpleDM;
class Subscription;

// The page of one product of a subscription: name, price, descriptions, picture and category colour, and one
// button that turns a service on or off or orders a package, after a confirmation; on success the user is
// taken back to the overview, which reloads the subscription.
//
// The interface file decides the mode: "ServiceDescriptionViewController" is the service mode (subscribe or
// unsubscribe), any other file ("ServicePackageViewController") the package mode (order an inactive package).
// The layout values of the file (title height and x, description heights, coloured block height) are kept as
// numbers and applied to the frames whenever one changes.
class ServiceDescriptionViewController : public CustomViewController,
                                         public ServiceDescriptionPage,
                                         public SSAlertViewDelegate {
public:
    static constexpr const char* kServiceNibName = "ServiceDescriptionViewController";
    static constexpr const char* kPackageNibName = "ServicePackageViewController";
    static constexpr double kPriceWidth = 187;
    static constexpr double kMinimumDescriptionHeight = 60;

    // Service mode (the class is registered under its name for the content rows).
    static std::shared_ptr<ServiceDescriptionViewController> create();
    static std::shared_ptr<ServiceDescriptionViewController> createWithNib(const std::string& nibName);
    explicit ServiceDescriptionViewController(std::string nibName);

    // The interface file this page loads (the platform base keeps no file name for subclasses).
    const std::string& interfaceFileName() const { return interfaceFileName_; }
    bool isServiceMode() const { return interfaceFileName_ == kServiceNibName; }
    void loadView() override;

    // ServiceDescriptionPage
    void setSubscription(const std::shared_ptr<Subscription>& subscription) override { subscription_ = subscription; }
    void selfConfigureWithId(const std::string& identifier) override;
    void configureWithProduct(const std::shared_ptr<Product>& product) override;

    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    std::shared_ptr<Product> product() const { return product_; }
    bool infoLoaded() const { return infoLoaded_; }
    std::shared_ptr<SimpleDM> lastImageLoader() const { return lastImageLoader_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void subsButtonPressed();
    void alertViewDidSelectActionButton(SSAlertView& alert) override;
    void requestComplete(const platform::Value& result);
    void loadImage(const std::string& url);
    void imageLoaded(SimpleDM& downloader);

    // Outlets.
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> priceLabel() const { return priceLabel_; }
    std::shared_ptr<platform::TextView> descrText() const { return descrText_; }
    std::shared_ptr<platform::Button> subsButton() const { return subsButton_.lock(); }
    std::shared_ptr<platform::Label> priceTitle() const { return priceTitle_.lock(); }
    std::shared_ptr<platform::View> priceView() const { return priceView_.lock(); }
    std::shared_ptr<platform::Label> shortDescriptionLabel() const { return shortDescriptionLabel_.lock(); }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<platform::View> backgroundView() const { return backgroundView_.lock(); }
    std::shared_ptr<platform::Label> yourPackageLable() const { return yourPackageLable_.lock(); }
    std::shared_ptr<platform::View> subscribeView() const { return subscribeView_.lock(); }

    // Layout values.
    double titleHeight() const { return titleHeight_; }
    double titleXConstraint() const { return titleXConstraint_; }
    double shortDescriptionHeight() const { return shortDescriptionHeight_; }
    double longDescriptionHeight() const { return longDescriptionHeight_; }
    double backgroundHeight() const { return backgroundHeight_; }

private:
    // Whether the button's title says this is an unsubscription.
    bool isUnsubscription() const;
    void applyLayoutValues();
    void showPicture(const std::string& bytes);

    std::string interfaceFileName_;
    std::shared_ptr<Product> product_;
    std::shared_ptr<Subscription> subscription_;
    bool infoLoaded_ = false;
    bool changeUnderWay_ = false;  // this page's change request awaits its answer
    std::shared_ptr<SimpleDM> lastImageLoader_;

    std::shared_ptr<platform::ImageView> imageView_;
    std::shared_ptr<platform::Label> nameLabel_, priceLabel_;
    std::shared_ptr<platform::TextView> descrText_;
    std::weak_ptr<platform::Button> subsButton_;
    std::weak_ptr<platform::Label> priceTitle_, shortDescriptionLabel_, yourPackageLable_;
    std::weak_ptr<platform::View> priceView_, backgroundView_, subscribeView_;
    std::weak_ptr<platform::ScrollView> scrollView_;

    double titleHeight_ = 0, titleXConstraint_ = 0, shortDescriptionHeight_ = 0, longDescriptionHeight_ = 0,
           backgroundHeight_ = 0;
};
