/*
 * Shows a single product and sends the change the user confirms for it. The caller sets the
 * subscription first, because selfConfigureWithId narrows its store lookup by that number, and
 * configureWithProduct then loads the view and settles the button. viewWillAppear fills in texts
 * and picture, measures them and moves the frames, starting from the layout values that
 * viewDidLoad read off the interface file. A button press leads to a confirmation alert, the alert
 * to a request through DataStorage, and the answer to requestComplete. Picture downloads run
 * beside this and are matched to the page through lastImageLoader_.
 */
#include "app/account/ServiceDescriptionViewController.h"

#include <algorithm>

#include "app/account/AccountHelpers.h"
#include "app/account/ProductChangeFlow.h"
#include "app/look/SelfServiceColors.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Product.h"
#include "data/SimpleDM.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/graphics/Image.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

// Both files share one layout; the package file leaves the name where it is and grows the coloured block.
void buildServicePage(platform::InterfaceBuilder& file) {
    // The scrolling part and the button block share the height: 444 + 60 = 504. The block sits
    // outside the scroll view, so the button stays in place while the texts scroll.
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto scroll = file.make<platform::ScrollView>(Rect::make(0, 0, 320, 444));
    auto image = file.make<platform::ImageView>(Rect::make(12, 12, 60, 60));
    auto name = file.make<platform::Label>(Rect::make(84, 12, 224, 60));
    name->setNumberOfLines(0);
    name->setFont(platform::Font::named("HelveticaNeue-Medium", 18));
    // Beside the picture a long name takes a smaller size (down to the floor) rather than losing lines.
    name->setAdjustsFontSizeToFitWidth(true);
    // At 18 points the floor is 18 * 0.6 = 10.8 points.
    name->setMinimumScaleFactor(0.6);
    auto background = file.make<platform::View>(Rect::make(0, 84, 320, 60));
    auto yourPackage = file.make<platform::Label>(Rect::make(12, 4, 296, 16));
    yourPackage->setFont(platform::Font::named("HelveticaNeue", 11));
    // Dark texts on the band of the category's colour: white falls short of 3:1 on the blue, green and turquoise.
    yourPackage->setTextColor(SelfServiceColors::selfServiceBlackColor());
    auto shortDescription = file.make<platform::Label>(Rect::make(12, 22, 296, 30));
    shortDescription->setNumberOfLines(0);
    shortDescription->setFont(platform::Font::named("HelveticaNeue", 14));
    shortDescription->setTextColor(SelfServiceColors::selfServiceBlackColor());
    // The 60 high text and the price block at 226 follow the rule viewWillAppear applies later:
    // 156 + 60 + 10 = 226. Change one of these numbers and the block jumps when the page first
    // appears.
    auto description = file.make<platform::TextView>(Rect::make(12, 156, 296, 60));
    description->setEditable(false);
    description->setFont(platform::Font::named("HelveticaNeue", 14));
    auto priceView = file.make<platform::View>(Rect::make(0, 226, 320, 44));
    auto priceTitle = file.make<platform::Label>(Rect::make(12, 12, 100, 20));
    // 121 + 187 = 308, which leaves the same 12 point margin on the right that the other texts
    // have.
    auto price = file.make<platform::Label>(Rect::make(121, 12, ServiceDescriptionViewController::kPriceWidth, 20));
    auto subscribe = file.make<platform::View>(Rect::make(0, 444, 320, 60));
    auto button = file.make<platform::Button>(Rect::make(20, 8, 280, 44));
    button->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    button->setTitleColor(platform::Color::whiteColor());
    button->setAccessibilityIdentifier("subsButton");

    background->addSubview(yourPackage);
    background->addSubview(shortDescription);
    priceView->addSubview(priceTitle);
    priceView->addSubview(price);
    // The coloured block and the description are siblings, so a new block height does not move the
    // description. The element type is spelled out because the list mixes several view classes.
    for (auto& view : std::vector<std::shared_ptr<platform::View>>{image, name, background, description, priceView})
        scroll->addSubview(view);
    subscribe->addSubview(button);
    root->addSubview(scroll);
    root->addSubview(subscribe);

    // Apart from "view", these names pair with the outlet calls in the constructor. The spelling
    // has to match on both sides, "yourPackageLable" included, or the member stays unconnected.
    file.connect("view", root);
    file.connect("scrollView", scroll);
    file.connect("imageView", image);
    file.connect("nameLabel", name);
    file.connect("backgroundView", background);
    file.connect("yourPackageLable", yourPackage);
    file.connect("shortDescriptionLabel", shortDescription);
    file.connect("descrText", description);
    file.connect("priceView", priceView);
    file.connect("priceTitle", priceTitle);
    file.connect("priceLabel", price);
    file.connect("subscribeView", subscribe);
    file.connect("subsButton", button);
    file.addTopLevel(root);
}

}  // namespace

// The content rows create the service page by class name.
const platform::ClassRegistration<ServiceDescriptionViewController> serviceDescriptionViewControllerRegistration(
    ServiceDescriptionPage::kClassName);
// One layout under both file names.
const platform::InterfaceFileRegistration serviceFile("", ServiceDescriptionViewController::kServiceNibName,
                                                      buildServicePage);
// The name is the difference that counts: isServiceMode compares it, so the same layout behaves as
// a service page or a package page depending on which name was loaded.
const platform::InterfaceFileRegistration packageFile("", ServiceDescriptionViewController::kPackageNibName,
                                                      buildServicePage);

std::shared_ptr<ServiceDescriptionViewController> ServiceDescriptionViewController::create() {
    return createWithNib(kServiceNibName);
}

std::shared_ptr<ServiceDescriptionViewController> ServiceDescriptionViewController::createWithNib(
    const std::string& nibName) {
    return std::make_shared<ServiceDescriptionViewController>(nibName);
}

// The picture, name, price and description outlets are held strongly, the others weakly. That is
// why the methods fetch the others through an accessor, keep the result in a local and test it for
// null.
ServiceDescriptionViewController::ServiceDescriptionViewController(std::string nibName)
    : interfaceFileName_(std::move(nibName)) {
    outlet("imageView", imageView_);
    outlet("nameLabel", nameLabel_);
    outlet("priceLabel", priceLabel_);
    outlet("descrText", descrText_);
    outlet("subsButton", subsButton_);
    outlet("priceTitle", priceTitle_);
    outlet("priceView", priceView_);
    outlet("shortDescriptionLabel", shortDescriptionLabel_);
    outlet("scrollView", scrollView_);
    outlet("backgroundView", backgroundView_);
    outlet("yourPackageLable", yourPackageLable_);
    outlet("subscribeView", subscribeView_);
}

void ServiceDescriptionViewController::loadView() {
    // Two things must hold: the file loads, and it leaves the page with a view. If either fails,
    // the base class takes over.
    if (!platform::InterfaceFile::load(interfaceFileName_, self<ServiceDescriptionViewController>()) || !isViewLoaded())
        CustomViewController::loadView();  // an unknown file: the platform's own rule reports it
}

// MARK: - Configuration

void ServiceDescriptionViewController::selfConfigureWithId(const std::string& identifier) {
    infoLoaded_ = false;
    // The product of the page's own subscription: numbers often share product identifiers, and the record of
    // another number would decide the change sent for this one. Without a subscription the page only shows.
    platform::FetchRequest request(Product::kEntityName);
    // The number is optional as well as the subscription. If either is missing, the lookup goes by
    // identifier alone and may find the record of another number.
    if (subscription_ && subscription_->msisdn())
        request.setPredicate(platform::Predicate::format("ID == %@ AND subscription.msisdn == %@", identifier,
                                                         *subscription_->msisdn()));
    else
        request.setPredicate(platform::Predicate::format("ID == %@", identifier));
    request.setSortDescriptors({platform::SortDescriptor("ID", true)});
    auto found = DataStorage::sharedInstance()->managedObjectContext()->executeFetchRequest(request);
    // An empty result and an object of another class both end as null, which configureWithProduct
    // reports as not found.
    configureWithProduct(found.empty() ? nullptr : std::dynamic_pointer_cast<Product>(found.front()));
}

// Loads the view first, since the outlets are empty until then. In service mode the whole block
// disappears for an active mandatory product and for an inactive one that cannot be ordered; in
// package mode the button alone is hidden once the package is active. A null product clears the
// page state, so viewWillAppear blanks the name, description and picture.
void ServiceDescriptionViewController::configureWithProduct(const std::shared_ptr<Product>& product) {
    loadViewIfNeeded();
    auto block = subscribeView();
    auto button = subsButton();
    if (!product) {
        if (block) block->setHidden(true);
        infoLoaded_ = false;
        product_.reset();
        DataLayerHost::current()->showErrorMessage(localized("ERROR_ELEMENT_NOT_FOUND"));
        return;
    }
    product_ = product;
    // Shown again before the cases below, because an earlier product may have hidden it.
    if (block) block->setHidden(false);
    infoLoaded_ = true;
    const bool active = platform::text::boolValue(product->active().value_or(""));
    if (isServiceMode()) {
        if (active) {
            if (block && platform::text::boolValue(product->mandatory().value_or(""))) block->setHidden(true);
            // The title doubles as state: isUnsubscription compares it with this same localized
            // text to pick the confirmation and success wording. A different key here needs the
            // same change there.
            if (button) button->setTitle(localized("UNSUBSCRIBE"));
        } else {
            if (block && !platform::text::boolValue(product->orderable().value_or(""))) block->setHidden(true);
            if (button) button->setTitle(localized("SUBSCRIBE"));
        }
    } else if (button) {
        if (active) button->setHidden(true);
        else
            button->setTitle(localized("UPGRADE PACKAGES DETAILS"));
    }
}

// MARK: - Appearance

void ServiceDescriptionViewController::viewDidLoad() {
    CustomViewController::viewDidLoad();
    // The button gets a weak reference, so the page's own view does not keep the page alive.
    std::weak_ptr<ServiceDescriptionViewController> weak = self<ServiceDescriptionViewController>();
    view()->setBackgroundColor(platform::Color::whiteColor());
    if (auto label = priceTitle()) label->setText(platform::text::fillPlaceholder(localized("PRICE"), ""));
    if (auto label = yourPackageLable()) label->setText(localized("YOUR_PACKAGE"));
    setTitle(localized("SERVICE_DETAILS_TITLE"));
    if (descrText_) descrText_->setBackgroundColor(platform::Color::clear());
    if (auto scroll = scrollView()) scroll->setContentSize(view()->bounds().size);
    if (auto button = subsButton())
        button->addTarget(weak, &ServiceDescriptionViewController::subsButtonPressed,
                          platform::ControlEventTouchUpInside);

    // The file's layout values.
    if (nameLabel_) {
        // Taken before applyLayoutValues first changes a frame. With the layout above, the name
        // gives height 60 and x 84, the short description 30, the long description 60 and the
        // coloured block 60.
        titleHeight_ = nameLabel_->frame().height();
        titleXConstraint_ = nameLabel_->frame().origin.x;
    }
    if (auto label = shortDescriptionLabel()) shortDescriptionHeight_ = label->frame().height();
    if (descrText_) longDescriptionHeight_ = descrText_->frame().height();
    if (auto background = backgroundView()) backgroundHeight_ = background->frame().height();
}

void ServiceDescriptionViewController::viewWillAppear(bool animated) {
    CustomViewController::viewWillAppear(animated);
    // Without a product the page is blanked and nothing is measured. Past this point the strongly
    // held outlets are used without a null test, so an interface file for this page must connect
    // all four.
    if (!infoLoaded_ || !product_) {
        if (nameLabel_) nameLabel_->setText("");
        if (descrText_) descrText_->setText("");
        if (imageView_) imageView_->setImage(nullptr);
        return;
    }
    auto& product = *product_;
    auto storage = DataStorage::sharedInstance();
    if (auto block = priceView()) block->setHidden(!hasText(product.price()));
    nameLabel_->setText(storage->configurationBoolForKey("hideServiceDetailsTitle") ? "" : product.name().value_or(""));

    // The price: right-aligned, fitted, then given the fixed width at the same origin and height.
    priceLabel_->setText(product.price().value_or(""));
    priceLabel_->setTextAlignment(platform::TextAlignment::Right);
    // Only the fitted height survives; the fitted width is replaced on the next lines, so that
    // right alignment has a fixed edge to work against.
    priceLabel_->sizeToFit();
    Rect price = priceLabel_->frame();
    priceLabel_->setFrame(Rect::make(price.origin.x, price.origin.y, kPriceWidth, price.height()));

    descrText_->setText(product.longDescr().value_or(""));
    auto shortLabel = shortDescriptionLabel();
    if (shortLabel) shortLabel->setText(product.shortDescr().value_or(""));
    if (auto background = backgroundView())
        background->setBackgroundColor(SelfServiceColors::colorWithCategory(product.category()));

    // Picture: only the newest download counts.
    lastImageLoader_.reset();
    // With the loader dropped, a late answer from an earlier download fails the identity test in
    // imageLoaded. The picture area stays blank until cached or downloaded bytes arrive.
    imageView_->setImage(nullptr);
    imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    imageView_->setClipsToBounds(true);
    imageView_->layer().setCornerRadius(4);
    if (hasText(product.iconURL())) {
        if (auto cached = storage->getCacheData(*product.iconURL())) showPicture(*cached);
        else
            loadImage(*product.iconURL());
    } else {
        // Measured at the description's width, 296, because the name will run from x 12 to its old
        // right edge: 84 + 224 = 308, and 308 - 12 = 296. The 10000 just leaves the height free.
        titleHeight_ = nameLabel_->sizeThatFits({descrText_->frame().width(), 10000}).height;
        titleXConstraint_ = 12;  // the name takes the picture's place at the left edge
    }

    setTitle(localized("SERVICE_DETAILS_TITLE"));
    descrText_->setText(product.longDescr().value_or(""));
    const double descriptionNeeds = descrText_->sizeThatFits({descrText_->frame().width(), 10000}).height;
    longDescriptionHeight_ = descriptionNeeds;
    const double shortNeeds = shortLabel ? shortLabel->sizeThatFits({shortLabel->frame().width(), 10000}).height : 0;
    // Service mode fits the label to its text and leaves the coloured block's height alone.
    // Package mode lets the label grow but not shrink, and sizes the block from the text. A text
    // needing 34 gives a label of max(30, 34) = 34 and a block of 34 + 45 = 79; one needing 20
    // keeps the label at 30 and gives a block of 65.
    if (isServiceMode()) {
        shortDescriptionHeight_ = shortNeeds;
    } else {
        shortDescriptionHeight_ = std::max(shortDescriptionHeight_, shortNeeds);
        backgroundHeight_ = shortNeeds + 45;
        if (auto background = backgroundView()) background->setHidden(!hasText(product.shortDescr()));
    }
    applyLayoutValues();

    if (auto block = priceView()) {
        const Rect frame = block->frame();
        // Short texts still reserve the minimum. A description needing 35 puts the price block at
        // 156 + 60 + 10 = 226; one needing 120 puts it at 286, and the scroll content then ends at
        // 286 + 44 = 330.
        const double y = descrText_->frame().origin.y + std::max(descriptionNeeds, kMinimumDescriptionHeight) + 10;
        block->setFrame(Rect::make(0, y, frame.width(), frame.height()));
        if (auto scroll = scrollView()) scroll->setContentSize({scroll->frame().width(), y + frame.height()});
    }
}

// Rewrites just the stored values and copies the rest of each frame, so calling it again with the
// same values changes nothing.
void ServiceDescriptionViewController::applyLayoutValues() {
    // The name keeps its right edge: moved to the left edge in the picture's place, it takes the picture's room too
    // (the width its height is measured at).
    const Rect name = nameLabel_->frame();
    // The width is what remains up to the right edge, 224 from x 84 or 296 from x 12. The lower
    // bound of zero prevents a negative width if x ever lies beyond that edge.
    nameLabel_->setFrame(
        Rect::make(titleXConstraint_, name.origin.y, std::max(0.0, name.maxX() - titleXConstraint_), titleHeight_));
    if (auto label = shortDescriptionLabel()) {
        const Rect frame = label->frame();
        label->setFrame(Rect::make(frame.origin.x, frame.origin.y, frame.width(), shortDescriptionHeight_));
    }
    if (auto background = backgroundView()) {
        const Rect frame = background->frame();
        background->setFrame(Rect::make(frame.origin.x, frame.origin.y, frame.width(), backgroundHeight_));
    }
    const Rect text = descrText_->frame();
    descrText_->setFrame(Rect::make(text.origin.x, text.origin.y, text.width(), longDescriptionHeight_));
}

// MARK: - Picture

void ServiceDescriptionViewController::loadImage(const std::string& url) {
    auto downloader = SimpleDM::create();
    downloader->setUrl(url);
    // The cache name comes from the address through the downloader's sanitising rule, never from the raw path.
    downloader->setFilename(SimpleDM::cacheFileNameForURL(url));
    downloader->setEventObject(self<ServiceDescriptionViewController>());
    // The page holds the downloader, which holds this handler, so the handler takes the page
    // weakly and does nothing once the page is gone.
    std::weak_ptr<ServiceDescriptionViewController> weak = self<ServiceDescriptionViewController>();
    downloader->setEventSelector([weak](SimpleDM& dm) {
        if (auto page = weak.lock()) page->imageLoaded(dm);
    });
    // Stored before the download starts, so an answer that comes during the call already passes
    // the identity test in imageLoaded.
    lastImageLoader_ = downloader;
    downloader->download();
}

void ServiceDescriptionViewController::imageLoaded(SimpleDM& downloader) {
    if (downloader.statuses().contains(SimpleDM::kErrorMessageKey) || downloader.responseData().empty()) return;
    // Cached before the identity test: a download that has been overtaken is not shown, but its
    // bytes can still serve a later appearance from the cache.
    DataStorage::sharedInstance()->setCacheDataForName(downloader.responseData(), downloader.url());
    if (lastImageLoader_.get() != &downloader) return;
    showPicture(downloader.responseData());
}

// Bytes that do not decode to an image leave the picture as it is.
void ServiceDescriptionViewController::showPicture(const std::string& bytes) {
    if (auto picture = platform::Image::fromData(bytes)) imageView_->setImage(picture);
}

// MARK: - Product change

bool ServiceDescriptionViewController::isUnsubscription() const {
    // Without a button the answer is false, and the subscription wording is used.
    auto button = subsButton();
    return button && button->titleForState(platform::ControlStateNormal) == localized("UNSUBSCRIBE");
}

// Sends nothing itself. The request goes out from alertViewDidSelectActionButton, once the user
// confirms.
void ServiceDescriptionViewController::subsButtonPressed() {
    if (!product_) return;
    const std::string confirmation =
        isUnsubscription() ? ProductChangeFlow::textOr(product_->unsubscribeConfirm(), "UNSUBSCRIBE_CONFIRMATION")
                           : ProductChangeFlow::textOr(product_->subscribeConfirm(), "SUBSCRIPTION_CONFIRMATION");
    auto alert = SSAlertView::shared();
    alert->setDelegate(std::static_pointer_cast<SSAlertViewDelegate>(self<ServiceDescriptionViewController>()));
    alert->showAlertWithTitle("", confirmation, localized("CONFIRM"), localized("CANCEL"));
}

void ServiceDescriptionViewController::alertViewDidSelectActionButton(SSAlertView&) {
    if (!product_) return;
    auto storage = DataStorage::sharedInstance();
    std::weak_ptr<ServiceDescriptionViewController> weak = self<ServiceDescriptionViewController>();
    // The receiver is registered before the request so that the answer has somewhere to go. If the
    // storage refuses it, no change is sent.
    const bool accepted =
        storage->setReciver(weak, [weak](const platform::Value& result, DataStorage::ReceiverCall why) {
            if (DataStorage::passOnOthersFailure(result, why)) return;  // not the change's answer
            auto page = weak.lock();
            if (!page || !page->changeUnderWay_ || !ProductChangeFlow::answersTheChange(why)) return;
            // Cleared before the answer is handled, so a second call of this receiver for the same
            // request stops at the test above.
            page->changeUnderWay_ = false;
            page->requestComplete(result);
        });
    if (!accepted) return;
    const bool active = platform::text::boolValue(product_->active().value_or(""));
    // Set before updateProduct, because an answer arriving during that call would otherwise be
    // dropped by the receiver.
    changeUnderWay_ = true;
    // The request carries the opposite of the stored state: an active product is sent false, an
    // inactive one true. The direction comes from the record, not from the button title.
    storage->updateProduct(product_->ID().value_or(""), !active, subscription_);
}

void ServiceDescriptionViewController::requestComplete(const platform::Value& result) {
    auto me = self<ServiceDescriptionViewController>();  // popping below may drop the last other reference
    if (auto failure = ProductChangeFlow::errorMessage(result)) {
        SSAlertView::shared()->showSimpleAlertWithTitle("", ProductChangeFlow::failureText(*failure));
    } else {
        const std::string success =
            !product_            ? localized("SUBSCRIBE_SUCCESS")
            : isUnsubscription() ? ProductChangeFlow::textOr(product_->unsubscribeSuccess(), "UNSUBSCRIBE_SUCCESS")
                                 : ProductChangeFlow::textOr(product_->subscribeSuccess(), "SUBSCRIBE_SUCCESS");
        SSAlertView::shared()->showSimpleAlertWithTitle("", success);
        // The reload captures the subscription rather than the page, so it still works after the
        // page has been popped.
        auto subscription = subscription_;
        ProductChangeFlow::returnToOverview(navigationController(), [subscription] {
            if (!subscription) return;
            const std::string msisdn = subscription->msisdn().value_or("");
            DataStorage::sharedInstance()->loadSubscriptionWithMSISDN(
                msisdn, EntitiesAggregator::shared()->primaryUserForSubscriptionWithMSISDN(msisdn), false, true);
        });
    }
    // Runs after failure as well as success: either way the products are marked as not loaded and
    // the store is scheduled for saving.
    if (subscription_) {
        subscription_->setProductsLoaded(false);
        DataStorage::sharedInstance()->scheduleSave();
    }
}
