#include "app/overview/BaseQuotaCell.h"

#include <algorithm>
#include <cstdio>

#include "app/look/SelfServiceColors.h"
#include "app/overview/OverviewHelpers.h"
#include "data/AppData.h"
#include "data/DataStorage.h"
#include "data/SelfServiceFormatting.h"
#include "data/SimpleQuota.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"

namespace {

std::string printf1(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

BaseQuotaCell::BaseQuotaCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    outlet("progressLabel", weakOutlet(progressLabel_));
    outlet("curLabel", curLabel_);
    outlet("titleLabel", titleLabel_);
    outlet("descriptionLabel", descriptionLabel_);
    outlet("minLabel", minLabel_);
    outlet("buyDataButton", weakOutlet(buyDataButton_));
    outlet("arrowImage", weakOutlet(arrowImage_));
    outlet("costLabel", weakOutlet(costLabel_));
    outlet("dataView", weakOutlet(dataView_));
}

void BaseQuotaCell::configureWithQuota(const std::shared_ptr<SimpleQuota>& quota) {
    auto cost = costLabel();
    if (!cost) return;
    const std::string charged = quota ? quota->chargedAmount.value_or("") : "";
    if (!charged.empty()) {
        cost->setHidden(false);
        cost->setText(platform::text::fillPlaceholder(platform::localizedString("QUOTA_COST", ""),
                                                      SelfServiceFormatting::stringToCurrencyString(charged, false)));
    } else {
        cost->setHidden(true);
    }
}

void BaseQuotaCell::setupCellColor(platform::Color color) {
    std::weak_ptr<BaseQuotaCell> weak = self<BaseQuotaCell>();
    // Deferred, so that the chevron is placed after the title text of the configuration in progress.
    platform::dispatchMain([weak, color] {
        auto cell = weak.lock();
        if (!cell) return;
        if (auto ring = cell->progressLabel()) ring->setProgressColor(color);
        if (cell->titleLabel_) cell->titleLabel_->setTextColor(color);
        if (cell->descriptionLabel_) cell->descriptionLabel_->setTextColor(color);
        if (auto cost = cell->costLabel()) cost->setTextColor(color);
        cell->setupArrowWithColor(color);
    });
}

std::string BaseQuotaCell::titleStringForType(const std::string& type) const {
    if (brand() == "Varko" && (type == "VOICE" || type == "DATA")) {
        auto root = DataStorage::sharedInstance()->cachedData();
        auto basic = root ? root->BasicInfo() : nullptr;
        if (basic && basic->Payment().value_or("") == "PRE") return platform::localizedString(type + "_PREPAID", "");
    }
    if (type.rfind("PAYGO", 0) == 0) {
        const auto last = type.rfind('_');
        return platform::localizedString(last == std::string::npos ? type : type.substr(last + 1), "");
    }
    return platform::localizedString(type, "");
}

std::string BaseQuotaCell::imageNameForColor(const platform::Color& color, int column) {
    static const char* names[4][4] = {
        {"chevron_heading_green", "light_green_arrow_button", "green_circle", "Donut_greeen"},
        {"chevron_heading_blue", "Blue_arrow_button", "blue_circle", "Donut_blue.png"},
        {"chevron_heading_turquoise", "Green_arrow_button", "turcuise_circle", "Donut_turquise"},
        {"chevron_heading_orange", "Orange_buyData_arrow", "orange_circle", "Donut_orange"}};
    int row = 3;
    if (color == SelfServiceColors::selfServiceGreenColor()) row = 0;
    else if (color == SelfServiceColors::selfServiceBlueColor())
        row = 1;
    else if (color == SelfServiceColors::selfServiceTurquoiseColor())
        row = 2;
    return names[row][column];
}

std::shared_ptr<platform::Image> BaseQuotaCell::arrowImageForColor(const platform::Color& color) {
    return platform::Image::named(imageNameForColor(color, 0));
}

std::shared_ptr<platform::Image> BaseQuotaCell::buttonImageForColor(const platform::Color& color) {
    return platform::Image::named(imageNameForColor(color, 1));
}

void BaseQuotaCell::setupArrowWithColor(platform::Color color) {
    auto arrow = arrowImage();
    if (!arrow || !titleLabel_) return;
    // After the title as it is laid out (updateTitlePosition sizes the title to its text): a chevron measured
    // apart from that layout could land on the title's text.
    arrow->setImage(arrowImageForColor(color));
    placeArrow();
}

void BaseQuotaCell::placeArrow() {
    auto arrow = arrowImage();
    if (!arrow || !titleLabel_) return;
    const double width =
        titleWidth_ > 0 ? titleLabel_->frame().width() : titleLabel_->sizeThatFits({kTitleFitWidth, 1e7}).width;
    auto frame = arrow->frame();
    frame.origin.x = titleLabel_->frame().origin.x + width + kArrowGap;
    arrow->setFrame(frame);
}

void BaseQuotaCell::updateTitlePosition() {
    if (!titleLabel_) return;
    const auto size = titleLabel_->sizeThatFits({kTitleFitWidth, 1e7});
    titleHeight_ = size.height;
    titleWidth_ = size.width;
    auto frame = titleLabel_->frame();
    frame.size = {titleWidth_, titleHeight_};
    titleLabel_->setFrame(frame);
    placeArrow();  // after the title's new width, also when the colours came first
    auto block = dataView();
    if (!block) return;
    auto arrow = arrowImage();
    double height = 0;
    for (auto& view : block->subviews()) {
        if (view->isHidden() || view == arrow) continue;
        auto part = view->frame();
        part.origin.y = height;
        if (view == titleLabel_) part.size.height = titleHeight_;
        view->setFrame(part);
        height += part.height();
    }
    dataViewHeight_ = height;
    auto blockFrame = block->frame();
    blockFrame.size.height = height;
    block->setFrame(blockFrame);
    keepBelowTitleBlock(blockFrame);
    fitTextsToTheirPlaces();
}

void BaseQuotaCell::keepBelowTitleBlock(const platform::Rect& block) {
    auto button = buyDataButton();
    const bool figureBelow = curLabel_ && !curLabel_->isHidden() && figureTop_ &&
                             curLabel_->frame().minX() < block.maxX() && curLabel_->frame().maxX() > block.minX();
    // The first part under the block decides how far both move; a figure moved into the ring stays there.
    double push = 0;
    if (figureBelow) push = std::max(0.0, block.maxY() - *figureTop_);
    else if (button && buttonTop_)
        push = std::max(0.0, block.maxY() - *buttonTop_);
    if (figureBelow) {
        auto f = curLabel_->frame();
        f.origin.y = *figureTop_ + push;
        curLabel_->setFrame(f);
    }
    if (button && buttonTop_) {
        auto f = button->frame();
        f.origin.y = *buttonTop_ + push;
        button->setFrame(f);
    }
}

std::string BaseQuotaCell::stringForValue(float value, const std::string& unit) {
    std::string text;
    if (unit == "MB") text = printf1("%.2f", value);
    else if (unit == "GB")
        text = printf1(value < 1 ? "%.2f" : "%.1f", value);
    else
        text = printf1("%.0f", value);
    return printf1("%g", platform::text::floatValue(text));
}

std::string BaseQuotaCell::usedAmountText(const SimpleQuota& quota, std::string& unit) const {
    const std::string type = quota.Unit.value_or("");
    const float used = platform::text::floatValue(quota.Used.value_or(""));
    unit = SelfServiceFormatting::unitForSubscription(subscription_, type, quota.Category.value_or(""), used);
    if (type == "NUMBER") return printf1("%.0f", used);
    if (type == "SECOND") return printf1("%.0f", used / 60);
    if (type == "BYTE") {
        auto figures = SelfServiceFormatting::formattedValueStringsForBytes({used}, &unit, true);
        return stringForValue(figures.empty() ? 0 : platform::text::floatValue(figures[0]), unit);
    }
    return SelfServiceFormatting::stringToCurrencyString(printf1("%.2f", used), "", false, true);
}

void BaseQuotaCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    if (curLabel_) figureTop_ = curLabel_->frame().minY();
    if (auto button = buyDataButton()) buttonTop_ = button->frame().minY();
    designFontSizes_.clear();
    std::vector<std::shared_ptr<platform::View>> pending{contentView()};
    while (!pending.empty()) {
        auto view = pending.back();
        pending.pop_back();
        if (auto label = std::dynamic_pointer_cast<platform::Label>(view); label && label->numberOfLines() == 1)
            designFontSizes_.emplace_back(label, label->font().pointSize);
        for (auto& child : view->subviews()) pending.push_back(child);
    }
}

double BaseQuotaCell::neededHeight() const {
    double lowest = 0;
    for (auto& view : contentView()->subviews()) {
        if (view->isHidden()) continue;
        // The title block's own height counts, not the frame the interface file gave it.
        lowest = std::max(lowest, view->frame().maxY());
    }
    return lowest + kBottomMargin;
}

void BaseQuotaCell::fitTextsToTheirPlaces() {
    if (measuresHeightOnly_) return;
    for (auto& [weak, size] : designFontSizes_) {
        auto label = weak.lock();
        // A label that shrinks its own font (the figure inside the ring) is left to do so.
        if (!label || label->isHidden() || label->text().empty() || label->adjustsFontSizeToFitWidth() ||
            label->numberOfLines() != 1)
            continue;
        // A button's title takes the width of its text (the button lays it out so): the room it fits in is the
        // button's, beside the button's own picture.
        if (auto* button = dynamic_cast<platform::Button*>(label->superviewPointer())) {
            const double picture =
                button->imageView() && button->imageView()->image() ? button->imageView()->image()->size().width : 0;
            auto frame = label->frame();
            frame.size.width =
                std::max(0.0,
                         button->bounds().inset(button->contentEdgeInsets()).inset(button->titleEdgeInsets()).width() -
                             picture);
            label->setFrame(frame);
            shrinkFontToFit(*label, size, size * kLeastFontScale);
            button->setNeedsLayout();
            continue;
        }
        shrinkFontToFit(*label, size, size * kLeastFontScale);
    }
}

void BaseQuotaCell::layoutSubviews() {
    platform::TableViewCell::layoutSubviews();
    setBackgroundColor(platform::Color::whiteColor());
    if (prefWidth_ != 0) {
        auto frame = contentView()->frame();
        frame.size.width = prefWidth_;
        contentView()->setFrame(frame);
    }
}
