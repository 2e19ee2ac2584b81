#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/navigation/QXBaseFrontViewController.h"
#include "framework/speedtest/SpeedTestManager.h"
#include "platform/services/LocationManager.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The data speed screen, opened from the side menu: measures the download and upload speed with its own
// speed-test engine, moves a needle gauge while bytes flow, shows the two results and reports them as a
// data-speed network-problem report through the issue overview. A history button leads to the accepted
// data-speed reports once there is one. Interface file "QXDataSpeedViewController" of the framework bundle.
//
// States: 0 idle (start), 1 running (cancel), 2 done (report, and a second button for a new test). A run that
// ends early (a refused or failed transfer, no measurable time) is not a result: the screen returns to idle
// with the zero texts and no speeds on the record, and shows the failure as an error toast.
//
// The needle image has its pivot (the middle of the needle's foot) at the image's centre, so turning the
// view about its centre turns the needle about its foot. Main thread only.
class QXDataSpeedViewController : public QXBaseFrontViewController, public SpeedTestManagerDelegate {
public:
    static constexpr const char* kClassName = "QXDataSpeedViewController";
    static constexpr double kNotificationSeconds = 3.0;
    static constexpr double kNeedleAnimationSeconds = 0.3;
    static constexpr double kNeedleResetSeconds = 1.0;
    static constexpr float kNeedleRestDegrees = -120;
    static constexpr float kNeedleEndDegrees = 120;
    static constexpr double kFullScaleBitsPerSecond = 20'000'000;
    // The key of the needle's running turn on its layer.
    static constexpr const char* kNeedleAnimationKey = "transform";
    // The failure text of a run that ended early.
    static constexpr const char* kFailedKey = "quarvo_speed_test_failed";

    enum State { Idle = 0, Running = 1, Done = 2 };

    static std::shared_ptr<QXDataSpeedViewController> create();
    QXDataSpeedViewController();

    std::shared_ptr<platform::Label> speedHeadingLabel() const { return speedHeadingLabel_; }
    std::shared_ptr<platform::Label> downloadSpeedLabel() const { return downloadSpeedLabel_; }
    std::shared_ptr<platform::Label> downloadLabel() const { return downloadLabel_; }
    std::shared_ptr<platform::Label> downloadUnitsLabel() const { return downloadUnitsLabel_; }
    std::shared_ptr<platform::Label> uploadSpeedLabel() const { return uploadSpeedLabel_; }
    std::shared_ptr<platform::Label> uploadLabel() const { return uploadLabel_; }
    std::shared_ptr<platform::Label> uploadUnitsLabel() const { return uploadUnitsLabel_; }
    std::shared_ptr<platform::ImageView> needleImageView() const { return needleImageView_; }
    std::shared_ptr<platform::Button> secondaryButton() const { return secondaryButton_; }
    std::shared_ptr<platform::Button> mainButton() const { return mainButton_; }

    const std::shared_ptr<platform::ManagedObject>& issue() const { return issue_; }
    int speedtestState() const { return speedtestState_; }
    const std::shared_ptr<SpeedTestManager>& speedTestManager() const { return speedTestManager_; }
    const std::shared_ptr<platform::LocationManager>& locationManager() const { return locationManager_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void preferredContentSizeChanged();

    // Actions.
    void mainButtonTapped();
    void secondaryButtonTapped();
    void showHistory();

    void updateState(int state);
    void testInternetSpeed();
    void cancelSpeedTest();
    void errorNotification();

    void speedtestFeedbackForManager(SpeedTestManager& manager, std::int32_t bytesWritten, double interval,
                                     bool forDownload) override;

    // The unit text for a speed in bits per second, and the value to show in that unit: kbit/s below 500
    // kbit/s, else Mbit/s; "" and not-a-number for a speed that is not a number.
    static std::string metricForSpeed(double bitsPerSecond, double* resultValue);
    // Two decimals with the user's decimal separator; the short "not available" text for not-a-number.
    static std::string formatSpeed(double value);
    static std::string zeroLocalizedString();
    // The needle's angle in degrees for a speed: -120 at 0, linear to +120 at 20 Mbit/s and above.
    static float needleAngleForSpeed(double bitsPerSecond);

    void animateNeedleForSpeed(double bitsPerSecond);
    void resetNeedle(bool animated);

    void addHistoryButtonIfNotEmpty();
    void addHistoryButton();
    void loadImages();

private:
    void startIfConnected();
    void runEnded(double downloadSpeed, double uploadSpeed, const std::optional<SpeedTestError>& error);
    void showSpeed(double bitsPerSecond, const std::shared_ptr<platform::Label>& speedLabel,
                   const std::shared_ptr<platform::Label>& unitsLabel);
    void turnNeedle(float degrees, double seconds);

    std::shared_ptr<platform::Label> speedHeadingLabel_;
    std::shared_ptr<platform::Label> downloadSpeedLabel_;
    std::shared_ptr<platform::Label> downloadLabel_;
    std::shared_ptr<platform::Label> downloadUnitsLabel_;
    std::shared_ptr<platform::Label> uploadSpeedLabel_;
    std::shared_ptr<platform::Label> uploadLabel_;
    std::shared_ptr<platform::Label> uploadUnitsLabel_;
    std::shared_ptr<platform::ImageView> needleImageView_;
    std::shared_ptr<platform::Button> secondaryButton_;
    std::shared_ptr<platform::Button> mainButton_;

    std::shared_ptr<platform::ManagedObject> issue_;  // transient until the back end accepts a report
    int speedtestState_ = Idle;
    std::shared_ptr<SpeedTestManager> speedTestManager_;
    std::shared_ptr<platform::LocationManager> locationManager_;
};
