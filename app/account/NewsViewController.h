#pragma once
#include <memory>

#include "app/screenbase/DynamicContentHolder.h"

// The news list: a side-menu page with the content rows of page "news", position "main" in section 1 (section
// 0 stays empty), unread badges on the rows and the unread count on the tab item. Made by class name with its
// plain initialiser; interface file "NewsViewController" (main bundle).
class NewsViewController : public DynamicContentHolder {
public:
    static constexpr const char* kClassName = "NewsViewController";
    static constexpr const char* kNibName = "NewsViewController";
    static constexpr double kRowHeight = 60;
    static constexpr double kFooterHeight = 10;

    static std::shared_ptr<NewsViewController> create();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldShowCellBadges() override { return true; }
    bool shouldShowTabBarBadges() override { return true; }
    void scrollViewDidScroll(platform::ScrollView&) override;

    int numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return kRowHeight; }
    double heightForHeaderInSection(platform::TableView&, int section) override;
    double heightForFooterInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int section) override;
};
