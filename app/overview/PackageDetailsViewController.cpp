/*
 * Shows the stored quotas that share one category and unit, between content sections and two rows
 * leading to other pages. selfConfigureWithQuota collects the quotas, and the section numbers are
 * computed from how many there are. For both the row height and the cell, configureWithQuota
 * copies a quota into the shared pkg fields and includedString turns those fields into display
 * texts. Because measuring and filling overwrite the same fields, a quota has to be loaded again
 * right before its texts are read.
 */
#include "app/overview/PackageDetailsViewController.h"

#include <cstdio>

#include "app/overview/OverviewHelpers.h"
#include "app/overview/PackageDetailsCell.h"
#include "app/screenbase/ContentCell.h"
#include "app/screenbase/HeaderView.h"
#include "app/screenbase/Replacement.h"
#include "data/Balance.h"
#include "data/DataStorage.h"
#include "data/Quota.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/store/Predicate.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;

namespace {

const platform::ClassRegistration<PackageDetailsViewController> packageDetailsViewControllerRegistration(
    PackageDetailsViewController::kClassName);

// These heights follow the cell's layout: 44 is the 36 points above the lines plus 8 below, and 62
// adds the included line. Four more lines give 62 + 4 * 18 = 134, the full height of the cell.
constexpr double kBaseHeight = 44;
constexpr double kIncludedHeight = 62;
constexpr double kDetailsLineHeight = 18;
constexpr float kNumberRemainMaximum = 10000;
// This maximum is in minutes, because SECOND amounts are divided by 60 before they are passed on
// with it.
constexpr float kSecondRemainMaximum = 2000;

// The formats used here round to whole numbers, so 100 seconds, divided by 60 to 1.67, becomes "2"
// and the unit. The longest float printed with "%.0f" has 39 digits and fits the buffer.
std::string printf2(const char* format, double value, const std::string& unit) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text) + " " + unit;
}

// The result is a float, which holds whole numbers exactly only up to 16,777,216, so large byte
// counts may lose their last digits.
float number(const std::optional<std::string>& text) { return platform::text::floatValue(text.value_or("")); }

// The screen's table and its two pages: the pages are objects of this file, made by class name (a program without
// them has empty outlets).
void buildPackageDetailsViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 504));
    table->setAccessibilityIdentifier("packageDetailsTable");
    root->addSubview(table);
    file.connect("view", root);
    file.connect("tableView", table);
    file.addTopLevel(root);
    auto& registry = platform::ClassRegistry::shared();
    for (auto [className, outlet] : {std::pair{"UpgradePackagesViewController", "upgradePackagesViewController"},
                                     std::pair{"BuyMoreSurfViewController", "buyMoreSurfViewController"}}) {
        // Without this check the screen would depend on both pages being part of the program. When
        // one is absent its outlet stays null, and selecting its row does nothing.
        if (!registry.isRegistered(className)) continue;
        auto page = registry.create(className);
        file.add(page);
        file.addTopLevel(page);
        file.connect(outlet, page);
    }
}

}  // namespace

const platform::InterfaceFileRegistration packageDetailsViewControllerInterfaceFile(
    "", PackageDetailsViewController::kClassName, buildPackageDetailsViewController);

std::shared_ptr<PackageDetailsViewController> PackageDetailsViewController::create() {
    return std::make_shared<PackageDetailsViewController>();
}

// The outlet handlers run when the interface file is loaded, not here. A connected object of an
// unexpected type becomes null through the cast.
PackageDetailsViewController::PackageDetailsViewController() {
    // The loaded table goes through the replacement step first, so the rest of the code uses
    // tableView() and not the table built by the interface file.
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
    outlet("upgradePackagesViewController", [this](const std::shared_ptr<platform::Object>& o) {
        upgradePackagesViewController_ = std::dynamic_pointer_cast<platform::ViewController>(o);
    });
    outlet("buyMoreSurfViewController", [this](const std::shared_ptr<platform::Object>& o) {
        buyMoreSurfViewController_ = std::dynamic_pointer_cast<platform::ViewController>(o);
    });
}

// The passed quota supplies only the category, the unit and perhaps the title; the blocks come
// from the subscription's balance, so the subscription must be set before this call. Before the
// view is loaded there may be no table, and the reload is then skipped.
void PackageDetailsViewController::selfConfigureWithQuota(const Quota& quota) {
    getSourceQuotasForCategory(quota.Category(), quota.Unit());
    if (DataStorage::sharedInstance()->configurationBoolForKey("useQuotaDescription"))
        setTitle(quota.Description().value_or(""));
    else
        setTitle(platform::localizedString("QUOTA_DETAILS", ""));
    if (auto table = tableView()) table->reloadData();
}

// The old list is cleared first, so a missing or deleted subscription or balance leaves no quota
// blocks instead of those from the previous call. An absent category or unit is matched as an
// empty text.
void PackageDetailsViewController::getSourceQuotasForCategory(const std::optional<std::string>& category,
                                                              const std::optional<std::string>& unit) {
    quotas_.clear();
    auto subscription = this->subscription();
    auto balance = isLive(subscription) ? subscription->balance() : nullptr;
    if (!isLive(balance)) return;
    auto predicate =
        platform::Predicate::format("Category == %@ && Unit == %@", category.value_or(""), unit.value_or(""));
    // Matches keep the order of the balance's own list, and that order becomes the section order.
    // Deleted quotas are skipped before the predicate reads them.
    for (auto& quota : balance->Quotas())
        if (isLive(quota) && predicate->evaluate(*quota)) quotas_.push_back(quota);
}

void PackageDetailsViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<PackageDetailsViewController>());
        table->setDelegate(self<PackageDetailsViewController>());
    }
    setPages({kPage});
    // The providers are keyed by section number. With two quotas there are 5 sections, so the top
    // content is at 0 and the bottom content at 4.
    setDynamicContentProviders({{0, createDynamicContentProviderForPage(kPage, "top")},
                                {ammountOfSections() - 1, createDynamicContentProviderForPage(kPage, "bottom")}});
}

// Clears the highlight of the row that opened another page once the user is back on this screen.
void PackageDetailsViewController::viewDidAppear(bool animated) {
    DynamicContentHolder::viewDidAppear(animated);
    if (auto table = tableView())
        if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*selected, true);
}

// Overwrites the fields of the quota handled before. The derived texts are cleared first, so a
// quota without an expiry cannot show the previous one's new period or days left.
void PackageDetailsViewController::configureWithQuota(const Quota& q) {
    pkgUnit = q.Unit();
    pkgIncluded = q.Limit();
    pkgUsed = q.Used();
    pkgRemain = q.Remaining();
    pkgType = q.Category();
    pkgDescription = q.Description();
    pkgNewPeriod.clear();
    pkgRemainDays.clear();
    // A quota without a readable expiry (none sent, or the no-expiry date) has neither a new period nor days left.
    const auto expiry = q.ExpireDate().value_or("") != kNoExpiryDate ? q.expireDateParsed() : std::nullopt;
    // Both texts are set together or not at all. One day left takes the singular "DAY" text; any
    // other count, 0 included, takes "DAYS".
    if (expiry) {
        pkgNewPeriod = SelfServiceFormatting::selfServiceFormattedStringFromDate(*expiry);
        const int days = static_cast<int>(q.remindDays());
        pkgRemainDays = std::to_string(days) + " " + platform::localizedString(days == 1 ? "DAY" : "DAYS", "");
    }
    pkgName.clear();
    pkgPrice.clear();
    const std::string category = q.Category().value_or("");
    // The name is looked up by category, with two exceptions: PRICE uses PRICE_QUOTAS, and for one
    // brand's prepaid subscriptions VOICE and DATA get a suffix, so VOICE becomes VOICE_PREPAID.
    std::string key = category == "PRICE" ? "PRICE_QUOTAS" : category;
    auto subscription = this->subscription();
    if (brand() == "Varko" && isLive(subscription) && subscription->Payment().value_or("") == "PRE" &&
        (category == "VOICE" || category == "DATA"))
        key = category + "_PREPAID";
    pkgName = platform::localizedString(key, "");
}

// Reads only the pkg fields, so configureWithQuota must have run for the wanted quota. The four
// results are reset inside, and whatever the caller passed in is dropped.
void PackageDetailsViewController::includedString(std::optional<std::string>& included,
                                                  std::optional<std::string>& used, std::optional<std::string>& remain,
                                                  std::optional<std::string>& remainDays) const {
    const std::string unitType = pkgUnit.value_or("");
    const std::string category = platform::text::lowercased(pkgType.value_or(""));
    std::string u;
    // A plain count says nothing about what is counted, so its unit comes from the category,
    // compared in lower case. An unlisted category serves as its own unit text, also in lower
    // case.
    if (unitType == "NUMBER") {
        if (category == "sms" || category == "paygo_sms") u = platform::localizedString("SMS_UNIT", "");
        else if (category == "mms" || category == "paygo_mms")
            u = platform::localizedString("MMS_UNIT", "");
        else if (category == "smsmms")
            u = platform::localizedString("SMSMMS_UNIT", "");
        else if (category == "voice" || category == "paygo_voice")
            u = platform::localizedString("VOICE_UNIT_NUMBER", "");
        else if (category == "voice_nordic")
            u = platform::localizedString("VOICE_NORDIC_UNIT_NUMBER", "");
        else
            u = category;
    } else if (unitType == "CURRENCY") {
        // One brand has a fixed currency; the others use the one kept in the user defaults, or an
        // empty text when none is stored.
        u = brand() == "Ruvesa" ? "EUR" : platform::UserDefaults::standard()->stringForKey("CURRENCY").value_or("");
    } else if (unitType == "SECOND") {
        u = platform::localizedString("VOICE_UNIT", "");
    } else {
        u = unitType;
    }
    included.reset();
    used.reset();
    remain.reset();
    remainDays.reset();
    const std::string type = pkgType.value_or("");
    if (unitType == "NUMBER" || unitType == "SECOND") {
        // Seconds are shown as minutes: an included amount of 5400 becomes 90 with the voice unit.
        // Counts are divided by 1 and keep their value.
        const double divisor = unitType == "SECOND" ? 60 : 1;
        const float maximum = unitType == "SECOND" ? kSecondRemainMaximum : kNumberRemainMaximum;
        if (pkgIncluded) included = printf2("%.0f", number(pkgIncluded) / divisor, u);
        if (pkgUsed) used = printf2("%.0f", number(pkgUsed) / divisor, u);
        if (pkgRemain)
            remain = SelfServiceFormatting::stringForRemainValue(number(pkgRemain) / divisor, maximum, u, type);
    } else if (unitType == "BYTE") {
        const float limit = number(pkgIncluded);
        if (pkgIncluded)
            included = SelfServiceFormatting::formattedValueStringForBytes(limit, false) + " " +
                       SelfServiceFormatting::unitStringForBytes(limit);
        // The unit is first chosen from the value itself, then handed by address to the formatter
        // together with the limit. It is appended only after that call, so the text carries the
        // unit the formatter leaves there. Only the first formatted text, the one for the value,
        // is used.
        auto pairText = [&](const std::optional<std::string>& value) {
            std::string unit = SelfServiceFormatting::unitStringForBytes(number(value));
            auto texts = SelfServiceFormatting::formattedValueStringsForBytes({number(value), limit}, &unit, false);
            return (texts.empty() ? std::string() : texts.front()) + " " + unit;
        };
        if (pkgUsed) used = pairText(pkgUsed);
        if (pkgRemain) remain = pairText(pkgRemain);
    } else {
        // This branch takes CURRENCY and also any unit other than NUMBER, SECOND and BYTE, with
        // the unit's own text standing in for the currency.
        auto money = [&](const std::optional<std::string>& value) {
            return SelfServiceFormatting::stringToCurrencyString(platform::text::formatShortest(number(value)), u, true,
                                                                 true);
        };
        if (pkgIncluded) included = money(pkgIncluded);
        if (pkgUsed) used = money(pkgUsed);
        if (pkgRemain) remain = money(pkgRemain);
    }
    // A quota with nothing included and nothing remaining gets an empty included text, which hides
    // that line and gives the row the smaller base height. The stored text must be exactly "0" for
    // this.
    if (pkgIncluded == std::optional<std::string>("0") && pkgRemain == std::optional<std::string>("0")) included = "";
    auto storage = DataStorage::sharedInstance();
    // A missing setting counts as yes; only a setting that is present and false leaves the
    // days-left text absent.
    const bool showDaysLeft =
        !storage->configurationForKey("showQuotaDaysLeft") || storage->configurationBoolForKey("showQuotaDaysLeft");
    if (showDaysLeft) remainDays = pkgRemainDays;
}

// Uses the cell's own test, so that the row height and the cell's layout agree on which amounts
// count as zero.
bool PackageDetailsViewController::isZeroValueInString(const std::string& text) {
    return PackageDetailsCell::isZeroValueInString(text);
}

// Builds the same texts as quotaCell and adds 18 for a line that will show. With included "500
// min", used "0 min", remaining "500 min", "12 DAYS" and a new period, the height goes 62, 80, 98,
// 116; the used line adds nothing. The pkg fields are left holding this quota.
double PackageDetailsViewController::detailCellHeightForQuota(const Quota& quota) {
    configureWithQuota(quota);
    std::optional<std::string> included, used, remain, remainDays;
    includedString(included, used, remain, remainDays);
    double height = included.value_or("").empty() ? kBaseHeight : kIncludedHeight;
    if (!used.value_or("").empty() && !isZeroValueInString(*used)) height += kDetailsLineHeight;
    if (!remain.value_or("").empty() && !isZeroValueInString(*remain)) height += kDetailsLineHeight;
    if (!remainDays.value_or("").empty()) height += kDetailsLineHeight;
    if (!pkgNewPeriod.empty()) height += kDetailsLineHeight;
    return static_cast<double>(static_cast<long>(height));
}

// Section 0 is the top content, so section 1 maps to index 0. Null means either that the section
// holds no quota or that its quota has been deleted, and callers have to handle it.
std::shared_ptr<Quota> PackageDetailsViewController::quotaForSection(int section) const {
    if (!isQuotaSection(section)) return nullptr;
    auto quota = quotas_[section - 1];
    return isLive(quota) ? quota : nullptr;
}

int PackageDetailsViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    if (isQuotaSection(section)) return 1;
    if (section == upgradeSection()) return 2;
    return DynamicContentHolder::numberOfRowsInSection(table, section);
}

std::shared_ptr<platform::TableViewCell> PackageDetailsViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                             platform::IndexPath path) {
    if (isQuotaSection(path.section)) {
        auto quota = quotaForSection(path.section);
        if (quota) return quotaCell(table, *quota);
        // A refresh deleted this quota: an empty block until the screen is opened again.
        auto cell = std::dynamic_pointer_cast<PackageDetailsCell>(
            table.dequeueReusableCellWithIdentifier(PackageDetailsCell::kNibName));
        if (!cell) cell = PackageDetailsCell::cell();
        // A dequeued cell still holds the texts of the quota it showed last. Emptying the values
        // makes layoutSubviews hide their lines.
        for (auto& l : {cell->curPkgLabel, cell->curIncludedValueLabel, cell->curUsedValueLabel,
                        cell->curRemainValueLabel, cell->curRemainDaysValueLabel, cell->curNewPeriodValueLabel})
            if (l) l->setText("");
        cell->setNeedsLayout();
        return cell;
    }
    if (path.section == upgradeSection()) return upgradeCell(table, path.row);
    return DynamicContentHolder::cellForRowAtIndexPath(table, path);
}

// Loads the quota again even if its height was just measured, because measuring another row in
// between replaces the shared fields.
std::shared_ptr<platform::TableViewCell> PackageDetailsViewController::quotaCell(platform::TableView& table,
                                                                                 const Quota& quota) {
    configureWithQuota(quota);
    auto cell = std::dynamic_pointer_cast<PackageDetailsCell>(
        table.dequeueReusableCellWithIdentifier(PackageDetailsCell::kNibName));
    if (!cell) cell = PackageDetailsCell::cell();
    const bool useDescription = DataStorage::sharedInstance()->configurationBoolForKey("useQuotaDescription");
    // Follows the same setting as the screen title, so blocks are headed by the quota's
    // description when it is on and by the category name otherwise.
    if (cell->curPkgLabel) cell->curPkgLabel->setText(useDescription ? pkgDescription.value_or("") : pkgName);
    if (cell->curPriceValueLabel) cell->curPriceValueLabel->setText(pkgPrice);
    if (cell->curAvarageValueLabel) cell->curAvarageValueLabel->setText(pkgAvarage.value_or(""));
    if (cell->curNewPeriodValueLabel) cell->curNewPeriodValueLabel->setText(pkgNewPeriod);
    std::optional<std::string> included, used, remain, remainDays;
    includedString(included, used, remain, remainDays);
    if (cell->curIncludedValueLabel) cell->curIncludedValueLabel->setText(included.value_or(""));
    if (cell->curUsedValueLabel) cell->curUsedValueLabel->setText(used.value_or(""));
    if (cell->curRemainValueLabel) cell->curRemainValueLabel->setText(remain.value_or(""));
    if (cell->curRemainDaysValueLabel) cell->curRemainDaysValueLabel->setText(remainDays.value_or(""));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // Which lines show depends on the texts just set, so a reused cell needs a new layout pass
    // even when its size is unchanged.
    cell->setNeedsLayout();
    return cell;
}

std::shared_ptr<platform::TableViewCell> PackageDetailsViewController::upgradeCell(platform::TableView& table,
                                                                                   int row) {
    auto cell = std::dynamic_pointer_cast<ContentCell>(table.dequeueReusableCellWithIdentifier(kUpgradeIdentifier));
    // Style and icon are the same for both rows and are set once, when the cell is made. The texts
    // differ by row and are set below on each use.
    if (!cell) {
        cell = ContentCell::create(platform::TableViewCellStyle::Subtitle, kUpgradeIdentifier);
        cell->setupPurpleStyle();
        if (auto image = cell->imageView()) image->setImage(platform::Image::named("default_icon_my_pages"));
    }
    if (auto l = cell->textLabel())
        l->setText(platform::localizedString(row == 0 ? "UPGRADE PACKAGES" : "BUY_MORE_SURF", ""));
    // The second row has no detail text, but it is still written as empty, since a cell reused
    // from the first row would otherwise keep that row's text.
    if (auto l = cell->detailTextLabel())
        l->setText(row == 0 ? platform::localizedString("UPGRADE PACKAGES DETAILS", "") : std::string());
    return cell;
}

double PackageDetailsViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath path) {
    if (isQuotaSection(path.section)) {
        auto quota = quotaForSection(path.section);
        // A deleted quota gets the base height, which has room for the name area and no lines,
        // matching the empty block made for it.
        return quota ? detailCellHeightForQuota(*quota) : kBaseHeight;
    }
    return kRowHeight;
}

std::shared_ptr<platform::View> PackageDetailsViewController::viewForHeaderInSection(platform::TableView&, int) {
    return HeaderView::headerViewForText(std::nullopt);
}

double PackageDetailsViewController::heightForFooterInSection(platform::TableView&, int section) {
    // Only the last quota section has the spacer, setting the blocks apart from the upgrade rows.
    // With 3 quotas that is section 3; with none it is section 0, the top content.
    return section == static_cast<int>(quotas_.size()) ? kSpacerHeight : 0;
}

std::shared_ptr<platform::View> PackageDetailsViewController::viewForFooterInSection(platform::TableView& table,
                                                                                     int section) {
    // Must use the same condition as the footer height, so that the view exists exactly where
    // space is reserved for it.
    if (section != static_cast<int>(quotas_.size())) return nullptr;
    return platform::View::create(Rect::make(0, 0, table.frame().size.width, kSpacerHeight));
}

void PackageDetailsViewController::didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath path) {
    if (path.section != upgradeSection()) return;
    auto page = path.row == 0 ? upgradePackagesViewController_ : buyMoreSurfViewController_;
    if (!page) return;
    // The page gets the subscription before it is pushed, so it already has its data when it comes
    // on screen. The page object is kept and used again for later selections.
    ScreenInputs::giveSubscription(page, subscription());
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
