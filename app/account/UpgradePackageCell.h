#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class Subscription;

// One package that a subscription can order: name, short description and price, looked up by identifier in
// the subscription's products.
class UpgradePackageCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "UpgradePackageCell";
    static constexpr const char* kReuseIdentifier = "upgradePackageCell";
    static constexpr double kCellHeight = 72;

    // A new cell, the first object of the interface file.
    static std::shared_ptr<UpgradePackageCell> cell();
    UpgradePackageCell();

    const std::string& serviceID() const { return serviceID_; }
    // A new identifier shows that product of the subscription; an unknown one leaves the labels as they are.
    void setServiceID(const std::string& serviceID);
    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription) { subscription_ = std::move(subscription); }
    static double cellHeight() { return kCellHeight; }
    // The row's height for a product's name beside its price: a long name wraps over more lines of its column
    // (the price keeps the width its text needs), and the row grows by them.
    static double cellHeightFor(const std::string& name, const std::string& price);
    static constexpr double kTitleSize = 16;
    static constexpr double kTitleTop = 10;
    static constexpr double kTitleLine = 22;
    static constexpr double kPriceWidth = 86;  // at least
    static constexpr double kRight = 308;
    static constexpr double kLeft = 12;
    static constexpr double kGap = 8;
    static constexpr double kDescriptionHeight = 28;  // two lines of the description at most

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<platform::Label> descriptionLabel() const { return descriptionLabel_.lock(); }
    std::shared_ptr<platform::Label> priceLabel() const { return priceLabel_.lock(); }

private:
    static double priceWidth(const std::string& price);
    static double titleHeight(const std::string& name, const std::string& price);
    void layOut();
    std::string serviceID_;
    std::shared_ptr<Subscription> subscription_;
    std::weak_ptr<platform::Label> titleLabel_, descriptionLabel_, priceLabel_;
};
