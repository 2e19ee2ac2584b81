#pragma once
#include <memory>

#include "app/account/SupportContactsViewController.h"
#include "app/screenbase/DynamicContentHolder.h"

// The support page of the side menu: content rows of page "support" (positions "main", "middle", "bottom")
// around one row that opens the support contacts, shown when the configuration "showSupportContacts" is on.
// Made by class name with its plain initialiser; interface file "SupportViewController" (main bundle), which
// also holds the contacts screen.
//
// Section 3 stays empty: no build defines a row for it.
class SupportViewController : public DynamicContentHolder {
public:
    static constexpr const char* kClassName = "SupportViewController";
    static constexpr const char* kNibName = "SupportViewController";
    static constexpr const char* kPage = "support";
    static constexpr const char* kContactsReuseIdentifier = "SupportContactsCell";
    static constexpr const char* kShowContactsKey = "showSupportContacts";
    static constexpr double kRowHeight = 60;
    static constexpr double kSpacerHeight = 10;

    static std::shared_ptr<SupportViewController> create();
    SupportViewController();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool shouldShowCellBadges() override { return true; }
    bool shouldShowTabBarBadges() override { return true; }
    void scrollViewDidScroll(platform::ScrollView&) override;

    std::shared_ptr<SupportContactsViewController> supportContactsViewController() const {
        return supportContactsViewController_;
    }

    int numberOfSectionsInTableView(platform::TableView&) override { return 5; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return kRowHeight; }
    double heightForHeaderInSection(platform::TableView&, int section) override;
    double heightForFooterInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int section) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

private:
    static bool showsSupportContacts();

    std::shared_ptr<SupportContactsViewController> supportContactsViewController_;
};
