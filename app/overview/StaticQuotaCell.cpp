#include "app/overview/StaticQuotaCell.h"

#include <algorithm>
#include <cctype>

#include "app/look/SelfServiceColors.h"
#include "app/overview/OverviewInterfaceFiles.h"
#include "data/SimpleQuota.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/ui/InterfaceFile.h"

const platform::InterfaceFileRegistration interfaceFile("", StaticQuotaCell::kIdentifier, OverviewInterfaceFiles::buildStaticQuotaCell);

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

void StaticQuotaCell::awakeFromNib() {
    BaseQuotaCell::awakeFromNib();
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    if (unlimitedLabel_) unlimitedLabel_->setText(platform::localizedString("UNLIMITED", ""));
}

void StaticQuotaCell::setQuotaType(const std::string& type) {
    quotaType_ = type;
    setCellColor(SelfServiceColors::colorWithCategory(type));
    setupCellColor(*cellColor());
    if (titleLabel_) titleLabel_->setText(titleStringForType(upper(type)));
}
