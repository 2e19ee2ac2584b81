/*
 * Builds a table row of three stacked labels in code, registers that builder under the cell's
 * interface-file name and gives the labels their localized texts on waking. The outlet names
 * connected by the builder must match those named in the constructor, since that is how the label
 * members get their objects.
 */
#include "app/overview/ExtraDataCell.h"

#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildExtraDataCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<ExtraDataCell>();
    cell->setFrame(Rect::make(0, 0, 320, 80));
    const char* outlets[] = {"dataPackageLabel", "extraDataLabel", "commentLabel"};
    double y = 6;
    // The position y also selects the style. The labels land at 6, 30 and 54, and only the first
    // is below 10, so it alone gets the medium 16-point purple font, the others 13-point grey.
    // Starting at 10 or more would lose the heading style. The last label ends at 76, inside the
    // 80-point row.
    for (const char* outlet : outlets) {
        auto l = file.make<platform::Label>(Rect::make(15, y, 290, 22));
        l->setFont(platform::Font::named(y < 10 ? "HelveticaNeue-Medium" : "HelveticaNeue", y < 10 ? 16 : 13));
        l->setTextColor(y < 10 ? SelfServiceColors::selfServicePurpleColor()
                               : SelfServiceColors::selfServiceGreyCellLabels());
        cell->contentView()->addSubview(l);
        file.connect(cell, outlet, l);
        y += 24;
    }
    file.addTopLevel(cell);
}

}  // namespace

const platform::InterfaceFileRegistration extraDataCellInterfaceFile("", ExtraDataCell::kNibName, buildExtraDataCell);

std::shared_ptr<ExtraDataCell> ExtraDataCell::cell() {
    return platform::InterfaceFile::loadFirst<ExtraDataCell>(kNibName);
}

ExtraDataCell::ExtraDataCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    outlet("dataPackageLabel", dataPackageLabel);
    outlet("extraDataLabel", extraDataLabel);
    outlet("commentLabel", commentLabel);
}

void ExtraDataCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    if (dataPackageLabel) dataPackageLabel->setText(platform::localizedString("DATA_PACKAGE", ""));
    if (extraDataLabel) extraDataLabel->setText(platform::localizedString("DATA_EXTRA", ""));
    if (commentLabel) commentLabel->setText(platform::localizedString("DATA_PACKAGE_BUTTON", ""));
}
