/*
 * Shows one support line's description and its two numbers as buttons that dial. create stores the
 * texts before the view loads, and viewDidLoad copies them into the controls. From then on the
 * button title is what gets dialled: a tap reaches phoneCall, which reads the title back, has
 * callAddressForNumber turn it into a tel address and opens that through the application.
 */
#include "framework/support/QXPhoneDetailsViewController.h"

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/support/QXSupportInterfaceFiles.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"

const platform::InterfaceFileRegistration qxPhoneDetailsViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, "QXPhoneDetailsViewController", QXSupportInterfaceFiles::buildPhoneDetails);

namespace {

// The newer look keeps its pictures in a nested bundle under the same file names: "general.png"
// becomes "QuarvoBundle.bundle/Images~iOS7.bundle/general.png" there and
// "QuarvoBundle.bundle/general.png" otherwise.
std::string imagePath(const char* file) {
    return std::string(QXLook::usesNewerLook() ? "QuarvoBundle.bundle/Images~iOS7.bundle/" : "QuarvoBundle.bundle/") +
           file;
}

}  // namespace

// The fields must be set before the view loads, because viewDidLoad reads them once and later
// changes to them would not reach the buttons.
std::shared_ptr<QXPhoneDetailsViewController> QXPhoneDetailsViewController::create(std::string title,
                                                                                   std::string phoneNumber1,
                                                                                   std::string phoneNumber2,
                                                                                   std::string descriptionText) {
    auto screen = std::make_shared<QXPhoneDetailsViewController>();
    screen->initWithDefaultNib();
    screen->setTitle(std::move(title));
    screen->phoneNumber1_ = std::move(phoneNumber1);
    screen->phoneNumber2_ = std::move(phoneNumber2);
    screen->descriptionText_ = std::move(descriptionText);
    return screen;
}

QXPhoneDetailsViewController::QXPhoneDetailsViewController() {
    outlet("phoneCall1Button", phoneCall1Button_);
    outlet("phoneCall2Button", phoneCall2Button_);
    outlet("descriptionTextView", descriptionTextView_);
    outlet("callFromSwedenLabel", callFromSwedenLabel_);
    outlet("callFromAbroadLabel", callFromAbroadLabel_);
}

QXPhoneDetailsViewController::~QXPhoneDetailsViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QXPhoneDetailsViewController::viewDidLoad() {
    QXBaseViewController::viewDidLoad();
    std::weak_ptr<QXPhoneDetailsViewController> weak = self<QXPhoneDetailsViewController>();
    // The list pairs each button with its number by copying both pointers and strings, so the loop
    // does not touch the fields. The first number belongs to the first button, the second to the
    // second.
    for (auto& [button, number] :
         {std::pair{phoneCall1Button_, phoneNumber1_}, std::pair{phoneCall2Button_, phoneNumber2_}}) {
        if (!button) continue;
        // The title doubles as the number to dial, so any other text put here would break the
        // call. An empty number leaves a button whose tap does nothing.
        button->setTitle(number, platform::ControlStateNormal);
        button->addTarget(
            weak,
            [weak](platform::Control& control) {
                // The screen may be gone when the event arrives, and the handler receives a
                // general control, so both are checked before phoneCall runs.
                auto screen = weak.lock();
                if (auto* tapped = dynamic_cast<platform::Button*>(&control); screen && tapped)
                    screen->phoneCall(*tapped);
            },
            platform::ControlEventTouchUpInside);
    }
    if (descriptionTextView_) descriptionTextView_->setText(descriptionText_);
    if (callFromAbroadLabel_)
        callFromAbroadLabel_->setText(
            QuarvoBundle::localizedString("quarvo_customer_support_action_phone_from_abroad"));
    if (callFromSwedenLabel_)
        callFromSwedenLabel_->setText(
            QuarvoBundle::localizedString("quarvo_customer_support_action_phone_from_sweden"));
    // Must follow the binding of the outlets, since it sets the backgrounds on the two button
    // fields.
    loadImages();
    if (QXLook::usesNewerLook()) {
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                if (auto screen = weak.lock()) screen->preferredContentSizeChanged();
            });
    }
}

void QXPhoneDetailsViewController::viewDidUnload() {
    QXBaseViewController::viewDidUnload();
    phoneCall1Button_ = phoneCall2Button_ = nullptr;
    descriptionTextView_ = nullptr;
    callFromSwedenLabel_ = callFromAbroadLabel_ = nullptr;
}

void QXPhoneDetailsViewController::phoneCall(platform::Button& button) {
    auto title = button.titleForState(platform::ControlStateNormal).value_or("");
    if (title.empty()) return;
    // No address means the title is not a number that can be dialled, and nothing is opened.
    if (auto address = callAddressForNumber(title)) platform::Application::shared()->openURL(*address);
}

void QXPhoneDetailsViewController::loadImages() {
    for (auto& button : {phoneCall1Button_, phoneCall2Button_}) {
        if (!button) continue;
        // Both states get a picture, so the button visibly changes while it is pressed.
        button->setBackgroundImage(platform::Image::named(imagePath(kButtonImage)), platform::ControlStateNormal);
        button->setBackgroundImage(platform::Image::named(imagePath(kButtonActiveImage)),
                                   platform::ControlStateHighlighted);
    }
}

void QXPhoneDetailsViewController::preferredContentSizeChanged() {
    // Skips the layout request when the notification comes while no view is loaded.
    if (isViewLoaded()) view()->setNeedsLayout();
}

std::optional<std::string> QXPhoneDetailsViewController::callAddressForNumber(const std::string& number) {
    std::string digits;
    for (char c : number) {
        if (c == ' ' || c == '-' || c == '.' || c == '(' || c == ')') continue;
        // A plus counts as leading while no digit or star has been kept, so dropped separators may
        // stand before it: "(+46) 8" gives "+468", but "46+8" is rejected.
        const bool allowed = (c >= '0' && c <= '9') || c == '*' || (c == '+' && digits.empty());
        if (!allowed) return std::nullopt;
        digits += c;
    }
    // Catches input made up of separators alone, and a lone plus, neither of which names a number.
    if (digits.empty() || digits == "+") return std::nullopt;
    return "tel://" + digits;
}
