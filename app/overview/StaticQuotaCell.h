#pragma once
#include "app/overview/BaseQuotaCell.h"

// A quota category that the subscription has without figures: its title and the word for unlimited.
class StaticQuotaCell : public BaseQuotaCell {
public:
    static constexpr const char* kIdentifier = "StaticQuotaCell";
    StaticQuotaCell() : BaseQuotaCell(kIdentifier) { outlet("unlimitedLabel", unlimitedLabel_); }
    void awakeFromNib() override;
    const std::string& quotaType() const { return quotaType_; }
    void setQuotaType(const std::string& type);
    std::shared_ptr<platform::Label> unlimitedLabel() const { return unlimitedLabel_; }

private:
    std::string quotaType_;
    std::shared_ptr<platform::Label> unlimitedLabel_;
};
