#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"

// A scripted walk through the first screens, as a person would do it, for demonstrations and screenshots:
// closes the intro guide when it shows (over the log-in screen, or after the log-in for a brand that shows it
// then), types the user name and password into the log-in screen, taps "log in", waits for the screen after it,
// and writes a PNG of each screen passed (intro.png, login.png, overview.png) into `folder`. Then it stops the main loop; `succeeded()` tells whether the log-in screen went
// away within the time allowed.
class DemoLogin {
public:
    static constexpr double kPollInterval = 0.25;
    static constexpr double kTimeLimit = 90;
    static constexpr double kSettleTime = 2.0;  // quiet time before the last screen is taken
    static constexpr double kGuideSettleTime = 1.0;  // an intro guide shown after the log-in, before its picture

    DemoLogin(std::string userName, std::string password, std::filesystem::path folder);

    void start();
    bool succeeded() const { return succeeded_; }

private:
    enum class Step { WaitingForLogIn, LoggingIn, Settling, Done };
    void tick();
    void finish(bool succeeded);
    bool writeScreen(const std::string& name) const;

    std::string userName_;
    std::string password_;
    std::filesystem::path folder_;
    std::shared_ptr<platform::Timer> timer_;
    Step step_ = Step::WaitingForLogIn;
    double startedAt_ = 0;
    double settleFrom_ = 0;
    bool introTaken_ = false;
    bool succeeded_ = false;
};

// Points the brand's and the framework's server addresses at another base address (the sandbox on a port of its
// choosing): copies of the brand list and the framework settings, with every address on `fromBase` moved to
// `toBase`, are written into the data home and used as the bundle's resources for this run.
bool redirectServerAddresses(const std::filesystem::path& brandList, const std::string& fromBase,
                             const std::string& toBase);
