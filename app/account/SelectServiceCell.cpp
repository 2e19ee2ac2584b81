/*
 * Shows one purchasable product as a table row that expands, and carries its purchase through. The
 * interface file gives the collapsed look, awakeFromNib records it, and setServiceSelected
 * switches between that record and the expanded look. The buy button asks for confirmation in the
 * shared alert; confirming registers the row as the data layer's receiver and sends the change
 * request. The answer comes back to requestComplete, which shows the outcome and, on success,
 * returns to the overview. The flag purchaseUnderWay_ makes sure that one purchase handles one
 * answer.
 */
#include "app/account/SelectServiceCell.h"

#include "app/account/AccountHelpers.h"
#include "app/account/ProductChangeFlow.h"
#include "app/look/SelfServiceColors.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/Product.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/InterfaceFile.h"

using platform::Color;
using platform::Rect;

namespace {

constexpr const char* kDalmor = "Dalmor";
constexpr const char* kExpandedArrow = "withe_arrow_up";
constexpr const char* kCollapsedArrow = "purple_arrow_down";

// Reads the stored brand name on each call, so a changed brand counts from the next text that is
// built. The match is exact, including upper and lower case.
bool isDalmor() {
    return platform::UserDefaults::standard()->stringForKey(SelfServiceFormatting::kBrandNameKey) ==
           std::optional<std::string>(kDalmor);
}

// The collapsed look: a light band with purple texts and a purple arrow; the expanded part lies below the
// 72 points of the band and shows only when the row is tall enough.
void buildSelectServiceCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<SelectServiceCell>();
    // The cell is laid out at its full expanded height, and clipping cuts off whatever lies below
    // the height the table gives the row.
    cell->setFrame(Rect::make(0, 0, 320, SelectServiceCell::kExpandedHeight));
    cell->setClipsToBounds(true);
    auto content = cell->contentView();
    const Color purple = SelfServiceColors::selfServicePurpleColor();

    auto band = file.make<platform::View>(Rect::make(0, 0, 320, SelectServiceCell::kCollapsedHeight));
    band->setBackgroundColor(Color::white(0.96));
    auto title = file.make<platform::Label>(Rect::make(12, 10, 200, 22));
    title->setFont(platform::Font::named("HelveticaNeue-Medium", 16));
    title->setTextColor(purple);
    // The short description takes two lines below the title and the price, up to the arrow.
    auto subtitle = file.make<platform::Label>(Rect::make(12, 34, 276, 32));
    subtitle->setFont(platform::Font::named("HelveticaNeue", 12));
    subtitle->setNumberOfLines(2);
    subtitle->setTextColor(purple);
    auto price = file.make<platform::Label>(Rect::make(212, 10, 80, 22));
    price->setFont(platform::Font::named("HelveticaNeue-Medium", 16));
    price->setTextAlignment(platform::TextAlignment::Right);
    price->setTextColor(purple);
    // The arrow starts at x 298, clear of the price, which ends at 212 + 80 = 292, and of the
    // subtitle, which ends at 12 + 276 = 288.
    auto arrow = file.make<platform::ImageView>(Rect::make(298, 30, 12, 12));
    arrow->setImage(platform::Image::named(kCollapsedArrow));
    // Sits on the last point of the band, at y 71 for a band of 72.
    auto divider = file.make<platform::View>(Rect::make(0, SelectServiceCell::kCollapsedHeight - 1, 320, 1));
    divider->setBackgroundColor(Color::white(0.85));
    for (auto& view : std::vector<std::shared_ptr<platform::View>>{title, subtitle, price, arrow, divider})
        band->addSubview(view);

    auto details =
        file.make<platform::View>(Rect::make(0, SelectServiceCell::kCollapsedHeight, 320,
                                             SelectServiceCell::kExpandedHeight - SelectServiceCell::kCollapsedHeight));
    // Starts hidden to match the collapsed look; setServiceSelected shows it.
    details->setHidden(true);
    auto description = file.make<platform::Label>(Rect::make(12, 8, 296, 90));
    description->setFont(platform::Font::named("HelveticaNeue", 14));
    description->setNumberOfLines(0);
    auto buy = file.make<platform::Button>(Rect::make(20, 106, 280, 44));
    buy->setBackgroundColor(purple);
    buy->setTitleColor(Color::whiteColor());
    buy->setAccessibilityIdentifier("moreDetailsButton");
    details->addSubview(description);
    details->addSubview(buy);

    content->addSubview(band);
    content->addSubview(details);

    file.connect(cell, "titleView", band);
    file.connect(cell, "titleLabel", title);
    file.connect(cell, "subtitleLabel", subtitle);
    file.connect(cell, "priceLabel", price);
    file.connect(cell, "arrowImage", arrow);
    file.connect(cell, "dividerView", divider);
    file.connect(cell, "descriptionView", details);
    file.connect(cell, "descriptionLabel", description);
    file.connect(cell, "moreDetailsButton", buy);
    file.addTopLevel(cell);
}

}  // namespace

const platform::InterfaceFileRegistration selectServiceCellInterfaceFile("", SelectServiceCell::kNibName,
                                                                         buildSelectServiceCell);

// Rows have to be made here rather than with the constructor, which only declares the outlets: the
// subviews and their connections come from the interface file.
std::shared_ptr<SelectServiceCell> SelectServiceCell::cell() {
    return platform::InterfaceFile::loadFirst<SelectServiceCell>(kNibName);
}

SelectServiceCell::SelectServiceCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {
    outlet("titleView", titleView_);
    outlet("titleLabel", titleLabel_);
    outlet("subtitleLabel", subtitleLabel_);
    outlet("priceLabel", priceLabel_);
    outlet("descriptionView", descriptionView_);
    outlet("descriptionLabel", descriptionLabel_);
    outlet("arrowImage", arrowImage_);
    outlet("moreDetailsButton", moreDetailsButton_);
    outlet("dividerView", dividerView_);
}

// Records the collapsed colours and arrow as the interface file set them. This has to happen
// before the first setServiceSelected(true), which overwrites them in the views; without the
// record there would be nothing to restore on collapsing.
void SelectServiceCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    if (titleView_) collapsed_.band = titleView_->backgroundColor().value_or(Color::clear());
    if (titleLabel_) collapsed_.title = titleLabel_->textColor();
    if (subtitleLabel_) collapsed_.subtitle = subtitleLabel_->textColor();
    if (priceLabel_) collapsed_.price = priceLabel_->textColor();
    if (arrowImage_) collapsed_.arrow = arrowImage_->image();
    if (moreDetailsButton_) {
        // A weak target, because the button belongs to this cell and a strong one would form an
        // ownership cycle.
        std::weak_ptr<SelectServiceCell> weak = self<SelectServiceCell>();
        moreDetailsButton_->addTarget(weak, &SelectServiceCell::upgradeButtonPressed,
                                      platform::ControlEventTouchUpInside);
    }
}

// Joins the long description and the price line, leaving out whichever is empty. The description
// ends with one line break and the price begins with another, so a blank line separates them when
// both are present. For the brand Dalmor the price line is left out here, though priceLabel_ still
// shows the price.
std::string SelectServiceCell::descriptionText(const Product& product) {
    std::string text;
    const std::string longDescription = product.longDescr().value_or("");
    if (!longDescription.empty()) text += longDescription + "\n";
    const std::string price = product.price().value_or("");
    if (!price.empty() && !isDalmor()) text += "\n" + platform::text::fillPlaceholder(localized("PRICE"), price);
    return text;
}

void SelectServiceCell::setProduct(const std::shared_ptr<Product>& product) {
    // Compares pointers, not contents: passing the same object again does not refresh the labels.
    // A null product is stored, which disables buying, but the old texts stay in place.
    if (product == product_) return;
    product_ = product;
    if (!product) return;
    if (titleLabel_) titleLabel_->setText(product->name().value_or(""));
    if (priceLabel_) priceLabel_->setText(product->price().value_or(""));
    if (subtitleLabel_) subtitleLabel_->setText(product->shortDescr().value_or(""));
    if (descriptionLabel_) descriptionLabel_->setText(descriptionText(*product));
    if (moreDetailsButton_) moreDetailsButton_->setTitle(localized("BUY_DATA"), platform::ControlStateNormal);
}

// Changes only the look, not the row's height; the table has to give the row its expanded height
// as well for the details to be seen. Collapsing puts back the values kept in collapsed_, so
// repeated calls with the same value do no harm.
void SelectServiceCell::setServiceSelected(bool selected) {
    serviceSelected_ = selected;
    const Color white = Color::whiteColor();
    if (descriptionView_) descriptionView_->setHidden(!selected);
    if (titleView_) titleView_->setBackgroundColor(selected ? Color::rgba255(101, 45, 134) : collapsed_.band);
    if (titleLabel_) titleLabel_->setTextColor(selected ? white : collapsed_.title);
    if (subtitleLabel_) subtitleLabel_->setTextColor(selected ? white : collapsed_.subtitle);
    if (priceLabel_) priceLabel_->setTextColor(selected ? white : collapsed_.price);
    if (arrowImage_) arrowImage_->setImage(selected ? platform::Image::named(kExpandedArrow) : collapsed_.arrow);
    if (dividerView_) dividerView_->setHidden(selected);
}

// MARK: - Purchase

void SelectServiceCell::upgradeButtonPressed() {
    // Without a product there is nothing to buy. The tap itself sends nothing; the request waits
    // for the alert's action button.
    if (!product_) return;
    auto alert = SSAlertView::shared();
    // The alert object is shared, so the row makes itself the delegate before each confirmation it
    // shows.
    alert->setDelegate(std::static_pointer_cast<SSAlertViewDelegate>(self<SelectServiceCell>()));
    alert->showAlertWithTitle("", ProductChangeFlow::textOr(product_->subscribeConfirm(), "SUBSCRIPTION_CONFIRMATION"),
                              localized("BUY_DATA"), localized("CANCEL"));
}

// Runs when the user confirms. The receiver is registered before the request goes out, so that the
// answer finds it.
void SelectServiceCell::alertViewDidSelectActionButton(SSAlertView&) {
    if (!product_) return;
    auto storage = DataStorage::sharedInstance();
    // The receiver may outlast the row, for instance when the user leaves the screen, so it holds
    // the row weakly and checks it on each call.
    std::weak_ptr<SelectServiceCell> weak = self<SelectServiceCell>();
    const bool accepted =
        storage->setReciver(weak, [weak](const platform::Value& result, DataStorage::ReceiverCall why) {
            // Comes before the row is looked up, so failures of other requests are passed on even
            // when the row is gone.
            if (DataStorage::passOnOthersFailure(result, why)) return;  // not the purchase's answer
            auto row = weak.lock();
            // Calls that do not answer the change, and any answer after the first, end here. The
            // flag is cleared before requestComplete, so a second reply shows no second alert.
            if (!row || !row->purchaseUnderWay_ || !ProductChangeFlow::answersTheChange(why)) return;
            row->purchaseUnderWay_ = false;
            row->requestComplete(result);
        });
    // Set before updateProduct, so an answer that arrives during that very call is still
    // recognised.
    purchaseUnderWay_ = accepted;
    // When the receiver is refused, no request is sent. The made-up result with an empty
    // errorMessage takes the normal failure path, so the user still gets an alert.
    if (accepted) storage->updateProduct(product_->ID().value_or(""), true, product_->subscription());
    else
        requestComplete(platform::Value{{"errorMessage", ""}});
    // Counts confirmed attempts, not completed purchases: it is recorded whatever the outcome.
    DataLayerHost::current()->addStatisticEvent(kChangeEvent,
                                                platform::Value{{"Service Name", product_->name().value_or("")}});
}

void SelectServiceCell::requestComplete(const platform::Value& result) {
    auto me = self<SelectServiceCell>();  // popping below drops the table that holds this row
    // A failure leaves the user on this screen with the row unchanged, so the purchase can be
    // tried again.
    if (auto failure = ProductChangeFlow::errorMessage(result)) {
        SSAlertView::shared()->showSimpleAlertWithTitle("", ProductChangeFlow::failureText(*failure));
        return;
    }
    SSAlertView::shared()->showSimpleAlertWithTitle("", product_
                                                            ? ProductChangeFlow::textOr(product_->subscribeSuccess(),
                                                                                        "SUBSCRIBE_SUCCESS")
                                                            : localized("SUBSCRIBE_SUCCESS"));
    // Taken out of the product and captured by value, so the reload does not depend on this row
    // once the screen has been popped. Without an owner the user still returns to the overview,
    // but no usage is loaded.
    auto owner = product_ ? product_->subscription() : nullptr;
    ProductChangeFlow::returnToOverview(navigationController(), [owner] {
        if (owner) DataStorage::sharedInstance()->loadUsageInfoWithMSISDN(owner->msisdn().value_or(""), false, true);
    });
}
