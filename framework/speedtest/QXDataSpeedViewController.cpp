/*
 * Measures the connection speed on one screen and turns the outcome into a report record. A state
 * value decides what a tap on the main button does, and updateState keeps the button texts, the
 * idle figures and the record in step with it. During a run the engine's delegate calls drive the
 * needle and the figures; its completion goes to runEnded, which stores both speeds and moves to
 * Done, or falls back to Idle and clears them. The views are built in code by a registered builder
 * and reach the members by outlet name.
 */
#include "framework/speedtest/QXDataSpeedViewController.h"

#include <cmath>
#include <numbers>
#include <tuple>
#include <vector>

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/feedback/QXMarkTheSpotServerManager.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/speedtest/QXDataSpeedHistoryViewController.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/ui/QXNotificationView.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

std::string speedTestText(const char* key) { return QuarvoBundle::localizedString(key); }
std::string imagePath(const char* fileName) { return QXNetworkFeedbackViewController::imagePath(fileName); }

// The needle's angles are kept in degrees while the transform takes radians: -120 becomes about
// -2.094.
constexpr double kDegreesToRadians = std::numbers::pi / 180.0;

// Makes the view tree, hooks the two buttons to the owner and publishes the parts under outlet
// names. The names given to connect must equal those given to outlet in the constructor, or the
// member stays null and the null checks further down skip that part.
void buildQXDataSpeedViewController(platform::InterfaceBuilder& file) {
    using platform::Rect;
    // The lowest button ends at 438 + 44 = 482, which leaves 22 points below it.
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto heading = file.make<platform::Label>(Rect::make(20, 8, 280, 44));
    heading->setNumberOfLines(2);
    heading->setTextAlignment(platform::TextAlignment::Center);
    heading->setFont(platform::Font::named("HelveticaNeue", 15));
    // The dial and the needle share one square; the needle turns about the square's centre.
    auto dial = file.make<platform::ImageView>(Rect::make(50, 56, 220, 220));
    dial->setImage(platform::Image::named(imagePath("speed_gauge.png")));
    // Added to the view after the dial, so it is drawn on top. The shared centre is at x 50 + 110
    // = 160, the middle of the 320-point width; changing only one of the two frames would move the
    // needle off the dial's centre. Its picture is set in viewDidLoad.
    auto needle = file.make<platform::ImageView>(Rect::make(50, 56, 220, 220));
    // Lays out one speed column at the given x and returns the three labels that get an outlet;
    // the arrow needs none. The column at x 20 ends at 155 and the one at x 165 ends at 300, so
    // both keep a 20-point side margin.
    auto column = [&](double x, const char* icon) {
        auto image = file.make<platform::ImageView>(Rect::make(x, 286, 16, 16));
        image->setImage(platform::Image::named(imagePath(icon)));
        auto caption = file.make<platform::Label>(Rect::make(x + 20, 284, 115, 20));
        caption->setFont(platform::Font::named("HelveticaNeue", 14));
        caption->setTextColor(platform::Color::darkGray());
        auto speed = file.make<platform::Label>(Rect::make(x, 306, 135, 36));
        speed->setFont(platform::Font::named("HelveticaNeue-Medium", 30));
        auto units = file.make<platform::Label>(Rect::make(x, 342, 135, 20));
        units->setFont(platform::Font::named("HelveticaNeue", 14));
        units->setTextColor(platform::Color::darkGray());
        // The element type is spelled out because image views and labels in one plain braced list
        // have no common type to deduce.
        for (auto& v : std::vector<std::shared_ptr<platform::View>>{image, caption, speed, units}) view->addSubview(v);
        return std::tuple{caption, speed, units};
    };
    auto [downloadCaption, downloadSpeed, downloadUnits] = column(20, "down.png");
    auto [uploadCaption, uploadSpeed, uploadUnits] = column(165, "up.png");
    auto main = file.make<platform::Button>(Rect::make(20, 384, 280, 44));
    auto secondary = file.make<platform::Button>(Rect::make(20, 438, 280, 44));
    secondary->setHidden(true);
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{heading, dial, needle, main, secondary})
        view->addSubview(v);
    // Without an owner of this type the tree is still built, but the buttons have no target. The
    // weak pointer keeps the buttons from holding the screen that holds them.
    if (auto owner = file.ownerAs<QXDataSpeedViewController>()) {
        std::weak_ptr<QXDataSpeedViewController> weak = owner->self<QXDataSpeedViewController>();
        main->addTarget(weak, &QXDataSpeedViewController::mainButtonTapped, platform::ControlEventTouchUpInside);
        secondary->addTarget(weak, &QXDataSpeedViewController::secondaryButtonTapped,
                             platform::ControlEventTouchUpInside);
    }
    file.connect("view", view);
    file.connect("speedHeadingLabel", heading);
    file.connect("downloadLabel", downloadCaption);
    file.connect("downloadSpeedLabel", downloadSpeed);
    file.connect("downloadUnitsLabel", downloadUnits);
    file.connect("uploadLabel", uploadCaption);
    file.connect("uploadSpeedLabel", uploadSpeed);
    file.connect("uploadUnitsLabel", uploadUnits);
    file.connect("needleImageView", needle);
    file.connect("mainButton", main);
    file.connect("secondaryButton", secondary);
    file.addTopLevel(view);
}

}  // namespace

// The interface file is attached only after a shared pointer owns the screen, since the builder
// and viewDidLoad take references to it through self().
std::shared_ptr<QXDataSpeedViewController> QXDataSpeedViewController::create() {
    auto screen = std::make_shared<QXDataSpeedViewController>();
    screen->initWithDefaultNib();
    return screen;
}

QXDataSpeedViewController::QXDataSpeedViewController() {
    outlet("speedHeadingLabel", speedHeadingLabel_);
    outlet("downloadSpeedLabel", downloadSpeedLabel_);
    outlet("downloadLabel", downloadLabel_);
    outlet("downloadUnitsLabel", downloadUnitsLabel_);
    outlet("uploadSpeedLabel", uploadSpeedLabel_);
    outlet("uploadLabel", uploadLabel_);
    outlet("uploadUnitsLabel", uploadUnitsLabel_);
    outlet("needleImageView", needleImageView_);
    outlet("secondaryButton", secondaryButton_);
    outlet("mainButton", mainButton_);
}

// This object and the next exist for their constructors, which run at program start: one registers
// the class under its name, the other ties the bundle and that same name to the builder above.
const platform::ClassRegistration<QXDataSpeedViewController> qxDataSpeedViewControllerRegistration(
    QXDataSpeedViewController::kClassName);
const platform::InterfaceFileRegistration qxDataSpeedViewControllerInterfaceFile(QuarvoBundle::kBundleName,
                                                                                 QXDataSpeedViewController::kClassName,
                                                                                 buildQXDataSpeedViewController);

// Sets up the Idle look directly instead of through updateState, as the new record has no speeds
// to clear yet. The zero figures, units and start title are therefore written in two places that
// must agree.
void QXDataSpeedViewController::viewDidLoad() {
    QXBaseFrontViewController::viewDidLoad();
    speedtestState_ = Idle;
    setTitle(speedTestText("quarvo_data_speed_title"));

    // One record serves the screen through repeated runs: a new result overwrites the two speeds
    // instead of making another record. Type, context and group are stored as localized texts.
    issue_ = NSManagedObjectContext_QXUtils::createTransientObject("QXIssue");
    issue_->setValue("issue_type", speedTestText("quarvo_report_data_speed"));
    issue_->setValue("context", speedTestText("quarvo_context_outdoor"));
    issue_->setValue("group", speedTestText("quarvo_group_consumer"));
    issue_->setValue("app_name", QXNetworkFeedbackViewController::infoText(platform::Bundle::kDisplayNameKey));
    issue_->setValue("app_id", QXNetworkFeedbackViewController::infoText(platform::Bundle::kIdentifierKey));

    // Looks at the store as it is at load time; coming back to the screen does not repeat the
    // check.
    addHistoryButtonIfNotEmpty();

    if (speedHeadingLabel_) speedHeadingLabel_->setText(speedTestText("quarvo_data_speed_info"));
    for (auto& label : {downloadSpeedLabel_, uploadSpeedLabel_}) {
        if (!label) continue;
        label->setText(zeroLocalizedString());
        label->setTextColor(QuarvoColors::varkoBlueColor());
    }
    if (downloadLabel_) downloadLabel_->setText(speedTestText("quarvo_data_recieved"));
    if (uploadLabel_) uploadLabel_->setText(speedTestText("quarvo_data_sent"));
    for (auto& label : {downloadUnitsLabel_, uploadUnitsLabel_})
        if (label) label->setText(speedTestText("quarvo_kb_s"));
    // Both buttons start with the same title. The second one keeps it, because updateState
    // retitles only the main button, and so offers a new test beside the report button.
    for (auto& button : {mainButton_, secondaryButton_})
        if (button) button->setTitle(speedTestText("quarvo_start_measurement"), platform::ControlStateNormal);
    if (needleImageView_) needleImageView_->setImage(platform::Image::named(imagePath("speed_needle.png")));
    loadImages();

    QXMarkTheSpotServerManager::sharedInstance();  // its reachability watch runs before the first test

    speedTestManager_ = SpeedTestManager::create();
    // The screen owns the manager, so the manager gets only a weak reference back; a shared one
    // would keep both alive.
    speedTestManager_->setDelegate(std::weak_ptr<SpeedTestManagerDelegate>(self<QXDataSpeedViewController>()));

    if (QXLook::usesNewerLook()) {
        std::weak_ptr<QXDataSpeedViewController> weak = self<QXDataSpeedViewController>();
        // The handler locks its weak pointer first, so a notification that arrives after the
        // screen has gone does nothing.
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                if (auto screen = weak.lock()) screen->preferredContentSizeChanged();
            });
    }

    navigationItem()->setBackBarButtonItem(
        platform::BarButtonItem::create(QXNetworkFeedbackViewController::kBackPlaceholderTitle));

    // Kept in a member so that the manager outlives this call while the user answers the
    // permission question.
    locationManager_ = platform::LocationManager::create();
    locationManager_->requestWhenInUseAuthorization();
}

// Puts the needle at rest without a turn on each appearance, also on return from a pushed screen.
// The figures and the state are left as they were.
void QXDataSpeedViewController::viewDidAppear(bool animated) {
    QXBaseFrontViewController::viewDidAppear(animated);
    resetNeedle(false);
}

void QXDataSpeedViewController::preferredContentSizeChanged() {
    if (isViewLoaded()) view()->setNeedsLayout();
}

// ---- Actions

void QXDataSpeedViewController::mainButtonTapped() {
    switch (speedtestState_) {
        case Idle: startIfConnected(); break;
        case Running:
            // The engine is stopped first; Idle then wipes the figures and the speeds on the
            // record, so what the run had shown so far is not kept as a result.
            cancelSpeedTest();
            updateState(Idle);
            break;
        case Done: {
            auto submit = QXFeedbackSubmitViewController::create();
            // Passes on the record that runEnded filled; Done is set there only after both speeds
            // are stored.
            submit->setIssue(issue_);
            if (auto navigation = navigationController()) navigation->pushViewController(submit, true);
            break;
        }
        default: break;
    }
}

void QXDataSpeedViewController::secondaryButtonTapped() { startIfConnected(); }

// The common start of both buttons. Without a connection the state is not touched, so an earlier
// result in Done survives the refused start.
void QXDataSpeedViewController::startIfConnected() {
    if (!QXMarkTheSpotServerManager::sharedInstance()->connected()) {
        errorNotification();
        return;
    }
    // The state changes before the run begins: if the run ended within the call below, the reverse
    // order would overwrite its Idle or Done with Running.
    updateState(Running);
    testInternetSpeed();
}

void QXDataSpeedViewController::showHistory() {
    auto history = QXDataSpeedHistoryViewController::create();
    if (auto navigation = navigationController()) navigation->pushViewController(history, true);
}

void QXDataSpeedViewController::errorNotification() {
    auto toast = QXNotificationView::displayErrorInView(QuarvoCore::instance()->primeViewController()->view(),
                                                        kNotificationSeconds);
    if (toast) toast->setMessage(speedTestText("quarvo_speed_test_not_available"));
}

// ---- States and the run

void QXDataSpeedViewController::updateState(int state) {
    speedtestState_ = state;
    if (secondaryButton_) secondaryButton_->setHidden(state != Done);
    const char* mainTitle = state == Running ? "quarvo_cancel"
                            : state == Done  ? "quarvo_report_data_speed"
                                             : "quarvo_start_measurement";
    if (mainButton_) mainButton_->setTitle(speedTestText(mainTitle), platform::ControlStateNormal);
    // Only Idle wipes the labels and the record. A new test started from Done therefore keeps the
    // old figures and speeds until feedback or the end of the run replaces them.
    if (state != Idle) return;
    for (auto& label : {downloadSpeedLabel_, uploadSpeedLabel_})
        if (label) label->setText(zeroLocalizedString());
    for (auto& label : {downloadUnitsLabel_, uploadUnitsLabel_})
        if (label) label->setText(speedTestText("quarvo_kb_s"));
    // Null rather than 0 marks a speed as absent, so a record without a measurement differs from
    // one with a speed of zero.
    if (issue_) {
        issue_->setValue("download_speed_kbps", nullptr);
        issue_->setValue("upload_speed_kbps", nullptr);
    }
}

void QXDataSpeedViewController::testInternetSpeed() {
    std::weak_ptr<QXDataSpeedViewController> weak = self<QXDataSpeedViewController>();
    // The first two handlers stay empty: live figures come through speedtestFeedbackForManager,
    // and only the final outcome is taken here. The weak capture lets a run end after the screen
    // has gone.
    speedTestManager_->testInternetSpeed([](double, const std::shared_ptr<platform::Object>&) {},
                                         [](double, const std::shared_ptr<platform::Object>&) {},
                                         [weak](double download, double upload,
                                                const std::optional<SpeedTestError>& error) {
                                             if (auto screen = weak.lock()) screen->runEnded(download, upload, error);
                                         });
}

void QXDataSpeedViewController::runEnded(double downloadSpeed, double uploadSpeed,
                                         const std::optional<SpeedTestError>& error) {
    resetNeedle(true);
    if (error) {
        // What the engine holds after an early end is partly an earlier run's: nothing of it is a result.
        platform::Log::error("QXDataSpeedViewController: the measurement failed: " + error->description);
        updateState(Idle);
        auto toast = QXNotificationView::displayErrorInView(QuarvoCore::instance()->primeViewController()->view(),
                                                            kNotificationSeconds);
        if (toast) toast->setMessage(speedTestText(kFailedKey));
        return;
    }
    issue_->setValue("download_speed_kbps", downloadSpeed / 1000.0);
    issue_->setValue("upload_speed_kbps", uploadSpeed / 1000.0);
    // The labels take bits, hence the factor 8: a result of 250,000 becomes 2,000,000 bit/s and
    // reads 2.00 in the larger unit.
    showSpeed(downloadSpeed * 8, downloadSpeedLabel_, downloadUnitsLabel_);
    showSpeed(uploadSpeed * 8, uploadSpeedLabel_, uploadUnitsLabel_);
    // Comes last because Done offers the report, which needs the speeds on the record. It leaves
    // the labels alone, so the figures just written stay.
    updateState(Done);
}

// Stops the engine and sends the needle back, but does not change the state; the caller has to
// follow with updateState(Idle), as mainButtonTapped does.
void QXDataSpeedViewController::cancelSpeedTest() {
    speedTestManager_->cancel();
    resetNeedle(true);
}

void QXDataSpeedViewController::speedtestFeedbackForManager(SpeedTestManager&, std::int32_t bytesWritten,
                                                            double interval, bool forDownload) {
    // Written as a negation so that a not-a-number interval is dropped along with zero and
    // negative ones before it becomes a divisor.
    if (!(interval > 0)) return;
    // The 8.0 makes the product a double; as a 32-bit integer it would overflow above 268,435,455
    // bytes. 125,000 bytes in 0.5 s give 2,000,000 bit/s: the figure reads 2.00 and the needle
    // goes to 0.1 * 240 - 120 = -96 degrees.
    const double bitsPerSecond = bytesWritten * 8.0 / interval;
    animateNeedleForSpeed(bitsPerSecond);
    if (forDownload) showSpeed(bitsPerSecond, downloadSpeedLabel_, downloadUnitsLabel_);
    else
        showSpeed(bitsPerSecond, uploadSpeedLabel_, uploadUnitsLabel_);
}

void QXDataSpeedViewController::showSpeed(double bitsPerSecond, const std::shared_ptr<platform::Label>& speedLabel,
                                          const std::shared_ptr<platform::Label>& unitsLabel) {
    double value = 0;
    auto unit = metricForSpeed(bitsPerSecond, &value);
    if (unitsLabel) unitsLabel->setText(unit);
    if (speedLabel) {
        // A fast line's figure has four digits before the point: it shrinks to its place rather than being cut.
        speedLabel->setAdjustsFontSizeToFitWidth(true);
        speedLabel->setText(formatSpeed(value));
    }
}

// ---- Units and texts

std::string QXDataSpeedViewController::metricForSpeed(double bitsPerSecond, double* resultValue) {
    double value = std::nan("");
    std::string unit;
    if (!std::isnan(bitsPerSecond)) {
        value = bitsPerSecond / 1000;
        // The unit is chosen on the unrounded value: 499,999 bit/s stays in the smaller unit and
        // reads 500.00, while 500,000 moves to the larger one and reads 0.50.
        if (value < 500) {
            unit = speedTestText("quarvo_kb_s");
        } else {
            unit = speedTestText("quarvo_mb_s");
            value /= 1000;
        }
    }
    // A caller that wants only the unit may pass null.
    if (resultValue) *resultValue = value;
    return unit;
}

std::string QXDataSpeedViewController::formatSpeed(double value) {
    if (std::isnan(value)) return speedTestText("quarvo_not_available_short");
    platform::NumberFormatter formatter;
    formatter.setFormat("0.00");
    // An exact half goes up: 0.125 reads 0.13.
    formatter.setRounding(platform::NumberFormatter::Rounding::HalfUp);
    return formatter.stringFromNumber(value);
}

// Goes through the formatter so that the idle figure has the same decimals and separator as a
// measured one.
std::string QXDataSpeedViewController::zeroLocalizedString() { return formatSpeed(0); }

// ---- The needle

float QXDataSpeedViewController::needleAngleForSpeed(double bitsPerSecond) {
    // The share of the full scale is spread over 240 degrees from -120: 5 Mbit/s is a quarter, or
    // 60 degrees, which gives -60; 10 Mbit/s gives 0.
    float degrees = static_cast<float>(bitsPerSecond) / static_cast<float>(kFullScaleBitsPerSecond) * 240.0f - 120.0f;
    // Not-a-number needs its own test: both range comparisons are false for it, so it would
    // otherwise reach the transform.
    if (std::isnan(degrees) || degrees < kNeedleRestDegrees) return kNeedleRestDegrees;
    if (degrees >= kNeedleEndDegrees) return kNeedleEndDegrees;
    return degrees;
}

void QXDataSpeedViewController::animateNeedleForSpeed(double bitsPerSecond) {
    turnNeedle(needleAngleForSpeed(bitsPerSecond), kNeedleAnimationSeconds);
}

void QXDataSpeedViewController::resetNeedle(bool animated) {
    turnNeedle(kNeedleRestDegrees, animated ? kNeedleResetSeconds : 0);
}

void QXDataSpeedViewController::turnNeedle(float degrees, double seconds) {
    if (!needleImageView_) return;
    auto& layer = needleImageView_->layer();
    auto target = platform::AffineTransform::rotation(degrees * kDegreesToRadians);
    if (seconds > 0) {
        platform::LayerAnimation turn;
        turn.keyPath = "transform";
        // The start is read here, before setTransform below replaces it; read afterwards, it would
        // equal the target and there would be no visible turn.
        turn.transforms = {needleImageView_->transform(), target};
        turn.keyTimes = {0, 1};
        turn.duration = seconds;
        layer.addAnimation(std::move(turn), kNeedleAnimationKey);
    } else {
        // A turn still running would hide the transform set below, so a reset without animation
        // removes it first.
        layer.removeAnimationForKey(kNeedleAnimationKey);
    }
    // Set in both cases: an animation only covers the view's own transform while it runs, so
    // without this the needle would fall back to its old angle at the end.
    needleImageView_->setTransform(target);
}

// ---- Images and the history button

void QXDataSpeedViewController::loadImages() {
    for (auto& button : {secondaryButton_, mainButton_}) {
        if (!button) continue;
        button->setBackgroundImage(platform::Image::named(imagePath("general.png")), platform::ControlStateNormal);
        button->setBackgroundImage(platform::Image::named(imagePath("general-active.png")),
                                   platform::ControlStateHighlighted);
    }
}

void QXDataSpeedViewController::addHistoryButtonIfNotEmpty() {
    platform::FetchRequest request("QXIssue");
    // Compares with the localized text that viewDidLoad writes into issue_type. Both places must
    // use the same key, or the reports would not be found.
    request.setPredicate(platform::Predicate::format("issue_type == %@", speedTestText("quarvo_report_data_speed")));
    platform::StoreError error;
    auto count = NSManagedObjectContext_QXUtils::quarvoSharedContext()->countForFetchRequest(request, &error);
    if (count > 0) addHistoryButton();
}

void QXDataSpeedViewController::addHistoryButton() {
    auto image = platform::Image::named(imagePath("history.png"));
    auto button = platform::Button::buttonWithType(QXLook::usesNewerLook() ? platform::ButtonType::System
                                                                           : platform::ButtonType::Custom);
    button->setBackgroundImage(image, platform::ControlStateNormal);
    button->setBackgroundImage(image, platform::ControlStateHighlighted);
    // The button takes the picture's own size; a picture that is not found gives an empty frame.
    button->setFrame(platform::Rect::make(0, 0, image ? image->size().width : 0, image ? image->size().height : 0));
    // The button shows only a picture, so this is the text a screen reader can speak.
    button->setAccessibilityLabel(speedTestText("quarvo_data_speed_history_title"));
    std::weak_ptr<QXDataSpeedViewController> weak = self<QXDataSpeedViewController>();
    button->addTarget(weak, &QXDataSpeedViewController::showHistory, platform::ControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(platform::BarButtonItem::createWithCustomView(button));
}
