/*
 * Shows the details of one quota in a table row: a title with the limit beside it, then up to four
 * lines for used, remaining, top-up amount and expiry date. The interface is built in code and its
 * labels reach the row through named outlets and two ordered collections. setQuota hides the lines
 * without a value, fills the texts and then lays out what is left. cellHeightForQuota works out
 * the height from the quota alone, so its tests for a visible line and for a wrapped title must
 * stay the same as those used by setQuota and updateViewHeight.
 */
#include "app/overview/QuotaDetailsCell.h"

#include <algorithm>

#include "app/look/SelfServiceColors.h"
#include "app/overview/OverviewHelpers.h"
#include "data/Quota.h"
#include "data/SelfServiceDate.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

// Zero doubles as "nothing to show": the callers hide a line, or leave out its height, when this
// returns 0.
float amount(const Quota& quota, const std::string& key) {
    return platform::text::floatValue(quota.stringValue(key).value_or(""));
}

void buildQuotaDetailsCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<QuotaDetailsCell>();
    cell->setFrame(Rect::make(0, 0, 320, QuotaDetailsCell::kFullHeight));
    auto content = cell->contentView();
    // Creates a label and adds it to the content view, so drawing order follows the order of the
    // calls.
    auto label = [&](Rect frame, const char* font, double size, platform::Color colour, bool right = false) {
        auto l = file.make<platform::Label>(frame);
        l->setFont(platform::Font::named(font, size));
        l->setTextColor(colour);
        l->setBackgroundColor(platform::Color::clear());
        if (right) l->setTextAlignment(platform::TextAlignment::Right);
        content->addSubview(l);
        return l;
    };
    const auto purple = SelfServiceColors::selfServicePurpleColor();
    const auto grey = SelfServiceColors::selfServiceGreyCellLabels();
    auto title = label(Rect::make(15, 8, 190, 22), "HelveticaNeue-Medium", 16, purple);
    auto limit = label(Rect::make(205, 8, 100, 22), "HelveticaNeue-Medium", 16, purple, true);
    std::vector<std::shared_ptr<platform::Object>> titles, values;
    std::shared_ptr<platform::Label> lineValues[4];
    const char* titleOutlets[] = {"usedLabel", "remainingLabel", "totalLabel", "dateTitleLabel"};
    const char* valueOutlets[] = {"usedValueLabel", "remainingValueLabel", "totalValueLabel", "dateValueLabel"};
    // One index links each caption, its value and their outlet names, so the two name arrays must
    // keep the same order. The columns meet at 185 (15 + 170) and end at 305, which leaves 15
    // points on the right as on the left.
    for (int i = 0; i < 4; ++i) {
        const double top = QuotaDetailsCell::kFirstLineTop + i * QuotaDetailsCell::kLineHeight;
        auto t = label(Rect::make(15, top, 170, 22), "HelveticaNeue", 14, grey);
        auto v = label(Rect::make(185, top, 120, 22), "HelveticaNeue-Medium", 14, grey, true);
        file.connect(cell, titleOutlets[i], t);
        file.connect(cell, valueOutlets[i], v);
        titles.push_back(t);
        lineValues[i] = v;
    }
    auto bottom = file.make<platform::View>(Rect::make(0, QuotaDetailsCell::kFullHeight - 1, 320, 1));
    bottom->setBackgroundColor(platform::Color::rgba255(220, 220, 220));
    // Keeps the separator at the lower edge when the row is given less than its full height.
    bottom->setAutoresizingMask(platform::AutoresizingFlexibleTopMargin);
    content->addSubview(bottom);
    file.connect(cell, "subquotaTitleLabel", title);
    file.connect(cell, "limitQuotaLabel", limit);
    // Value labels in the order of the value keys: used, remaining, top-up amount, limit.
    values = {lineValues[0], lineValues[1], lineValues[2], limit};
    file.addTopLevel(cell);
    // The row's own outlet collections, in the order of the key lists.
    cell->connectOutletCollection("titleLabels", titles);
    cell->connectOutletCollection("valueLabels", values);
}

}  // namespace

// Ties the builder to kNibName, the name cell() loads the row by.
const platform::InterfaceFileRegistration quotaDetailsCellInterfaceFile("", QuotaDetailsCell::kNibName,
                                                                        buildQuotaDetailsCell);

std::shared_ptr<QuotaDetailsCell> QuotaDetailsCell::cell() {
    return platform::InterfaceFile::loadFirst<QuotaDetailsCell>(kNibName);
}

// Entry i names the amount that valueLabels_[i] shows. The last entry is the limit, whose label
// stands in the title row, so this order differs from that of the four lines, where the expiry
// date comes last.
const std::vector<std::string>& QuotaDetailsCell::valueKeys() {
    static const std::vector<std::string> keys{"Used", "Remaining", "topupLimit", "Limit"};
    return keys;
}

const std::vector<std::string>& QuotaDetailsCell::heightKeys() {
    static const std::vector<std::string> keys{"Used", "Remaining", "topupLimit", "ExpireDate"};
    return keys;
}

// The single labels are held through weak outlets, since the content view owns them. Code here
// therefore takes each one from its accessor and tests it before use.
QuotaDetailsCell::QuotaDetailsCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    outlet("usedLabel", weakOutlet(usedLabel_));
    outlet("usedValueLabel", weakOutlet(usedValueLabel_));
    outlet("remainingLabel", weakOutlet(remainingLabel_));
    outlet("remainingValueLabel", weakOutlet(remainingValueLabel_));
    outlet("totalLabel", weakOutlet(totalLabel_));
    outlet("totalValueLabel", weakOutlet(totalValueLabel_));
    outlet("dateTitleLabel", weakOutlet(dateTitleLabel_));
    outlet("dateValueLabel", weakOutlet(dateValueLabel_));
    outlet("subquotaTitleLabel", weakOutlet(subquotaTitleLabel_));
    outlet("limitQuotaLabel", weakOutlet(limitQuotaLabel_));
    outletCollection("valueLabels", valueLabels_);
    outletCollection("titleLabels", titleLabels_);
}

void QuotaDetailsCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // The captions are the same for every quota, so they are set once here and not in setQuota.
    if (auto l = usedLabel()) l->setText(platform::localizedString("USED_THIS_MONTH", ""));
    if (auto l = remainingLabel()) l->setText(platform::localizedString("REMAINING_THIS_MONTH", ""));
    if (auto l = dateTitleLabel()) l->setText(platform::localizedString("QUOTA_EXPIRE_DATE", ""));
    if (auto l = totalLabel()) l->setText(platform::localizedString("TOPUP_AMOUNT", ""));
    topConstraints_.clear();
    // A missing label still adds an entry, so that the indexes of both lists stay in step.
    // updateViewHeight moves no line beyond the end of this list.
    for (auto& l : titleLabels_) topConstraints_.push_back(l ? l->frame().origin.y : 0);
}

// The quota's own description wins. Otherwise the category is the key of a localized text; for one
// starting with "PAYGO" the part after the last underscore is the key, so "PAYGO_EU_DATA" looks up
// "DATA".
std::string QuotaDetailsCell::titleForQuota(const Quota& quota) {
    const std::string description = quota.Description().value_or("");
    if (!description.empty()) return description;
    const std::string category = quota.Category().value_or("");
    if (category.rfind("PAYGO", 0) == 0) {
        const size_t underscore = category.rfind('_');
        return platform::localizedString(underscore == std::string::npos ? category : category.substr(underscore + 1),
                                         "");
    }
    return platform::localizedString(category, "");
}

// Returns how much taller than kTitleHeight the title becomes when it wraps, or 0 if it fits its
// column on one line. A measured height of 38.2 counts as 39, so the last line is not clipped. The
// row's height and its layout both use this result.
double QuotaDetailsCell::titleExtraHeight(const Quota& quota) {
    const std::string title = titleForQuota(quota);
    const auto font = platform::Font::named("HelveticaNeue-Medium", kTitleSize);
    if (title.empty() || platform::singleLineWidth(title, font) <= kTitleColumn) return 0;
    const double height = platform::measureText(title, font, kTitleColumn, 0, platform::LineBreakMode::WordWrap).height;
    return std::max(0.0, std::ceil(height) - kTitleHeight);
}

double QuotaDetailsCell::cellHeightForQuota(const Quota& quota) {
    // Starts from a row with all four lines and takes one off for each that is hidden. A quota
    // with a remaining amount and a near expiry date, but nothing used or topped up, loses two.
    // The limit does not count, as it shares the title's line.
    double height = kFullHeight + titleExtraHeight(quota);
    for (const char* key : {"Used", "Remaining", "topupLimit"})
        if (amount(quota, key) == 0) height -= kLineHeight;
    // A date years away is how the back end writes "no expiry": the row has no room for a line it hides.
    if (!showsDate(quota)) height -= kLineHeight;
    return height;
}

// False also when the date is absent or cannot be read. The answer depends on the current time as
// well as on the quota.
bool QuotaDetailsCell::showsDate(const Quota& quota) {
    const auto date = SelfServiceFormatting::dateFromSelfServiceString(quota.ExpireDate());
    return date && SelfServiceDate::yearsFromDateToDate(platform::Clock::current()->now(), date) < kHiddenExpiryYears;
}

void QuotaDetailsCell::setQuota(std::shared_ptr<Quota> quota) {
    quota_ = std::move(quota);
    // With a null quota the row keeps its earlier texts and layout.
    if (!quota_) return;
    const Quota& q = *quota_;
    auto hide = [](const std::shared_ptr<platform::Label>& a, const std::shared_ptr<platform::Label>& b, bool hidden) {
        if (a) a->setHidden(hidden);
        if (b) b->setHidden(hidden);
    };
    // Visibility comes first because updateViewHeight skips hidden captions, and the texts come
    // before the layout because it measures them.
    hide(usedLabel(), usedValueLabel(), amount(q, "Used") == 0);
    hide(remainingLabel(), remainingValueLabel(), amount(q, "Remaining") == 0);
    hide(totalLabel(), totalValueLabel(), amount(q, "topupLimit") == 0);
    hide(dateTitleLabel(), dateValueLabel(), !showsDate(q));
    fillFieldsWithQuota(q);
    updateViewHeight();
}

void QuotaDetailsCell::fillFieldsWithQuota(const Quota& quota) {
    float max = 0;
    // The largest of the four amounts chooses one unit for all of them: with 200 used, 800
    // remaining and a limit of 1000, each is written in the unit that suits 1000, so the lines can
    // be compared.
    for (const char* key : {"Used", "Limit", "Remaining", "topupLimit"}) max = std::max(max, amount(quota, key));
    const std::string type = quota.Unit().value_or(""), category = quota.Category().value_or("");
    const std::string unit = SelfServiceFormatting::unitForSubscription(subscription_, type, category, max);
    const auto& keys = valueKeys();
    for (size_t i = 0; i < valueLabels_.size() && i < keys.size(); ++i)
        if (valueLabels_[i])
            valueLabels_[i]->setText(SelfServiceFormatting::valueForType(type, amount(quota, keys[i]), max, unit));

    if (auto limit = limitQuotaLabel()) {
        // The loop above has already written the limit through valueLabels_. It is shown again
        // first, as an earlier quota may have hidden it. "UNLIMITED" is tested before zero, so an
        // unlimited quota with a limit of 0 shows the word instead of nothing.
        limit->setHidden(false);
        if (quota.allowanceType().value_or("") == "UNLIMITED")
            limit->setText(platform::localizedString("UNLIMITED", ""));
        else if (amount(quota, "Limit") == 0)
            limit->setHidden(true);
    }
    if (auto l = dateValueLabel()) {
        const auto date = SelfServiceFormatting::dateFromSelfServiceString(quota.ExpireDate());
        // Without a readable date the text is cleared, so that the date of an earlier quota does
        // not remain.
        l->setText(date ? SelfServiceFormatting::selfServiceFormattedStringFromDate(*date) : std::string());
    }
    if (auto title = subquotaTitleLabel()) title->setText(titleForQuota(quota));
}

// Gives the value label belonging to titleLabels_[i]. valueLabels_ cannot serve here, because its
// fourth entry is the limit and not the date. An index past the four lines gives null, which the
// callers test for.
std::shared_ptr<platform::Label> QuotaDetailsCell::lineValueLabel(size_t i) const {
    switch (i) {
        case 0: return usedValueLabel();
        case 1: return remainingValueLabel();
        case 2: return totalValueLabel();
        case 3: return dateValueLabel();
        default: return nullptr;
    }
}

// Lays out the title row, then closes the gaps that hidden lines leave. Everything is placed from
// constants and the current quota, so repeated calls give the same positions.
void QuotaDetailsCell::updateViewHeight() {
    const double extra = quota_ ? titleExtraHeight(*quota_) : 0;
    if (auto title = subquotaTitleLabel(), limit = limitQuotaLabel(); title && limit) {
        // From the interface file's columns again: the row may have shown another quota.
        title->setFrame(Rect::make(kTitleX, kTitleTop, kTitleColumn, kTitleHeight + extra));
        limit->setFrame(Rect::make(kTitleX + kTitleColumn, kTitleTop, kLimitWidth, kTitleHeight));
        if (extra > 0) {
            // A long title wraps in its column; the limit keeps its own column beside it, over two lines in a
            // smaller size where one does not hold it ("1000000 text messages").
            title->setNumberOfLines(0);
            title->setFont(title->font().withSize(kTitleSize));
            limit->setFont(limit->font().withSize(kTitleSize));
            const bool limitWraps = platform::singleLineWidth(limit->text(), limit->font()) > kLimitWidth;
            limit->setNumberOfLines(limitWraps ? 2 : 1);
            limit->setAdjustsFontSizeToFitWidth(limitWraps);
            limit->setMinimumScaleFactor(0.7);
            auto frame = limit->frame();
            // A wrapped limit may use the full height the title gained; a short one stays level
            // with the title's first line.
            frame.size.height = limitWraps ? kTitleHeight + extra : kTitleHeight;
            limit->setFrame(frame);
        } else {
            // Long units ("112 text messages") take the room the titles beside them leave.
            title->setNumberOfLines(1);
            limit->setNumberOfLines(1);
            limit->setAdjustsFontSizeToFitWidth(false);
            shareLine(*title, *limit, kTitleSize, kTitleSize);
        }
    }
    for (size_t i = 0; i < titleLabels_.size(); ++i)
        if (auto title = titleLabels_[i], value = lineValueLabel(i); title && value) shareLine(*title, *value, 14, 14);
    // The lines start lower by the height a wrapped title added, the same amount
    // cellHeightForQuota adds to the row.
    double y = kFirstLineTop + extra;
    for (size_t i = 0; i < titleLabels_.size() && i < topConstraints_.size(); ++i) {
        auto title = titleLabels_[i];
        // A hidden line does not advance y, so the next visible one takes its place: without a
        // used amount, the remaining line stands at the first position.
        if (!title || title->isHidden()) continue;
        topConstraints_[i] = y;
        // Caption and value move together, which keeps them on one line; a missing value label
        // does not stop its caption from moving.
        for (auto& l : {title, lineValueLabel(i)}) {
            if (!l) continue;
            auto frame = l->frame();
            frame.origin.y = y;
            l->setFrame(frame);
        }
        y += kLineHeight;
    }
}
