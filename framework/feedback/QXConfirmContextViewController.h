/*
 * Declares a report step that acts as data source and delegate of its own table. Row taps and
 * picked dates are written into the report inherited from the base class, and the table and the
 * date button are then filled again from it. The class itself keeps only the widgets and the date
 * formatter.
 */
#pragma once
#include <memory>
#include <string>

#include "framework/feedback/QXIssueStepViewController.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

// The context-and-time step of a report: where the problem happened (outdoors, indoors, at home, at the
// office, travelling) and when, within the last 30 days. The time of a data-speed report cannot be changed.
class QXConfirmContextViewController : public QXIssueStepViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "QXConfirmContextViewController";
    static constexpr const char* kNextClassName = "QXConfirmLocationViewController";
    // Returned for every section, whatever the length of the header text.
    static constexpr double kHeaderHeight = 60;
    // The step, in minutes, between the times the date picker offers.
    static constexpr int kMinuteInterval = 5;
    // 30 * 24 * 60 * 60 = 2592000 seconds, subtracted from the present moment when the sheet
    // opens.
    static constexpr double kEarliestSeconds = 2592000;  // 30 days before the present moment

    static std::shared_ptr<QXConfirmContextViewController> create();
    QXConfirmContextViewController();

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::Label> dateHeadingLabel() const { return dateHeadingLabel_; }
    std::shared_ptr<platform::Button> dateButton() const { return dateButton_; }
    std::shared_ptr<platform::Button> proceedButton() const { return proceedButton_; }
    std::shared_ptr<platform::Label> dateNoticeLabel() const { return dateNoticeLabel_; }

    // Creates formatter_, so it has to run before showTime or a date selection.
    void viewDidLoad() override;
    void dateButtonTapped();
    void proceedButtonTapped();

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForHeaderInSection(platform::TableView&, int) override { return kHeaderHeight; }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

private:
    void showTime();

    // Null until viewDidLoad; showTime and the selection handler use it without a test.
    std::shared_ptr<platform::DateFormatter> formatter_;
    // This and the widgets below are filled through the outlets registered in the constructor and
    // are null until the interface file connects them.
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::Label> dateHeadingLabel_;
    std::shared_ptr<platform::Button> dateButton_;
    std::shared_ptr<platform::Button> proceedButton_;
    std::shared_ptr<platform::Label> dateNoticeLabel_;
};
