#pragma once
#include <memory>
#include <string>

#include "framework/navigation/QXBaseFrontViewController.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/services/LocationManager.h"
#include "platform/store/FetchedResultsController.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/TableView.h"

// The entry screen of the network-problem report, opened from the side menu: the two problem types (dropped
// call, no coverage) above the history of accepted reports of those types. It makes the one transient
// QXIssue that the whole report flow edits, starts the submission service's reachability watch and asks for
// location permission.
class QXNetworkFeedbackViewController : public QXBaseFrontViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate,
                                        public platform::FetchedResultsControllerDelegate {
public:
    static constexpr const char* kClassName = "QXNetworkFeedbackViewController";
    static constexpr const char* kIssueCellIdentifier = "IssueCell";
    static constexpr const char* kHistoryCellIdentifier = "HistoryCell";
    static constexpr const char* kBackPlaceholderTitle = "ThisIsTooLongAndSoWeWillSeeBack";
    static constexpr double kProblemRowHeight = 60;
    static constexpr double kHistoryRowHeight = 83;
    static constexpr double kHeaderHeight = 88;

    static std::shared_ptr<QXNetworkFeedbackViewController> create();
    QXNetworkFeedbackViewController() { outlet("tableView", tableView_); }

    // A framework image by file name, relative to the main bundle, in the current look.
    static std::string imagePath(const std::string& fileName);
    // "CFBundleDisplayName" / "CFBundleIdentifier" of the localised information dictionary, else the plain one.
    static std::string infoText(const std::string& key);

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    const std::shared_ptr<platform::ManagedObject>& issue() const { return issue_; }
    std::shared_ptr<platform::FetchedResultsController> fetchedResultsController();
    const std::shared_ptr<platform::LocationManager>& locationManager() const { return locationManager_; }

    void viewDidLoad() override;
    void preferredContentSizeChanged();

    int numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForHeaderInSection(platform::TableView&, int) override { return kHeaderHeight; }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    std::optional<platform::IndexPath> willSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

    void controllerDidChangeContent(platform::FetchedResultsController&) override;

    // The history row's address text: street, then "%@ %@," number, "%@ %@" area, "%@ %@," postal code,
    // "%@ %@" country, each only when present.
    static std::string historyAddressText(const platform::ManagedObject& issue);

private:
    void configureHistoryCell(platform::TableViewCell& cell, int row);

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::ManagedObject> issue_;
    std::shared_ptr<platform::FetchedResultsController> fetchedResultsController_;
    std::shared_ptr<platform::LocationManager> locationManager_;
    std::shared_ptr<platform::DateFormatter> historyDateFormatter_;
};
