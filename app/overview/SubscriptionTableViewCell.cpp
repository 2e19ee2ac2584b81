/*
 * Builds a subscription row in code and fills it from a Subscription in two stages. Package,
 * number and the expired mark are set at once, while the name and then the picture arrive through
 * callbacks. A counter guards each look-up: it goes up with every new request, and a callback
 * holding an older value changes nothing. Line placement depends on both text and label width, so
 * it is worked out again after a layout pass, after the package and number are set, and after the
 * name arrives.
 */
#include "app/overview/SubscriptionTableViewCell.h"

#include <algorithm>

#include "app/look/SelfServiceColors.h"
#include "app/screenbase/AddressBookHelper.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

// The clear background lets the cell's own background show behind the text.
std::shared_ptr<platform::Label> rowLabel(platform::InterfaceBuilder& file, Rect frame, const char* font, double size,
                                          platform::Color color) {
    auto label = file.make<platform::Label>(frame);
    label->setFont(platform::Font::named(font, size));
    label->setTextColor(color);
    label->setBackgroundColor(platform::Color::clear());
    return label;
}

// The frames are for a row 320 wide and 100 high. The text lines start at x 84, twelve points
// right of the avatar's edge at 72; the expired text starts at 104 to leave room for its 16 point
// icon.
void buildSubscriptionTableViewCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<SubscriptionTableViewCell>();
    cell->setFrame(Rect::make(0, 0, 320, 100));
    auto avatar = file.make<RoundedImageVIew>(Rect::make(12, 20, 60, 60));
    auto name = rowLabel(file, Rect::make(84, 14, 200, 24), "HelveticaNeue-Medium",
                         SubscriptionTableViewCell::kNameSize, SelfServiceColors::selfServicePurpleColor());
    auto package = rowLabel(file, Rect::make(84, 40, 200, 20), "HelveticaNeue", SubscriptionTableViewCell::kPackageSize,
                            SelfServiceColors::selfServiceGreyCellLabels());
    auto number = rowLabel(file, Rect::make(84, 62, 200, 20), "HelveticaNeue", 14,
                           SelfServiceColors::selfServiceGreyCellLabels());
    auto expired =
        rowLabel(file, Rect::make(104, 80, 180, 16), "HelveticaNeue", 12, platform::Color::rgba255(200, 40, 40));
    // The mark beside the expired text: without its picture the text stood indented beside an empty square.
    auto expiredIcon = file.make<platform::ImageView>(Rect::make(84, 80, 16, 16));
    expiredIcon->setImage(platform::Image::named("login_expired"));
    auto arrow = file.make<platform::ImageView>(Rect::make(292, 42, 16, 16));
    arrow->setContentMode(platform::ContentMode::Center);  // the 8 x 14 arrow at its own size
    for (auto& v :
         std::vector<std::shared_ptr<platform::View>>{avatar, name, package, number, expired, expiredIcon, arrow})
        cell->contentView()->addSubview(v);
    // In editing mode the content narrows for the delete circle and the reorder grip: the texts narrow with it.
    for (auto& label : {name, package, number, expired})
        label->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    // A flexible left margin keeps the arrow at its distance from the right edge when the content
    // width changes.
    arrow->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin);
    // These names must match the ones the constructor passes to outlet(), because the string is
    // the only link between a view made here and the member that refers to it.
    file.connect(cell, "avatarImageView", avatar);
    file.connect(cell, "rightArrowView", arrow);
    file.connect(cell, "userNameLabel", name);
    file.connect(cell, "subscriptionLabel", package);
    file.connect(cell, "userAccountLabel", number);
    file.connect(cell, "loginExpiredLabel", expired);
    file.connect(cell, "loginExpiredIcon", expiredIcon);
    file.addTopLevel(cell);
}

}  // namespace

// Ties kNibName to the builder above, the same name cell() loads by.
const platform::InterfaceFileRegistration subscriptionTableViewCellInterfaceFile("",
                                                                                 SubscriptionTableViewCell::kNibName,
                                                                                 buildSubscriptionTableViewCell);

// The builder adds the cell as its one top-level object, so the first object loaded is the row
// itself.
std::shared_ptr<SubscriptionTableViewCell> SubscriptionTableViewCell::cell() {
    return platform::InterfaceFile::loadFirst<SubscriptionTableViewCell>(kNibName);
}

// The outlet members are weak pointers and own nothing. Their getters return null for a view that
// was not connected or is gone, which is why the methods below test each one before use.
SubscriptionTableViewCell::SubscriptionTableViewCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {
    outlet("avatarImageView", avatarImageView_);
    outlet("rightArrowView", rightArrowView_);
    outlet("userNameLabel", userNameLabel_);
    outlet("subscriptionLabel", subscriptionLabel_);
    outlet("userAccountLabel", userAccountLabel_);
    outlet("loginExpiredLabel", loginExpiredLabel_);
    outlet("loginExpiredIcon", loginExpiredIcon_);
}

// Sets the parts that do not depend on a subscription, once the outlets are connected. The
// placeholder picture stays until a contact picture replaces it.
void SubscriptionTableViewCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    if (auto arrow = rightArrowView()) arrow->setImage(platform::Image::named("Grey_arrow_right"));
    if (auto avatar = avatarImageView()) avatar->setImage(platform::Image::named("no_avatar"));
    if (auto expired = loginExpiredLabel()) expired->setText(platform::localizedString("LOGIN_EXPIRED", ""));
}

// The base class lays out first, because the content width is read afterwards. The arrow's
// visibility is settled before the right edge is computed from it, and the widths are set before
// placeLines(), which compares the text against them.
void SubscriptionTableViewCell::layoutSubviews() {
    platform::TableViewCell::layoutSubviews();
    constexpr double kGap = 8;
    auto arrow = rightArrowView();
    if (arrow) arrow->setHidden(isEditing());  // no row opens while the list is edited
    // With the arrow at x 292 the texts end at 284, so a label starting at 84 is 200 wide and the
    // expired text at 104 is 180 wide. With the arrow hidden, a content width of 240 gives 232 and
    // a name width of 148.
    const double right =
        arrow && !arrow->isHidden() ? arrow->frame().minX() - kGap : contentView()->bounds().width() - kGap;
    for (auto& label : {userNameLabel(), subscriptionLabel(), userAccountLabel(), loginExpiredLabel()}) {
        if (!label) continue;
        auto frame = label->frame();
        // Clamped at zero, so that content narrower than the label's start cannot give a negative
        // width.
        frame.size.width = std::max(0.0, right - frame.minX());
        label->setFrame(frame);
    }
    placeLines();
    // While the list is edited the row makes room for its delete and reorder controls: a long name or package
    // name ends in an ellipsis then, and shows whole again once the editing is done.
    for (auto& label : {userNameLabel(), subscriptionLabel()})
        platform::DrawnScreenCheck::allowTruncation(label, isEditing());
}

// Sets only the vertical position, height and wrapping of the three main lines; x and width are
// left as layoutSubviews() set them. It does nothing unless all three labels exist.
void SubscriptionTableViewCell::placeLines() {
    auto name = userNameLabel(), package = subscriptionLabel(), number = userAccountLabel();
    if (!name || !package || !number) return;
    // A name or package name too long for its line takes two lines in a smaller size (down to a floor), the
    // number under them; otherwise each has its one line.
    auto fits = [](const platform::Label& label, double size) {
        // Measures at the nominal size passed in, so the answer does not depend on the size the
        // label's font has at the moment.
        return platform::singleLineWidth(label.text(), label.font().withSize(size)) <= label.frame().width();
    };
    // One text that is too long switches the whole row, since both lines and the number under them
    // share the height.
    const bool compact = !fits(*name, kNameSize) || !fits(*package, kPackageSize);
    // One line's place in the row; floor is the smallest share of the font size the text may
    // shrink to, and 1 means no shrinking.
    struct Line {
        std::shared_ptr<platform::Label> label;
        double y, height, floor;
    };
    // Compact lines run from 4 to 40, 41 to 71 and 72 to 90, so they do not overlap. The floors
    // let the name shrink from 17 to 11.9 points and the package from 14 to 10.5.
    const Line lines[] = {{name, compact ? 4.0 : 14.0, compact ? 36.0 : 24.0, 0.7},
                          {package, compact ? 41.0 : 40.0, compact ? 30.0 : 20.0, 0.75},
                          {number, compact ? 72.0 : 62.0, compact ? 18.0 : 20.0, 1}};
    for (const Line& line : lines) {
        auto frame = line.label->frame();
        frame.origin.y = line.y;
        frame.size.height = line.height;
        line.label->setFrame(frame);
        // The number has a floor of 1, so it keeps a single full-size line even in a compact row.
        const bool wraps = compact && line.floor < 1;
        line.label->setNumberOfLines(wraps ? 2 : 1);
        line.label->setAdjustsFontSizeToFitWidth(wraps);
        line.label->setMinimumScaleFactor(line.floor);
    }
}

void SubscriptionTableViewCell::setSubscription(std::shared_ptr<Subscription> subscription) {
    subscription_ = std::move(subscription);
    // Raised before the null check, so that clearing the subscription also makes a pending name
    // answer stale.
    const int generation = ++nameGeneration_;
    if (!subscription_) return;
    const std::string number = SelfServiceFormatting::formatPhoneNumber(subscription_->msisdn().value_or(""));
    if (auto label = subscriptionLabel())
        label->setText(SelfServiceFormatting::packageNameForSubscription(subscription_));
    if (auto label = userAccountLabel()) label->setText(number);
    placeLines();
    const bool expired = subscription_->isSubscriptionExpired();
    if (auto label = loginExpiredLabel()) label->setHidden(!expired);
    if (auto icon = loginExpiredIcon()) icon->setHidden(!expired);

    // The callback holds the row weakly, so a look-up still running does not keep a discarded row
    // alive.
    std::weak_ptr<SubscriptionTableViewCell> weak = self<SubscriptionTableViewCell>();
    SelfServiceFormatting::userNameFromSubscription(subscription_, [weak, generation, number](const std::string& name) {
        auto row = weak.lock();
        if (!row || row->nameGeneration_ != generation) return;
        if (auto label = row->userNameLabel()) label->setText(name);
        // The new name may need two lines where the old one fitted in one, or the reverse.
        row->placeLines();
        // The picture look-up starts only after a current name answer, with the formatted number
        // that the row shows.
        row->setUserAccount(number);
    });
}

// Stores the number and asks for the matching contact picture. An empty number starts no look-up,
// but still makes earlier picture answers stale because the counter has already gone up.
void SubscriptionTableViewCell::setUserAccount(std::string userAccount) {
    userAccount_ = std::move(userAccount);
    const int generation = ++avatarGeneration_;
    if (userAccount_.empty()) return;
    std::weak_ptr<SubscriptionTableViewCell> weak = self<SubscriptionTableViewCell>();
    AddressBookHelper::imageFromContactsForPhoneNumber(userAccount_, [weak, generation](
                                                                         std::shared_ptr<platform::Image> image) {
        auto row = weak.lock();
        if (!row || row->avatarGeneration_ != generation) return;
        // A number without a contact picture gets the placeholder, which also replaces a picture
        // left from the row's earlier use.
        if (auto avatar = row->avatarImageView()) avatar->setImage(image ? image : platform::Image::named("no_avatar"));
    });
}
