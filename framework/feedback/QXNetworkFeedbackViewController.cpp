/*
 * Shows a table with two sections, the problems a user can report and the reports already sent,
 * and starts a new report from the first. viewDidLoad prepares the table, one transient record and
 * the submission service. Choosing a problem writes its type into that record and pushes the
 * submit screen with it. The history comes from a fetched results controller on the shared
 * context, so a report saved there by the service shows up through controllerDidChangeContent. The
 * type is stored as localized text, and the selection, the fetch and the history pictures depend
 * on the same two texts.
 */
#include "framework/feedback/QXNetworkFeedbackViewController.h"

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/feedback/QXIssueHistoryCell.h"
#include "framework/feedback/QXMarkTheSpotServerManager.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

struct ProblemRow {
    const char* titleKey;
    const char* subtitleKey;
    const char* image;
};
// The order matters: didSelectRowAtIndexPath maps row 0 to a dropped call and row 1 to no coverage
// on its own, and numberOfRowsInSection returns a fixed 2. A change here has to be made in those
// places too.
constexpr ProblemRow kProblemRows[] = {
    {"quarvo_dropped_call", "quarvo_dropped_call_subtitle", "drop_call.png"},
    {"quarvo_no_coverage", "quarvo_no_coverage_subtitle", "no_cov.png"},
};

std::string networkFeedbackText(const char* key) { return QuarvoBundle::localizedString(key); }

}  // namespace

std::shared_ptr<QXNetworkFeedbackViewController> QXNetworkFeedbackViewController::create() {
    auto screen = std::make_shared<QXNetworkFeedbackViewController>();
    return screen;
}

namespace {

// Builds the interface in code: a root view with a table that fills it. Both are flexible in width
// and height, so when the screen gives the view 568 points instead of 504, the table grows by the
// same 64.
void buildQXNetworkFeedbackViewController(platform::InterfaceBuilder& file) {
    auto view = file.make<platform::View>(platform::Rect::make(0, 0, 320, 504));
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto table = file.addView<platform::TableView>(view, platform::Rect::make(0, 0, 320, 504), "tableView");
    table->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    file.connect("view", view);
    file.addTopLevel(view);
}

}  // namespace

// These two objects register the class and its interface file while static objects are
// initialised. Both use kClassName, so the screen can be created by name and its interface found
// under that same name.
const platform::ClassRegistration<QXNetworkFeedbackViewController> qxNetworkFeedbackViewControllerRegistration(
    QXNetworkFeedbackViewController::kClassName);
const platform::InterfaceFileRegistration qxNetworkFeedbackViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXNetworkFeedbackViewController::kClassName, buildQXNetworkFeedbackViewController);

// Picks the image folder for the current look: "no_cov.png" becomes
// "QuarvoBundle.bundle/Images~iOS7.bundle/no_cov.png" in the newer look and
// "QuarvoBundle.bundle/no_cov.png" otherwise. The step screens use it as well, so a picture needs
// a copy in both folders.
std::string QXNetworkFeedbackViewController::imagePath(const std::string& fileName) {
    return std::string(QXLook::usesNewerLook() ? "QuarvoBundle.bundle/Images~iOS7.bundle/" : "QuarvoBundle.bundle/") +
           fileName;
}

std::string QXNetworkFeedbackViewController::infoText(const std::string& key) {
    auto bundle = platform::Bundle::mainBundle();
    auto localized = platform::values::string(bundle->localizedInfoDictionary(), key);
    // An empty localized entry counts as missing, so the plain dictionary is asked next. When
    // neither has the key the result is an empty string.
    if (localized && !localized->empty()) return *localized;
    return platform::values::string(bundle->infoDictionary(), key).value_or("");
}

void QXNetworkFeedbackViewController::viewDidLoad() {
    QXBaseFrontViewController::viewDidLoad();
    // Made before the table loads, because configureHistoryCell uses the formatter without
    // checking it.
    historyDateFormatter_ = QXFeedbackSubmitViewController::reportDateFormatter(false);

    setTitle(networkFeedbackText("quarvo_network_feedback_title"));

    if (tableView_) {
        tableView_->setDataSource(self<QXNetworkFeedbackViewController>());
        tableView_->setDelegate(self<QXNetworkFeedbackViewController>());
        if (QXLook::usesNewerLook()) tableView_->setTintColor(QuarvoColors::varkoBarTintColor());
        tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
        // History rows depend on this registration: cellForRowAtIndexPath creates problem cells
        // itself when none can be reused, but has no such fallback for history cells.
        tableView_->registerNib(QXIssueHistoryCell::kNibName, QuarvoBundle::kBundleName, kHistoryCellIdentifier);
    }

    // This record belongs to the screen and goes to the submit screen by pointer. The values set
    // here are the starting ones; the type follows when a row is chosen.
    issue_ = NSManagedObjectContext_QXUtils::createTransientObject("QXIssue");
    issue_->setValue("context", networkFeedbackText("quarvo_context_outdoor"));
    issue_->setValue("group", networkFeedbackText("quarvo_group_consumer"));
    issue_->setValue("app_name", infoText(platform::Bundle::kDisplayNameKey));
    issue_->setValue("app_id", infoText(platform::Bundle::kIdentifierKey));

    if (QXLook::usesNewerLook()) {
        std::weak_ptr<QXNetworkFeedbackViewController> weak = self<QXNetworkFeedbackViewController>();
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                if (auto screen = weak.lock()) screen->preferredContentSizeChanged();
            });
    }

    // The result is not needed; the first call starts the reachability watch, so that the status
    // has a chance to be known by the time the user submits.
    QXMarkTheSpotServerManager::sharedInstance();
    if (tableView_) tableView_->reloadData();

    navigationItem()->setBackBarButtonItem(platform::BarButtonItem::create(kBackPlaceholderTitle));

    // Held in a member, since a local manager would be released as soon as this method returns.
    locationManager_ = platform::LocationManager::create();
    locationManager_->requestWhenInUseAuthorization();
}

void QXNetworkFeedbackViewController::preferredContentSizeChanged() {
    if (isViewLoaded()) view()->setNeedsLayout();
}

std::shared_ptr<platform::FetchedResultsController> QXNetworkFeedbackViewController::fetchedResultsController() {
    // The controller is made at first use, which is normally when the table asks for its rows, and
    // then kept. It is kept after a failed fetch too, so later calls return it without fetching
    // again.
    if (fetchedResultsController_) return fetchedResultsController_;
    platform::FetchRequest request("QXIssue");
    // issue_type holds the localized text written by didSelectRowAtIndexPath, so the fetch
    // compares with the same two texts. Reports of other types in the store, such as those from
    // other screens, stay out of this list.
    request.setPredicate(platform::Predicate::format("issue_type == %@ OR issue_type == %@ ",
                                                     networkFeedbackText("quarvo_dropped_call"),
                                                     networkFeedbackText("quarvo_no_coverage")));
    // Newest first, so row 0 is the latest report and the time line runs back from there.
    request.setSortDescriptors({platform::SortDescriptor("time", false)});
    fetchedResultsController_ =
        platform::FetchedResultsController::create(request, NSManagedObjectContext_QXUtils::quarvoSharedContext());
    fetchedResultsController_->setDelegate(self<QXNetworkFeedbackViewController>());
    platform::StoreError error;
    if (!fetchedResultsController_->performFetch(&error))
        platform::Log::error("Unresolved error " + error.description() + ", " + error.message);
    return fetchedResultsController_;
}

void QXNetworkFeedbackViewController::controllerDidChangeContent(platform::FetchedResultsController&) {
    // The whole table is reloaded, not just the new row, because a row's circle depends on its
    // position: a report added at the top turns the former first row into a middle or bottom one.
    if (tableView_) tableView_->reloadData();
}

int QXNetworkFeedbackViewController::numberOfRowsInSection(platform::TableView&, int section) {
    if (section == 0) return 2;
    auto& sections = fetchedResultsController()->sections();
    // Before anything has been fetched there may be no section at all, which counts as no rows.
    return sections.empty() ? 0 : static_cast<int>(sections.front().numberOfObjects());
}

double QXNetworkFeedbackViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) {
    return indexPath.section == 0 ? kProblemRowHeight : kHistoryRowHeight;
}

std::shared_ptr<platform::View> QXNetworkFeedbackViewController::viewForHeaderInSection(platform::TableView&,
                                                                                        int section) {
    auto header = platform::View::create(platform::Rect::make(0, 0, 320, kHeaderHeight));
    header->setBackgroundColor(platform::Color::clear());
    auto label = platform::Label::create(platform::Rect::make(20, 0, 280, kHeaderHeight));
    label->setNumberOfLines(2);
    label->setTextColor(platform::Color::black());
    label->setBackgroundColor(platform::Color::clear());
    label->setText(networkFeedbackText(section == 0 ? "quarvo_network_feedback_info" : "quarvo_previous_problems"));
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::TableViewCell> QXNetworkFeedbackViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
    if (indexPath.section == 0) {
        auto cell = table.dequeueReusableCellWithIdentifier(kIssueCellIdentifier);
        if (!cell) cell = platform::TableViewCell::create(platform::TableViewCellStyle::Subtitle, kIssueCellIdentifier);
        // A reused cell still shows its previous row, so the texts, the picture and the accessory
        // are set each time.
        auto& row = kProblemRows[indexPath.row == 0 ? 0 : 1];
        cell->textLabel()->setText(networkFeedbackText(row.titleKey));
        cell->textLabel()->setTextColor(QuarvoColors::varkoBarTintColor());
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(networkFeedbackText(row.subtitleKey));
        cell->imageView()->setImage(platform::Image::named(imagePath(row.image)));
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    auto cell = table.dequeueReusableCellWithIdentifier(kHistoryCellIdentifier);
    if (cell) configureHistoryCell(*cell, indexPath.row);
    return cell;
}

// Joins the address parts into one line. "Main St", "5", "1000", "Town" and "Land" give "Main St
// 5, 1000 Town, Land". The comma belongs to the part before it, so a missing part takes its comma
// with it.
std::string QXNetworkFeedbackViewController::historyAddressText(const platform::ManagedObject& issue) {
    std::string address = issue.stringValue("address_line_1").value_or("");
    auto append = [&](const char* key, const char* suffix) {
        if (auto part = issue.stringValue(key)) address = address + " " + *part + suffix;
    };
    append("address_line_2", ",");
    append("address_line_6", "");
    append("locality", ",");
    append("country_name", "");
    return address;
}

void QXNetworkFeedbackViewController::configureHistoryCell(platform::TableViewCell& tableCell, int row) {
    auto cell = dynamic_cast<QXIssueHistoryCell*>(&tableCell);
    // The row within the table's history section is the index in the controller's section 0, since
    // the problem rows do not come from the store.
    auto record = fetchedResultsController()->objectAt(0, static_cast<std::size_t>(row));
    if (!cell || !record) return;
    auto type = record->stringValue("issue_type").value_or("");
    if (cell->issueTypeLabel()) cell->issueTypeLabel()->setText(type);
    if (cell->dateLabel()) {
        auto time = record->dateValue("time");
        // A report without a time gets an empty text, which also clears what a reused cell showed
        // before.
        cell->dateLabel()->setText(time ? historyDateFormatter_->stringFromDate(*time) : "");
    }
    if (cell->locationLabel())
        cell->locationLabel()->setText(historyAddressText(*record) + " - " +
                                       record->stringValue("context").value_or(""));
    if (cell->issueTypeImageView())
        cell->issueTypeImageView()->setImage(platform::Image::named(
            imagePath(type == networkFeedbackText("quarvo_dropped_call") ? "g_drop_call.png" : "g_no_cov.png")));
    int count = numberOfRowsInSection(*tableView_, 1);
    // The circle joins the rows into a line: with three rows, 0 is the top, 1 the middle and 2 the
    // bottom. The test for row 0 comes first, so a single report gets the top circle.
    const char* circle = row == 0 ? "circle_top.png" : row == count - 1 ? "circle_bot.png" : "circle_mid.png";
    if (cell->issueTypeBackgroundImageView())
        cell->issueTypeBackgroundImageView()->setImage(platform::Image::named(imagePath(circle)));
}

std::optional<platform::IndexPath> QXNetworkFeedbackViewController::willSelectRowAtIndexPath(
    platform::TableView&, platform::IndexPath indexPath) {
    // Returning no index path refuses the selection, so history rows are for reading.
    if (indexPath.section != 0) return std::nullopt;
    return indexPath;
}

void QXNetworkFeedbackViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                              platform::IndexPath indexPath) {
    if (indexPath.section != 0) return;
    table.deselectRowAtIndexPath(indexPath, true);
    // The type is written before the submit screen receives the record. Going back and choosing
    // the other problem overwrites it in the same record, while the other values stay.
    issue_->setValue("issue_type",
                     networkFeedbackText(indexPath.row == 0 ? "quarvo_dropped_call" : "quarvo_no_coverage"));
    auto submit = QXFeedbackSubmitViewController::create();
    submit->setIssue(issue_);
    if (auto navigation = navigationController()) navigation->pushViewController(submit, true);
}
