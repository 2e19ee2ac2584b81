#include "app/overview/FullStatusCell.h"

#include <algorithm>

#include "app/overview/OverviewInterfaceFiles.h"
#include "data/Balance.h"
#include "data/DataStorage.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"

const platform::InterfaceFileRegistration fullStatusCellInterfaceFile("", FullStatusCell::kNibName,
                                                                      OverviewInterfaceFiles::buildFullStatusCell);

std::shared_ptr<FullStatusCell> FullStatusCell::cell() {
    return platform::InterfaceFile::loadFirst<FullStatusCell>(kNibName);
}

FullStatusCell::FullStatusCell(platform::Rect frame) : platform::View(frame) {
    outlet("titleLabel", titleLabel_);
    outlet("subtitleLable", subtitleLable_);
    outlet("datePeriodLabel", datePeriodLabel_);
    outlet("leftButton", leftButton_);
    outlet("rightButton", rightButton_);
    outlet("divider", divider_);
    outlet("lastUpdatedView", lastUpdatedView_);
}

FullStatusCell::~FullStatusCell() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void FullStatusCell::awakeFromNib() {
    platform::View::awakeFromNib();
    std::weak_ptr<FullStatusCell> weak = self<FullStatusCell>();
    platform::NotificationCenter::defaultCenter().addObserver(weak, platform::Application::didBecomeActiveNotification,
                                                              [weak](const platform::Notification&) {
                                                                  if (auto header = weak.lock())
                                                                      header->nameSource_.reset();
                                                              });
    if (leftButton_)
        leftButton_->addTarget(weak, &FullStatusCell::previousButtonAction, platform::ControlEventTouchUpInside);
    if (rightButton_)
        rightButton_->addTarget(weak, &FullStatusCell::nextButtonAction, platform::ControlEventTouchUpInside);
}

void FullStatusCell::setSubscription(std::shared_ptr<Subscription> subscription) {
    subscription_ = std::move(subscription);
    fillAllFields();
    if (leftButton_) leftButton_->setHidden(currentIndex_ == 0);
    if (rightButton_) rightButton_->setHidden(allSubscriptionsCount_ == currentIndex_ + 1);
}

bool FullStatusCell::hasNextInvoiceDate() const {
    auto balance = subscription_ ? subscription_->balance() : nullptr;
    return balance && !balance->NextInvoiceDate().value_or("").empty();
}

std::string FullStatusCell::subtitleText(const std::shared_ptr<Subscription>& subscription) {
    if (!subscription) return "";
    return SelfServiceFormatting::formatPhoneNumber(subscription->msisdn().value_or("")) + " / " +
           SelfServiceFormatting::packageNameForSubscription(subscription);
}

double FullStatusCell::subtitleExtraHeight(const std::shared_ptr<Subscription>& subscription) {
    const std::string text = subtitleText(subscription);
    if (text.empty()) return 0;
    auto font = platform::Font::named("HelveticaNeue", kSubtitleSize);
    return platform::TextLayout(text, font).size().width > kSubtitleWidth ? kSubtitleSecondLine : 0;
}

void FullStatusCell::fillAllFields() {
    if (!subscription_) return;
    fillTitle();
    if (subtitleLable_) {
        subtitleLable_->setText(subtitleText(subscription_));
        // A long package name wraps to a second line, in a smaller size where two lines need it; the days to the
        // invoice move down under it.
        const double extra = subtitleExtraHeight(subscription_);
        subtitleLable_->setNumberOfLines(extra > 0 ? 2 : 1);
        subtitleLable_->setAdjustsFontSizeToFitWidth(extra > 0);
        subtitleLable_->setMinimumScaleFactor(kSubtitleFloor / kSubtitleSize);
        auto frame = subtitleLable_->frame();
        frame.size.height = kSubtitleLineHeight + extra;
        subtitleLable_->setFrame(frame);
        if (datePeriodLabel_) {
            auto days = datePeriodLabel_->frame();
            days.origin.y = frame.maxY() + 2;
            datePeriodLabel_->setFrame(days);
        }
    }
    auto balance = subscription_->balance();
    if (datePeriodLabel_) {
        auto date =
            balance ? SelfServiceFormatting::dateFromSelfServiceString(balance->NextInvoiceDate()) : std::nullopt;
        datePeriodLabel_->setText(date ? std::to_string(SelfServiceFormatting::daysToNextInvoice(*date)) + " " +
                                             platform::localizedString("DAYS_REMAINING", "")
                                       : "");
    }
    if (lastUpdatedView_) {
        lastUpdatedView_->setHidden(true);
        if (DataStorage::sharedInstance()->configurationBoolForKey("showTimestamp")) {
            auto stamp = balance ? balance->lastUpdated() : std::nullopt;
            lastUpdatedView_->setLastUpdatedString(
                stamp ? SelfServiceFormatting::selfServiceFormattedForLastUpdatedFromDate(*stamp) : "");
            lastUpdatedView_->setHidden(false);
        }
    }
}

void FullStatusCell::fillTitle() {
    const NameSource source{subscription_.get(), subscription_->msisdn().value_or(""),
                            subscription_->nickname().value_or("")};
    if (nameSource_ == source) {
        // Kept, or its look-up is still under way and fills the title when it answers.
        if (displayName_ && titleLabel_) titleLabel_->setText(*displayName_);
        return;
    }
    nameSource_ = source;
    displayName_.reset();
    const int generation = ++fillGeneration_;
    std::weak_ptr<FullStatusCell> weak = self<FullStatusCell>();
    SelfServiceFormatting::userNameFromSubscription(subscription_, [weak, generation](const std::string& name) {
        auto header = weak.lock();
        if (!header || header->fillGeneration_ != generation) return;
        header->displayName_ = name;
        if (header->titleLabel_) header->titleLabel_->setText(name);
    });
}

void FullStatusCell::setDividerPosition(double position) {
    dividerPosition_ = position;
    // The page hands the header out at its present height, which may already be its least (a page too short to
    // scroll): the subtitle shows only where that height holds it above the divider.
    if (subtitleLable_)
        subtitleLable_->setHidden(subtitleLable_->frame().maxY() > position - 2 ||
                                  (maxHeight_ > 0 && maxHeight_ - position > 50));
    if (divider_) {
        auto frame = divider_->frame();
        frame.origin.y = position - 2;
        divider_->setFrame(frame);
    }
    if (lastUpdatedView_) {
        auto frame = lastUpdatedView_->frame();
        frame.origin.y = position - 22;
        lastUpdatedView_->setFrame(frame);
    }
}

void FullStatusCell::collapseViewWithDelta(double delta) {
    // The header is as high as what is left of it (its full height less the delta, down to its least height): the
    // divider lies on its bottom and the time stamp just above. Taken from the position the page handed out last
    // and moved up by the delta once more, they would rise twice as fast as the header shrinks, through the
    // texts above them.
    const double bottom = maxHeight_ > 0 ? std::max(minHeight_, maxHeight_ - delta) : dividerPosition_ - delta;
    if (divider_) {
        auto frame = divider_->frame();
        frame.origin.y = bottom - 2;
        divider_->setFrame(frame);
    }
    if (lastUpdatedView_) {
        auto frame = lastUpdatedView_->frame();
        frame.origin.y = bottom - 22;
        lastUpdatedView_->setFrame(frame);
    }
    const double span = maxHeight_ - minHeight_;
    if (titleLabel_)
        titleLabel_->setFont(
            platform::Font::named("HelveticaNeue-Thin", kTitleSize - (span > 0 ? kTitleShrink * delta / span : 0)));
    const bool invoiceDate = hasNextInvoiceDate();
    auto strip = lastUpdatedView_ ? lastUpdatedView_->container() : nullptr;
    // The subtitle goes once the header no longer holds it above the divider: past 50 points of a header with the
    // invoice line, and sooner in a lower header (no invoice date), whose least height ends above the subtitle.
    if (subtitleLable_) subtitleLable_->setHidden(delta > 50 || subtitleLable_->frame().maxY() > bottom - 2);
    if (delta > 30 || (datePeriodLabel_ && datePeriodLabel_->frame().maxY() > bottom - 2)) {
        if (datePeriodLabel_) datePeriodLabel_->setHidden(true);
    } else if (invoiceDate && datePeriodLabel_) {
        datePeriodLabel_->setHidden(false);
    }
    if (delta > 10) {
        if (strip) strip->setHidden(true);
    } else if (strip && DataStorage::sharedInstance()->configurationBoolForKey("showTimestamp")) {
        strip->setHidden(false);
    }
}

void FullStatusCell::nextButtonAction() {
    if (auto delegate = delegate_.lock()) delegate->cellWillMoveToIndex(*this, currentIndex_ + 1);
}

void FullStatusCell::previousButtonAction() {
    if (auto delegate = delegate_.lock()) delegate->cellWillMoveToIndex(*this, currentIndex_ - 1);
}

void FullStatusCell::subscriptionDetailsControllerDidChangeSubscriptionName(const std::string& name) {
    if (titleLabel_) titleLabel_->setText(name);
    // The new nickname is the name from now on; a look-up still under way must not overwrite it.
    ++fillGeneration_;
    displayName_ = name;
    if (subscription_)
        nameSource_ = NameSource{subscription_.get(), subscription_->msisdn().value_or(""),
                                 subscription_->nickname().value_or("")};
}
