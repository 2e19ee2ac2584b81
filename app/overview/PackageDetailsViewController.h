#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/overview/ScreenInputs.h"
#include "app/screenbase/DynamicContentHolder.h"

class Quota;

// The details of one quota category of a subscription: content above, one block per stored quota of that category
// and unit (included, used, remaining, days left, new period), a row to the package upgrade page and one to the
// buy-more-data page, content below. Made by class name ("PackageDetailsViewController"); its interface file of
// the same name also holds the two pages, connected to its outlets. A presenter sets the subscription and calls
// selfConfigureWithQuota before the view loads: the view's loading fixes the bottom content section from the
// quotas known then.
//
// Sections, with Q quotas: 0 top content, 1 ... Q one quota each, Q + 1 upgrade and buy-more, Q + 2 bottom content.
// The quota fields (`pkg...`) describe the quota last measured or filled.
class PackageDetailsViewController : public DynamicContentHolder, public ScreenInputs {
public:
    static constexpr const char* kClassName = "PackageDetailsViewController";
    static constexpr const char* kPage = "usagedetails";
    static constexpr const char* kUpgradeIdentifier = "UpgradeCell";
    static constexpr const char* kNoExpiryDate = "2182-01-01+00:00";
    static constexpr double kRowHeight = 60;
    static constexpr double kSpacerHeight = 10;

    static std::shared_ptr<PackageDetailsViewController> create();
    PackageDetailsViewController();

    void setSubscription(std::shared_ptr<Subscription> subscription) override {
        DynamicContentHolder::setSubscription(std::move(subscription));
    }
    void selfConfigureWithQuota(const Quota& quota);
    void getSourceQuotasForCategory(const std::optional<std::string>& category, const std::optional<std::string>& unit);
    void configureWithQuota(const Quota& quota);
    // The texts of the quota loaded in the fields; an absent text hides its line.
    void includedString(std::optional<std::string>& included, std::optional<std::string>& used,
                        std::optional<std::string>& remain, std::optional<std::string>& remainDays) const;
    double detailCellHeightForQuota(const Quota& quota);
    static bool isZeroValueInString(const std::string& text);
    int ammountOfSections() const { return static_cast<int>(quotas_.size()) + 3; }

    const std::vector<std::shared_ptr<Quota>>& quotas() const { return quotas_; }
    std::shared_ptr<platform::ViewController> upgradePackagesViewController() const {
        return upgradePackagesViewController_;
    }
    std::shared_ptr<platform::ViewController> buyMoreSurfViewController() const { return buyMoreSurfViewController_; }

    std::optional<std::string> pkgUnit, pkgIncluded, pkgUsed, pkgRemain, pkgType, pkgDescription;
    std::string pkgName, pkgNewPeriod, pkgRemainDays, pkgPrice;
    std::optional<std::string> pkgAvarage;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    int numberOfSectionsInTableView(platform::TableView&) override { return ammountOfSections(); }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForHeaderInSection(platform::TableView&, int) override { return kSpacerHeight; }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    double heightForFooterInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int section) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

private:
    bool isQuotaSection(int section) const { return section >= 1 && section <= static_cast<int>(quotas_.size()); }
    int upgradeSection() const { return static_cast<int>(quotas_.size()) + 1; }
    // The quota of a section, when the store still holds it.
    std::shared_ptr<Quota> quotaForSection(int section) const;
    std::shared_ptr<platform::TableViewCell> quotaCell(platform::TableView& table, const Quota& quota);
    std::shared_ptr<platform::TableViewCell> upgradeCell(platform::TableView& table, int row);

    std::vector<std::shared_ptr<Quota>> quotas_;
    std::shared_ptr<platform::ViewController> upgradePackagesViewController_;
    std::shared_ptr<platform::ViewController> buyMoreSurfViewController_;
};
