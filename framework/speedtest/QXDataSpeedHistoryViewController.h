#pragma once
#include <memory>
#include <string>

#include "framework/ui/QXBaseViewController.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/store/FetchedResultsController.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/TableView.h"

// The history of accepted data-speed reports, newest first: each row shows the two speeds as the speed
// screen showed them when measured, the date and the place. Follows later changes of the framework store.
// Interface file "QXDataSpeedHistoryViewController" of the framework bundle.
class QXDataSpeedHistoryViewController : public QXBaseViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate,
                                         public platform::FetchedResultsControllerDelegate {
public:
    static constexpr const char* kClassName = "QXDataSpeedHistoryViewController";
    static constexpr double kRowHeight = 84;

    static std::shared_ptr<QXDataSpeedHistoryViewController> create();
    QXDataSpeedHistoryViewController() { outlet("tableView", tableView_); }

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    // The accepted data-speed reports; made on first use. A failed fetch leaves the list empty.
    std::shared_ptr<platform::FetchedResultsController> fetchedResultsController();

    void viewDidLoad() override;
    void preferredContentSizeChanged();

    int numberOfSectionsInTableView(platform::TableView&) override;
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return kRowHeight; }
    std::optional<platform::IndexPath> willSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override {
        return std::nullopt;
    }
    bool canEditRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return false; }
    bool canMoveRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return false; }

    void controllerDidChangeContent(platform::FetchedResultsController&) override;

    // The same unit and value rules as the speed screen's.
    static std::string metricForSpeed(double bitsPerSecond, double* resultValue);
    static std::string formatSpeed(double value);
    // The row's place: the street line, then each of number, postal area and region that is present, one
    // blank between.
    static std::string locationText(const platform::ManagedObject& issue);

private:
    void configureCell(platform::TableViewCell& cell, platform::IndexPath indexPath);

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::FetchedResultsController> fetchedResultsController_;
    std::shared_ptr<platform::DateFormatter> dateFormatter_;
};
