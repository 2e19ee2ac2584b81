#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/navigation/IQXMenu.h"
#include "framework/ui/QXBaseViewController.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"

class QXLink;
class QXLocation;
class QXMenuHeaderView;

// The side menu behind the front screen: the framework's content locations of page "Start", one section
// each in `orderID` order, under a header with the application's icon, name and version.
//
// Section 0 is the first location's lowest-ordered link (the return row) followed by the host
// application's entries; its further links are not shown. Every other section lists its location's links
// in `orderID` order. The content agents decide how link rows look, how high they are and what a tap does;
// the menu decides which rows exist and which are collapsed (the module rows while their switch is off).
//
// A link whose type has no agent keeps its place as a collapsed row (height 0, nothing on a tap); so does
// the return row of a first location without links.
//
// The menu never asks for the core while it is being made (the core makes it).
class QXMenuViewController : public QXBaseViewController,
                             public IQXMenu,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "QXMenuViewController";
    static constexpr const char* kMenuNibName = "QXMenu";
    static constexpr const char* kStartPage = "Start";
    static constexpr const char* kBannerPosition = "AppBanner";
    static constexpr const char* kCollapsedCellIdentifier = "QXCollapsedMenuCell";
    static constexpr double kFirstSectionRowHeight = 45;
    static constexpr const char* kNewerHeaderImage = "QuarvoBundle.bundle/Images~iOS7.bundle/header.png";
    static constexpr const char* kOlderHeaderImage = "QuarvoBundle.bundle/header.png";

    using RandomSource = std::function<long()>;

    static std::shared_ptr<QXMenuViewController> create();
    QXMenuViewController();
    ~QXMenuViewController() override;

    // Header texts and icon (the title replaces the screen's ordinary title).
    void setTitle(const std::string& title) override;
    const std::string& subtitle() const { return subtitle_; }
    void setSubtitle(const std::string& subtitle) override;
    const std::shared_ptr<platform::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<platform::Image> image);

    // The return row's text and icon, taking effect the next time the row is shown.
    const std::optional<std::string>& returnTitle() const { return returnTitle_; }
    void setReturnTitle(const std::string& title) override { returnTitle_ = title; }
    void clearReturnTitle() { returnTitle_.reset(); }
    const std::shared_ptr<platform::Image>& returnImage() const { return returnImage_; }
    void setReturnImage(std::shared_ptr<platform::Image> image) override { returnImage_ = std::move(image); }

    const std::vector<std::shared_ptr<QXLocation>>& menuLocations() const { return menuLocations_; }
    void setMenuLocations(std::vector<std::shared_ptr<QXLocation>> locations) { menuLocations_ = std::move(locations); }
    std::vector<std::shared_ptr<QXCustomMenuItem>>& customMenuItems() override { return customMenuItems_; }
    void setCustomMenuItems(std::vector<std::shared_ptr<QXCustomMenuItem>> items) {
        customMenuItems_ = std::move(items);
    }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    void setTableView(std::shared_ptr<platform::TableView> tableView) { tableView_ = std::move(tableView); }
    const std::shared_ptr<QXMenuHeaderView>& headerView() const { return headerView_; }
    // The menu's colour over the status strip, shown while the menu is scrolled from its top: the rows and the
    // header then pass under it rather than under the strip's clock and signal. At the top the header's picture
    // runs on up under the strip.
    const std::shared_ptr<platform::View>& statusStripBackdrop() const { return statusStripBackdrop_; }

    void updateMenu() { updateMenuAnimated(false); }
    void updateMenuWithAnimation() { updateMenuAnimated(true); }
    // Keeps one banner, fetches the locations and reloads the table (with a fade when animated).
    void updateMenuAnimated(bool animated) override;
    // Keeps one randomly picked link in the last banner location of page "Start"; the others stay in the
    // store, detached.
    void leaveOnlyOneBanner();
    std::shared_ptr<QXLocation> getLocationAtIndex(int index) const;
    // The link at the path's row among its section's links in `orderID` order; none past the end.
    std::shared_ptr<QXLink> getLinkForIndexPath(platform::IndexPath indexPath) const;

    // The banner pick's random source (the platform's random() unless replaced).
    static void setRandomSource(RandomSource source);

    platform::StatusBarStyle preferredStatusBarStyle() const { return platform::StatusBarStyle::LightContent; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void preferredContentSizeChanged();

    // Table roles.
    int numberOfSectionsInTableView(platform::TableView&) override;
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override { showStatusStripBackdropWhenScrolled(); }

private:
    bool isHostEntry(platform::IndexPath indexPath) const { return indexPath.section == 0 && indexPath.row > 0; }
    std::shared_ptr<platform::TableViewCell> hostEntryCell(platform::TableView& table, int row);
    std::shared_ptr<platform::TableViewCell> collapsedCell(platform::TableView& table);
    bool isSwitchedOff(const QXLink& link) const;
    void showStatusStripBackdropWhenScrolled();

    std::string subtitle_;
    std::shared_ptr<platform::Image> image_;
    std::vector<std::shared_ptr<QXLocation>> menuLocations_;
    std::vector<std::shared_ptr<QXCustomMenuItem>> customMenuItems_;
    std::optional<std::string> returnTitle_;
    std::shared_ptr<platform::Image> returnImage_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<QXMenuHeaderView> headerView_;
    std::shared_ptr<platform::View> statusStripBackdrop_;
};
