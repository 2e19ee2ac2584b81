/*
 * Builds the wait overlay in code and registers that builder under the view's interface file name,
 * which loadFromNib then asks for. The builder lays out the views for 320 x 480 and connects them
 * to the outlets declared in the constructor. awakeFromNib then adds what depends on the running
 * program: the ring, the screen's picture and the localized greeting. The wait text is left empty
 * here for the caller to fill through waitText().
 */
#include "app/shell/WaitView.h"

#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Screen.h"
#include "platform/widgets/IndefiniteProgressRing.h"

using platform::Rect;

namespace {

void buildWaitView(platform::InterfaceBuilder& file) {
    auto overlay = file.make<WaitView>();
    overlay->setFrame(Rect::make(0, 0, 320, 480));
    overlay->setBackgroundColor(platform::Color::whiteColor());

    auto background = file.make<platform::ImageView>(Rect::make(0, 0, 320, 480));
    background->setContentMode(platform::ContentMode::ScaleAspectFill);
    // The picture stretches with the overlay when willMoveToSuperview gives it another size than
    // 320 x 480.
    background->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto greeting = file.make<platform::Label>(Rect::make(20, 60, 280, 36));
    greeting->setFont(platform::Font::named("HelveticaNeue-Light", 30));
    greeting->setTextAlignment(platform::TextAlignment::Center);
    greeting->setTextColor(SelfServiceColors::selfServicePurpleColor());
    auto activity = file.make<platform::View>(Rect::make(60, 130, 200, 200));
    activity->setBackgroundColor(platform::Color::clear());
    auto text = file.make<platform::Label>(Rect::make(20, 350, 280, 44));
    text->setFont(platform::Font::named("HelveticaNeue", 17));
    text->setTextAlignment(platform::TextAlignment::Center);
    text->setNumberOfLines(2);
    text->setTextColor(SelfServiceColors::selfServiceBlackColor());
    auto image = file.make<platform::ImageView>(Rect::make(135, 410, 50, 50));

    // The background goes in first so that the other views lie over it.
    for (auto& view : std::vector<std::shared_ptr<platform::View>>{background, greeting, activity, text, image})
        overlay->addSubview(view);
    // These names must match the constructor's outlet names letter for letter, odd spellings
    // included.
    file.connect(overlay, "waitText", text);
    file.connect(overlay, "activityView", activity);
    file.connect(overlay, "backgroundImgaeView", background);
    file.connect(overlay, "greatingLabel", greeting);
    file.connect(overlay, "imageView", image);
    file.addTopLevel(overlay);
}

}  // namespace

const platform::InterfaceFileRegistration waitViewInterfaceFile("", WaitView::kNibName, buildWaitView);

std::shared_ptr<WaitView> WaitView::loadFromNib() { return platform::InterfaceFile::loadFirst<WaitView>(kNibName); }

WaitView::WaitView() {
    outlet("waitText", waitText_);
    outlet("activityView", activityView_);
    outlet("backgroundImgaeView", backgroundImgaeView_);
    outlet("greatingLabel", greatingLabel_);
    outlet("imageView", imageView_);
}

// Relies on the outlets being connected. Without an activity view no ring is made and
// progressRing() stays null.
void WaitView::awakeFromNib() {
    if (activityView_) {
        // The ring kit's look: clear track, brand-purple arc 15 wide.
        platform::IndefiniteProgressRing::setDefaultLook(
            {platform::Color::clear(), SelfServiceColors::selfServicePurpleColor(), kRingThickness});
        // The ring is placed in the activity view's own coordinates: for 200 x 200 its centre is
        // at (106, 106).
        const Rect bounds = activityView_->bounds();
        progressRing_ = platform::IndefiniteProgressRing::create(bounds, kRingRadius);
        progressRing_->setCenter({bounds.width() / 2 + 6, bounds.height() / 2 + 6});
        progressRing_->startAnimating();
        activityView_->addSubview(progressRing_);
    }

    // Only a height of exactly 480 counts as short; any other height takes the "-568h" picture and
    // the shift.
    const bool shortScreen = platform::Screen::mainScreen()->bounds().height() == 480;
    if (auto background = backgroundImgaeView())
        background->setImage(platform::Image::named(shortScreen ? "Loading_background" : "Loading_background-568h"));
    // Moves the activity view from y 130 to 165, and the ring inside it moves along.
    if (!shortScreen && activityView_) {
        Rect frame = activityView_->frame();
        frame.origin.y += kTallScreenActivityShift;
        activityView_->setFrame(frame);
    }
    if (auto greeting = greatingLabel()) greeting->setText(platform::localizedString("HELLO"));
}

// A null superview means the overlay is being removed, and its frame is then left as it is.
// Otherwise it takes the new parent's size at origin 0, 0, in the parent's coordinates.
void WaitView::willMoveToSuperview(platform::View* newSuperview) {
    if (newSuperview) setFrame(Rect::make(0, 0, newSuperview->frame().width(), newSuperview->frame().height()));
}
