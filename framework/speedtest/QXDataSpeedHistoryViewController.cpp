/*
 * Shows the stored data speed measurements as a table, newest first. A fetched results controller,
 * made on first use, supplies sections, rows and records to the table methods, and a change in its
 * results reloads the whole table. configureCell turns one record into speeds, date, address and a
 * circle image that depends on the row's place in the list. Speed units and number format come
 * from QXDataSpeedViewController, so both screens write speeds alike.
 */
#include "framework/speedtest/QXDataSpeedHistoryViewController.h"

#include <cmath>

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/speedtest/QXDataSpeedViewController.h"
#include "framework/speedtest/QXSpeedHistoryCell.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationItem.h"

namespace {

std::string quarvoText(const char* key) { return QuarvoBundle::localizedString(key); }

}  // namespace

std::shared_ptr<QXDataSpeedHistoryViewController> QXDataSpeedHistoryViewController::create() {
    auto screen = std::make_shared<QXDataSpeedHistoryViewController>();
    screen->initWithDefaultNib();
    return screen;
}

namespace {

void buildQXDataSpeedHistoryViewController(platform::InterfaceBuilder& file) {
    // The size is only a starting frame. The flexible masks on the view and the table let both
    // follow the size the screen really gets.
    auto view = file.make<platform::View>(platform::Rect::make(0, 0, 320, 504));
    view->setBackgroundColor(platform::Color::whiteColor());  // the screen is opaque: the side menu lies behind it
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto table = file.addView<platform::TableView>(view, platform::Rect::make(0, 0, 320, 504), "tableView");
    table->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    file.connect("view", view);
    file.addTopLevel(view);
}

}  // namespace

// Both constants are namespace-scope objects whose constructors do the registering during static
// initialisation. Class and interface file share kClassName, so a changed name has to reach both.
const platform::ClassRegistration<QXDataSpeedHistoryViewController> qxDataSpeedHistoryViewControllerRegistration(
    QXDataSpeedHistoryViewController::kClassName);
const platform::InterfaceFileRegistration qxDataSpeedHistoryViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXDataSpeedHistoryViewController::kClassName, buildQXDataSpeedHistoryViewController);

void QXDataSpeedHistoryViewController::viewDidLoad() {
    QXBaseViewController::viewDidLoad();
    setTitle(quarvoText("quarvo_data_speed_history_title"));
    // The date and time as the report of the measurement wrote them (the brand's pattern, as every screen).
    dateFormatter_ = QXFeedbackSubmitViewController::reportDateFormatter(true);
    if (tableView_) {
        tableView_->setDataSource(self<QXDataSpeedHistoryViewController>());
        tableView_->setDelegate(self<QXDataSpeedHistoryViewController>());
        tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
        tableView_->setAllowsSelection(false);
        tableView_->setRowHeight(kRowHeight);
        // The identifier must be the one cellForRowAtIndexPath dequeues with, or the table would
        // have no cell class to make rows from.
        tableView_->registerNib(QXSpeedHistoryCell::kNibName, QuarvoBundle::kBundleName,
                                QXSpeedHistoryCell::kReuseIdentifier);
        if (QXLook::usesNewerLook()) tableView_->setTintColor(QuarvoColors::varkoBarTintColor());
    }
    if (QXLook::usesNewerLook()) {
        // The observer holds the screen weakly, so a closed screen can be destroyed while the
        // registration still exists.
        std::weak_ptr<QXDataSpeedHistoryViewController> weak = self<QXDataSpeedHistoryViewController>();
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                if (auto screen = weak.lock()) screen->preferredContentSizeChanged();
            });
    }
    // Runs after the formatter, data source and cell registration are in place, because filling a
    // row uses all three and configureCell does not test the formatter for null.
    if (tableView_) tableView_->reloadData();
    // A back item set here is the one shown on a screen pushed on top of this one, not on this
    // screen itself.
    navigationItem()->setBackBarButtonItem(
        platform::BarButtonItem::create(QXNetworkFeedbackViewController::kBackPlaceholderTitle));
}

void QXDataSpeedHistoryViewController::preferredContentSizeChanged() {
    // Asking for the view of a screen that has not loaded it would load it, so the test comes
    // first.
    if (isViewLoaded()) view()->setNeedsLayout();
}

std::shared_ptr<platform::FetchedResultsController> QXDataSpeedHistoryViewController::fetchedResultsController() {
    if (fetchedResultsController_) return fetchedResultsController_;
    platform::FetchRequest request("QXIssue");
    // Records are matched by the localized text of the report type and not by a fixed code, so
    // only those stored with the same wording as the current language gives are listed.
    request.setPredicate(platform::Predicate::format("issue_type == %@", quarvoText("quarvo_report_data_speed")));
    // The false asks for descending order, which puts the latest measurement in row 0.
    request.setSortDescriptors({platform::SortDescriptor("time", false)});
    fetchedResultsController_ =
        platform::FetchedResultsController::create(request, NSManagedObjectContext_QXUtils::quarvoSharedContext());
    fetchedResultsController_->setDelegate(self<QXDataSpeedHistoryViewController>());
    platform::StoreError error;
    // A failed fetch is only logged. The controller is already stored, so later calls return it as
    // it is and do not fetch again.
    if (!fetchedResultsController_->performFetch(&error))
        platform::Log::error("QXDataSpeedHistoryViewController: the history could not be read: " + error.description() +
                             ", " + error.message);
    return fetchedResultsController_;
}

void QXDataSpeedHistoryViewController::controllerDidChangeContent(platform::FetchedResultsController&) {
    // The whole table is reloaded because a new record also changes its neighbours: the row that
    // was first moves down and needs the middle or bottom circle in place of the top one.
    if (tableView_) tableView_->reloadData();
}

int QXDataSpeedHistoryViewController::numberOfSectionsInTableView(platform::TableView&) {
    return static_cast<int>(fetchedResultsController()->sections().size());
}

int QXDataSpeedHistoryViewController::numberOfRowsInSection(platform::TableView&, int section) {
    auto& sections = fetchedResultsController()->sections();
    // The negative test must come before the cast, which would turn -1 into a huge number. It also
    // covers a result without sections: configureCell asks for section 0 whatever was fetched and
    // then gets 0 rows.
    if (section < 0 || static_cast<std::size_t>(section) >= sections.size()) return 0;
    return static_cast<int>(sections[static_cast<std::size_t>(section)].numberOfObjects());
}

std::shared_ptr<platform::TableViewCell> QXDataSpeedHistoryViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(QXSpeedHistoryCell::kReuseIdentifier);
    if (cell) configureCell(*cell, indexPath);
    return cell;
}

std::string QXDataSpeedHistoryViewController::metricForSpeed(double bitsPerSecond, double* resultValue) {
    return QXDataSpeedViewController::metricForSpeed(bitsPerSecond, resultValue);
}

std::string QXDataSpeedHistoryViewController::formatSpeed(double value) {
    return QXDataSpeedViewController::formatSpeed(value);
}

std::string QXDataSpeedHistoryViewController::locationText(const platform::ManagedObject& issue) {
    // The lines are joined in the order 1, 2, 6, 5, and a missing one is left out together with
    // its space: A, none, C and D give "A C D".
    std::string location = issue.stringValue("address_line_1").value_or("");
    for (const char* key : {"address_line_2", "address_line_6", "address_line_5"})
        if (auto line = issue.stringValue(key)) location += " " + *line;
    return location;
}

void QXDataSpeedHistoryViewController::configureCell(platform::TableViewCell& tableCell,
                                                     platform::IndexPath indexPath) {
    auto cell = dynamic_cast<QXSpeedHistoryCell*>(&tableCell);
    auto record = fetchedResultsController()->objectAt(static_cast<std::size_t>(indexPath.section),
                                                       static_cast<std::size_t>(indexPath.row));
    // A cell of another class or an index without a record leaves the cell untouched.
    if (!cell || !record) return;
    auto show = [](std::optional<double> kbps, const std::shared_ptr<platform::Label>& speedLabel,
                   const std::shared_ptr<platform::Label>& unitsLabel) {
        double value = 0;
        // The stored number times 8000 gives bits per second, so it counts units of 1000 bytes:
        // 250 becomes 2000000. A missing speed is passed on as not-a-number, which keeps it apart
        // from a measured 0.
        auto unit = metricForSpeed(kbps ? *kbps * 8000 : std::nan(""), &value);
        if (unitsLabel) unitsLabel->setText(unit);
        if (speedLabel) speedLabel->setText(formatSpeed(value));
    };
    show(record->numberValue("download_speed_kbps"), cell->downloadSpeedLabel(), cell->downloadUnitsLabel());
    show(record->numberValue("upload_speed_kbps"), cell->uploadSpeedLabel(), cell->uploadUnitsLabel());
    if (cell->dateLabel()) {
        auto time = record->dateValue("time");
        // Cells are reused, so a record without a time must set an empty text, or the date of an
        // earlier row would stay visible.
        cell->dateLabel()->setText(time ? dateFormatter_->stringFromDate(*time) : "");
    }
    if (cell->locationLabel()) cell->locationLabel()->setText(locationText(*record));
    const int rows = tableView_ ? numberOfRowsInSection(*tableView_, 0) : 0;
    // Row 0 is tested first, so a single record gets the top circle and not the bottom one. With
    // four rows, row 0 is top, rows 1 and 2 are middle and row 3 is bottom.
    const char* circle = indexPath.row == 0                                    ? "circle_top.png"
                         : indexPath.section == 0 && indexPath.row == rows - 1 ? "circle_bot.png"
                                                                               : "circle_mid.png";
    if (cell->issueTypeBackgroundImageView())
        cell->issueTypeBackgroundImageView()->setImage(
            platform::Image::named(QXNetworkFeedbackViewController::imagePath(circle)));
}
