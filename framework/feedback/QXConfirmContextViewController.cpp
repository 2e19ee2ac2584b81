/*
 * Lets the user choose a place from a fixed list and a time from a date sheet, writing both into
 * the report at once. The report is the only store: the checkmark is worked out from its "context"
 * value and the button title from its "time" value, so each change is written first and the
 * display refreshed after. viewDidLoad has to create the date formatter before a time can be
 * shown. Next only moves on, since nothing is left to save by then.
 */
#include "framework/feedback/QXConfirmContextViewController.h"

#include <algorithm>

#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXConfirmLocationViewController.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/widgets/DateSelectionSheet.h"

namespace {

// The position in this array is the table row, for showing as well as for choosing, so reordering
// the entries reorders the list and nothing else has to change.
constexpr const char* kContextKeys[] = {"quarvo_context_outdoor", "quarvo_context_indoor", "quarvo_context_home",
                                        "quarvo_context_office", "quarvo_context_travelling"};
// Taken from the array, so the row count, the clamp and the range check follow when an entry is
// added.
constexpr int kContextCount = static_cast<int>(std::size(kContextKeys));

}  // namespace

std::shared_ptr<QXConfirmContextViewController> QXConfirmContextViewController::create() {
    return std::make_shared<QXConfirmContextViewController>();
}

// Each name has its counterpart in a connect call of the builder below.
QXConfirmContextViewController::QXConfirmContextViewController() {
    outlet("tableView", tableView_);
    outlet("dateHeadingLabel", dateHeadingLabel_);
    outlet("dateButton", dateButton_);
    outlet("proceedButton", proceedButton_);
    outlet("dateNoticeLabel", dateNoticeLabel_);
}

namespace {

void buildQXConfirmContextViewController(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    view->setBackgroundColor(platform::Color::whiteColor());  // the screen is opaque: the side menu lies behind it
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto heading = file.make<platform::Label>(Rect::make(20, 12, 280, 22));
    auto date = file.make<platform::Button>(Rect::make(20, 36, 280, 36));
    auto notice = file.make<platform::Label>(Rect::make(20, 74, 280, 36));
    notice->setFont(platform::Font::named("HelveticaNeue", 14));  // two lines of the notice in its 36 points
    notice->setNumberOfLines(2);
    // The table starts at 114, 4 points below the end of the notice (74 + 36 = 110), and ends at
    // 440, 10 points above the Next button.
    auto table = file.make<platform::TableView>(Rect::make(0, 114, 320, 326));
    table->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto proceed = file.make<platform::Button>(Rect::make(20, 450, 280, 44));
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{heading, date, notice, table, proceed})
        view->addSubview(v);
    // The widgets are owned by the screen through its outlets, so they refer back to it weakly to
    // avoid an ownership cycle.
    if (auto owner = file.ownerAs<QXConfirmContextViewController>()) {
        std::weak_ptr<QXConfirmContextViewController> weak = owner->self<QXConfirmContextViewController>();
        date->addTarget(weak, &QXConfirmContextViewController::dateButtonTapped, platform::ControlEventTouchUpInside);
        proceed->addTarget(weak, &QXConfirmContextViewController::proceedButtonTapped,
                           platform::ControlEventTouchUpInside);
        table->setDataSource(weak);
        table->setDelegate(weak);
    }
    file.connect("view", view);
    file.connect("tableView", table);
    file.connect("dateHeadingLabel", heading);
    file.connect("dateButton", date);
    file.connect("proceedButton", proceed);
    file.connect("dateNoticeLabel", notice);
    file.addTopLevel(view);
}

}  // namespace

const platform::ClassRegistration<QXConfirmContextViewController> qxConfirmContextViewControllerRegistration(
    QXConfirmContextViewController::kClassName);
const platform::InterfaceFileRegistration qxConfirmContextViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXConfirmContextViewController::kClassName, buildQXConfirmContextViewController);

void QXConfirmContextViewController::viewDidLoad() {
    QXIssueStepViewController::viewDidLoad();
    loadStep("quarvo_context_title");
    if (dateHeadingLabel_) dateHeadingLabel_->setText(text("quarvo_time_and_date"));
    // Must be set before showTime below, which uses the formatter without testing it.
    formatter_ = QXFeedbackSubmitViewController::reportDateFormatter(true);
    if (dateButton_) dateButton_->setTitleColor(QuarvoColors::varkoBlueColor());
    showTime();

    // The time of a speed test is the time it ran.
    bool speed = issue_ && issue_->stringValue("issue_type") == text("quarvo_report_data_speed");
    // Speed reports are recognised by the localized text stored in "issue_type", not by a key or a
    // code. Without a report the button stays enabled, but dateButtonTapped then returns at once.
    if (dateButton_) dateButton_->setEnabled(!speed);
    if (dateNoticeLabel_) {
        dateNoticeLabel_->setHidden(speed);
        if (!speed) dateNoticeLabel_->setText(text("quarvo_time_and_date_info"));
    }

    if (proceedButton_) proceedButton_->setTitle(text("quarvo_next"));
    loadButtonImages(proceedButton_.get());

    // These setters are static and belong to no single sheet, so the titles are in place before
    // dateButtonTapped creates one.
    platform::DateSelectionSheet::setNowButtonTitle(text("quarvo_now"));
    platform::DateSelectionSheet::setCancelButtonTitle(text("quarvo_cancel"));
    platform::DateSelectionSheet::setSelectButtonTitle(text("quarvo_select"));
    if (tableView_) tableView_->reloadData();
}

// Reads the time back from the report instead of taking it as an argument, so the title shows what
// is really stored. A report without a time gives an empty title.
void QXConfirmContextViewController::showTime() {
    if (!dateButton_ || !issue_) return;
    auto time = issue_->dateValue("time");
    dateButton_->setTitle(time ? formatter_->stringFromDate(*time) : "");
}

void QXConfirmContextViewController::dateButtonTapped() {
    if (!issue_) return;
    auto sheet = platform::DateSelectionSheet::create();
    std::weak_ptr<QXConfirmContextViewController> weak = self<QXConfirmContextViewController>();
    sheet->showWithSelectionHandler(
        [weak](double date) {
            // The sheet can outlive this screen, so the handler holds it weakly and does nothing
            // once it is gone. The report is tested again because the choice is made some time
            // after the tap that opened the sheet.
            auto screen = weak.lock();
            if (!screen || !screen->issue_) return;
            platform::Log::info("Successfully selected date: " + screen->formatter_->stringFromDate(date) +
                                " (With block)");
            // Stored first, because showTime takes the title from the report.
            screen->issue_->setDate("time", date);
            screen->showTime();
        },
        [] { platform::Log::info("Date selection was canceled (with block)"); });
    // One reading of the clock serves as default, latest and earliest time, so the range is
    // exactly kEarliestSeconds long. With now at 3000000 the earliest time is 3000000 - 2592000 =
    // 408000.
    auto now = platform::Clock::current()->now();
    auto picker = sheet->datePicker();
    picker->setDatePickerMode(platform::DatePickerMode::DateAndTime);
    picker->setMinuteInterval(kMinuteInterval);
    // A report that already has a time opens the picker there; otherwise it opens at the present
    // moment.
    picker->setDate(issue_->dateValue("time").value_or(now));
    picker->setMaximumDate(now);
    picker->setMinimumDate(now - kEarliestSeconds);
}

void QXConfirmContextViewController::proceedButtonTapped() { pushStep(kNextClassName); }

int QXConfirmContextViewController::numberOfRowsInSection(platform::TableView&, int) { return kContextCount; }

std::shared_ptr<platform::TableViewCell> QXConfirmContextViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
    // A reused cell still carries the text and mark of its earlier row, so title, colour and
    // accessory are set on every call, for unmarked rows too.
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) cell = platform::TableViewCell::create(platform::TableViewCellStyle::Default, "cell");
    // The clamp keeps the index inside the array: row -1 would show the first context and row 7
    // the last, index 4.
    auto title = text(kContextKeys[std::clamp(indexPath.row, 0, kContextCount - 1)]);
    cell->textLabel()->setText(title);
    cell->textLabel()->setTextColor(QuarvoColors::varkoBarTintColor());
    // The report holds the displayed text, so the mark is found by comparing texts. A single row
    // is marked as long as the five texts differ.
    cell->setAccessoryView(checkmarkView(issue_ && issue_->stringValue("context") == title));
    return cell;
}

std::shared_ptr<platform::View> QXConfirmContextViewController::viewForHeaderInSection(platform::TableView& table,
                                                                                       int) {
    return headerView(table, "quarvo_context_info");
}

void QXConfirmContextViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                             platform::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    // A row outside the list is refused here rather than clamped as in the cell method, so it
    // cannot store a context nobody picked.
    if (!issue_ || indexPath.row < 0 || indexPath.row >= kContextCount) return;
    issue_->setValue("context", text(kContextKeys[indexPath.row]));
    // The whole table is reloaded because two rows may change: the one gaining the mark and the
    // one losing it.
    table.reloadData();
}
