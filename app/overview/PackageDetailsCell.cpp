/*
 * Builds the quota block in code, registers that builder as an interface file, and lays the block
 * out according to the texts it holds. Loading runs the builder, which connects labels by outlet
 * name to the members bound in the constructor; awakeFromNib then pairs titles with values and
 * sets the fixed titles. The caller fills in the value texts and asks for a new layout, and
 * layoutSubviews decides from those texts which lines show and where.
 */
#include "app/overview/PackageDetailsCell.h"

#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

// The details screen adds the same 18 points per line when it computes the row height, so both
// numbers have to change together.
constexpr double kLineHeight = 18;

void buildPackageDetailsCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<PackageDetailsCell>();
    // 134 is the height with all five lines showing: 36 above them, 5 * 18 = 90 for the lines, and
    // 8 below.
    cell->setFrame(Rect::make(0, 0, 320, 134));
    auto content = cell->contentView();
    // The outlet text must match a name bound in the constructor, since that name is the only link
    // between a label made here and its member.
    auto label = [&](const char* outlet, Rect frame, const char* font, double size, platform::Color colour,
                     bool right) {
        auto l = file.make<platform::Label>(frame);
        l->setFont(platform::Font::named(font, size));
        l->setTextColor(colour);
        l->setBackgroundColor(platform::Color::clear());
        if (right) l->setTextAlignment(platform::TextAlignment::Right);
        content->addSubview(l);
        file.connect(cell, outlet, l);
    };
    const auto purple = SelfServiceColors::selfServicePurpleColor();
    const auto grey = SelfServiceColors::selfServiceGreyCellLabels();
    label("curPkgLabel", Rect::make(15, 8, 290, 22), "HelveticaNeue-Medium", 16, purple, false);
    // Price and average keep their places (empty in this system); the five lines stack from y 36.
    label("curPriceLabel", Rect::make(15, 8, 0, 0), "HelveticaNeue", 13, grey, false);
    label("curPriceValueLabel", Rect::make(305, 8, 0, 0), "HelveticaNeue", 13, grey, true);
    label("curAvarageLabel", Rect::make(15, 8, 0, 0), "HelveticaNeue", 13, grey, false);
    label("curAvarageValueLabel", Rect::make(305, 8, 0, 0), "HelveticaNeue", 13, grey, true);
    const char* lines[][2] = {{"curIncludedLabel", "curIncludedValueLabel"},
                              {"curUsedLabel", "curUsedValueLabel"},
                              {"curRemainLabel", "curRemainValueLabel"},
                              {"curRemainDaysLabel", "curRemainDaysValueLabel"},
                              {"curNewPeriodLabel", "curNewPeriodValueLabel"}};
    // The lines start at 36, 54, 72, 90 and 108 and end at 126. layoutSubviews later closes the
    // gaps that hidden lines leave.
    double y = 36;
    for (auto& line : lines) {
        label(line[0], Rect::make(15, y, 170, kLineHeight), "HelveticaNeue", 13, grey, false);
        label(line[1], Rect::make(185, y, 120, kLineHeight), "HelveticaNeue-Medium", 13, grey, true);
        y += kLineHeight;
    }
    file.addTopLevel(cell);
}

}  // namespace

const platform::InterfaceFileRegistration packageDetailsCellInterfaceFile("", PackageDetailsCell::kNibName,
                                                                          buildPackageDetailsCell);

std::shared_ptr<PackageDetailsCell> PackageDetailsCell::cell() {
    return platform::InterfaceFile::loadFirst<PackageDetailsCell>(kNibName);
}

// Compares the whole first word, not a number: "0 MB" and " 0" are zero, while "0.5 GB", "10 MB"
// and "0.00" are not. An empty or all-blank text gives false, so callers test for empty
// separately.
bool PackageDetailsCell::isZeroValueInString(const std::string& text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    const size_t end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start) == "0";
}

PackageDetailsCell::PackageDetailsCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    outlet("curPkgLabel", curPkgLabel);
    outlet("curPriceLabel", curPriceLabel);
    outlet("curPriceValueLabel", curPriceValueLabel);
    outlet("curIncludedLabel", curIncludedLabel);
    outlet("curIncludedValueLabel", curIncludedValueLabel);
    outlet("curUsedLabel", curUsedLabel);
    outlet("curUsedValueLabel", curUsedValueLabel);
    outlet("curRemainLabel", curRemainLabel);
    outlet("curRemainValueLabel", curRemainValueLabel);
    outlet("curAvarageLabel", curAvarageLabel);
    outlet("curAvarageValueLabel", curAvarageValueLabel);
    outlet("curRemainDaysLabel", curRemainDaysLabel);
    outlet("curRemainDaysValueLabel", curRemainDaysValueLabel);
    outlet("curNewPeriodLabel", curNewPeriodLabel);
    outlet("curNewPeriodValueLabel", curNewPeriodValueLabel);
}

// The pairs are made from the label members as they stand now, so the outlets must be connected
// before this runs. The included pair has to stay first, because layoutSubviews takes its starting
// height from that label.
void PackageDetailsCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    widgets_ = {LabelValue::initWithLabel(curIncludedLabel, curIncludedValueLabel),
                LabelValue::initWithLabel(curUsedLabel, curUsedValueLabel),
                LabelValue::initWithLabel(curRemainLabel, curRemainValueLabel),
                LabelValue::initWithLabel(curRemainDaysLabel, curRemainDaysValueLabel),
                LabelValue::initWithLabel(curNewPeriodLabel, curNewPeriodValueLabel)};
    auto title = [](const std::shared_ptr<platform::Label>& l, const char* key) {
        if (l) l->setText(platform::localizedString(key, ""));
    };
    title(curPriceLabel, "CURRENT_PRICE");
    title(curIncludedLabel, "INCLUDED");
    title(curUsedLabel, "USED_THIS_MONTH");
    title(curRemainLabel, "REMAINING_THIS_MONTH");
    title(curAvarageLabel, "AVARAGE_USAGE");
    title(curRemainDaysLabel, "REMAINING_DAYS_IN_PERIOD");
    title(curNewPeriodLabel, "NEW_PERIOD");
}

// Repeated layouts start from the same height: the included label is either hidden and left in
// place, or shown first and set to the y it already has.
void PackageDetailsCell::layoutSubviews() {
    platform::TableViewCell::layoutSubviews();
    if (!curIncludedLabel) return;
    double y = curIncludedLabel->frame().origin.y;
    for (auto& pair : widgets_) {
        if (!pair->label() || !pair->value()) continue;
        const std::string text = pair->value()->text();
        // With included "", used "0 MB" and remaining "5 GB", the first two lines are hidden and
        // the remaining line moves up to y 36. The flag is written in both cases, so a reused cell
        // shows a line again once it has a value.
        const bool hidden = text.empty() || isZeroValueInString(text);
        pair->label()->setHidden(hidden);
        pair->value()->setHidden(hidden);
        if (hidden) continue;
        for (auto& l : {pair->label(), pair->value()}) {
            auto frame = l->frame();
            frame.origin.y = y;
            l->setFrame(frame);
        }
        y += pair->value()->frame().size.height;
    }
}
