#include "app/screenbase/CustomViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

CustomViewController::CustomViewController() { outlet("titleImage", titleImage_); }

CustomViewController::~CustomViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void CustomViewController::viewDidLoad() {
    QXBaseViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::whiteColor());

    auto label = platform::Label::create(platform::Rect{});
    label->setBackgroundColor(platform::Color::clear());
    label->setFont(platform::Font::named(kTitleFontName, kTitleFontSize));
    label->setTextColor(platform::Color::rgba(kTitleGrey, kTitleGrey, kTitleGrey, 1));
    label->setText(title());
    label->sizeToFit();
    navigationItem()->setTitleView(label);

    // Held weakly by the centre: a released screen hears nothing.
    std::weak_ptr<CustomViewController> weak = self<CustomViewController>();
    platform::NotificationCenter::defaultCenter().addObserver(
        weak, platform::Application::contentSizeCategoryDidChangeNotification,
        [weak](const platform::Notification& notification) {
            if (auto me = weak.lock()) me->preferredContentSizeChanged(notification);
        });

    navigationItem()->setBackBarButtonItem(
        platform::BarButtonItem::create(platform::localizedString("BACK", ""), platform::BarButtonItemStyle::Plain));
}

void CustomViewController::setTitle(const std::string& title) {
    QXBaseViewController::setTitle(title);
    if (auto label = std::dynamic_pointer_cast<platform::Label>(navigationItem()->titleView())) {
        label->setText(title);
        label->sizeToFit();
        // A title that arrives after the bar has placed it is centred and fitted again.
        if (auto bar = label->superview()) bar->setNeedsLayout();
    }
    applyTitleImageRule();
}

void CustomViewController::viewWillAppear(bool animated) {
    QXBaseViewController::viewWillAppear(animated);
    applyApplicationBarLook();
    applyTitleImageRule();
}

// One bar look through the application: the bar a screen comes up under takes the look the launch set for every
// bar (the appearance settings), whichever screen gave the bar its own look before (the overview's picture under
// the screens pushed from it). A screen with a bar look of its own (the overview, the log-in screen) sets it
// after this.
void CustomViewController::applyApplicationBarLook() {
    auto navigation = navigationController();
    if (!navigation || navigation->isNavigationBarHidden()) return;
    auto bar = navigation->navigationBar();
    platform::Appearance::shared()->applyTo(*bar);
    // A screen without a title shows the brand's title picture, drawn light for the dark bar of the application's
    // own screens: it keeps that bar under its picture.
    if (title().empty() && titleImage_)
        bar->setBackgroundImage(platform::Image::named(kTitlePictureBarImage), platform::BarMetrics::Default);
}

void CustomViewController::preferredContentSizeChanged(const platform::Notification&) {
    if (isViewLoaded()) view()->setNeedsLayout();
}

void CustomViewController::applyTitleImageRule() {
    if (!title().empty()) {
        if (titleImage_) titleImage_->setHidden(true);
        return;
    }
    platform::Rect bounds{};
    if (titleImage_) {
        titleImage_->setHidden(false);
        titleImage_->sizeToFit();
        bounds = titleImage_->bounds();
    }
    if (auto titleView = navigationItem()->titleView()) {
        titleView->setBounds(bounds);
        // The bar shows the title view: the image is drawn in it, at its place.
        if (titleImage_ && titleImage_.get() != titleView.get()) {
            if (titleImage_->superview() != titleView) titleView->addSubview(titleImage_);
            titleImage_->setFrame(platform::Rect::make(0, 0, bounds.width(), bounds.height()));
        }
    }
}
