#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"

// A scripted walk through the first screens, as a person would do it, for demonstrations and screenshots:
// closes the intro guide when it shows (over the log-in screen, or after the log-in for a brand that shows it
// then), types the user name and password into the log-in screen, taps "log in", waits for the screen after it,
// and writes a PNG of each screen passed (intro.png, login.png, overview.png) into `folder`. Then it stops the main
// loop; `succeeded()` tells whether the log-in screen went away within the time allowed.
class DemoLogin {
public:
    static constexpr double kPollInterval = 0.25;
    static constexpr double kTimeLimit = 90;
    static constexpr double kSettleTime = 2.0;       // quiet time before the last screen is taken
    static constexpr double kGuideSettleTime = 1.0;  // an intro guide shown after the log-in, before its picture
    static constexpr double kTypingTime = 1.5;  // a timed log-in: from the fields filled to the tap, as a person types

    DemoLogin(std::string userName, std::string password, std::filesystem::path folder);

    // Times the log-in into `file` (JSON), for measurements: from the tap on "log in" to the overview filled for
    // every number, which is the first moment the loop has nothing to do, no request is under way, the log-in
    // screen and the wait overlay are gone and the window is laid out. It holds the monotonic clock's
    // milliseconds at the tap and at that moment ("tapped", "filled"), the main thread's processor time between
    // them ("mainThreadMs"), the stored numbers and how many of them have their usage and products in
    // ("numbers", "numbersFilled"), and the requests under way after each turn of the loop in between
    // ("inFlight": [milliseconds since the tap, count] whenever the count changed). Nothing else runs on the
    // main thread meanwhile: the walk's own checks wait until the overview is filled. The tap comes kTypingTime
    // after the fields were filled, as a person's would.
    void setTimingFile(std::filesystem::path file) { timingFile_ = std::move(file); }

    void start();
    bool succeeded() const { return succeeded_; }

private:
    enum class Step { WaitingForLogIn, LoggingIn, Settling, Done };
    void tick();
    void finish(bool succeeded);
    bool writeScreen(const std::string& name) const;
    void startTiming();
    // Called whenever the loop has settled while the log-in is timed.
    void timingTurn();
    bool timing() const { return timingStartedAt_ >= 0 && timingEndedAt_ < 0; }

    std::string userName_;
    std::string password_;
    std::filesystem::path folder_;
    std::shared_ptr<platform::Timer> timer_;
    Step step_ = Step::WaitingForLogIn;
    double startedAt_ = 0;
    double settleFrom_ = 0;
    double typedAt_ = -1;
    bool introTaken_ = false;
    bool succeeded_ = false;

    std::filesystem::path timingFile_;
    double timingStartedAt_ = -1, timingEndedAt_ = -1;  // monotonic milliseconds
    double timingCPUAtStart_ = 0;
    std::vector<std::pair<double, std::size_t>> inFlight_;
};

// Points the brand's and the framework's server addresses at another base address (the sandbox on a port of its
// choosing): copies of the brand list and the framework settings, with every address on `fromBase` moved to
// `toBase`, are written into the data home and used as the bundle's resources for this run.
bool redirectServerAddresses(const std::filesystem::path& brandList, const std::string& fromBase,
                             const std::string& toBase);
