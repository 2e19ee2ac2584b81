/*
 * Shows a quota category without figures. The word for unlimited is set once when the row wakes
 * from its interface file, while colour and title change with each type given.
 */
#include "app/overview/StaticQuotaCell.h"

#include <algorithm>
#include <cctype>

#include "app/look/SelfServiceColors.h"
#include "app/overview/OverviewInterfaceFiles.h"
#include "app/overview/OverviewHelpers.h"
#include "data/SimpleQuota.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/ui/InterfaceFile.h"

// Registered during static initialisation, so the builder is found by name.
const platform::InterfaceFileRegistration staticQuotaCellInterfaceFile("", StaticQuotaCell::kIdentifier,
                                                                       OverviewInterfaceFiles::buildStaticQuotaCell);

namespace {}  // namespace

void StaticQuotaCell::awakeFromNib() {
    BaseQuotaCell::awakeFromNib();
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    if (unlimitedLabel_) unlimitedLabel_->setText(platform::localizedString("UNLIMITED", ""));
}

void StaticQuotaCell::setQuotaType(const std::string& type) {
    quotaType_ = type;
    // The colour is stored first because the next line reads it back through cellColor().
    setCellColor(SelfServiceColors::colorWithCategory(type));
    setupCellColor(*cellColor());
    // Only the title lookup gets the type through upper; the colour lookup gets it as given.
    if (titleLabel_) titleLabel_->setText(titleStringForType(upper(type)));
}
