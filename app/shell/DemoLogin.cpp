/*
 * Drives one scripted log-in through the application's own screens, saves pictures on the way and
 * then ends the application. A repeating timer calls tick, which inspects the key window and moves
 * step_ from WaitingForLogIn through LoggingIn and Settling to Done. With a timing file set,
 * startTiming hands the measuring to timingTurn, run by the main loop's idle observer, and tick
 * holds back meanwhile. Separately, redirectServerAddresses points the main bundle at rewritten
 * copies of its property lists, which only helps code that reads them afterwards.
 */
#include "app/shell/DemoLogin.h"

#include <time.h>

#include "app/shell/SelfServiceAppDelegate.h"
#include "app/shell/WaitView.h"
#include "data/EntitiesAggregator.h"
#include "data/Subscription.h"
#include "framework/core/QuarvoSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Image.h"
#include "platform/net/NetworkSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kUserNameField = "username";
constexpr const char* kPasswordField = "password";
constexpr const char* kLogInButton = "login";
constexpr const char* kCloseGuideButton = "closeGuide";

double now() { return platform::Clock::current()->now(); }

// Reads a POSIX clock as fractional milliseconds: 2 s and 500,000,000 ns give 2500.
double milliseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::shared_ptr<platform::View> visible(const platform::TestDriver& driver, const char* identifier) {
    return driver.findByIdentifier(identifier, false);
}
}  // namespace

DemoLogin::DemoLogin(std::string userName, std::string password, fs::path folder)
    : userName_(std::move(userName)), password_(std::move(password)), folder_(std::move(folder)) {}

void DemoLogin::start() {
    startedAt_ = now();
    // The callback holds a bare pointer to this object, which must therefore outlive the timer;
    // finish invalidates it.
    timer_ = platform::Timer::scheduled(kPollInterval, true, [this](platform::Timer&) { tick(); });
}

void DemoLogin::tick() {
    if (timing()) {
        // The log-in being timed has the main thread to itself, unless it ended in an alert or never ends.
        auto app = platform::Application::sharedIfExists();
        if ((!app || app->visibleAlerts().empty()) && now() - startedAt_ <= kTimeLimit) return;
        // Control then goes on to the checks below, where an alert is reported by the LoggingIn
        // step and an overrun by the time limit.
        platform::RunLoop::main().setIdleObserver(nullptr);
        timingEndedAt_ = milliseconds(CLOCK_MONOTONIC);  // no file: the log-in was not timed to its end
    }
    if (platform::RunLoop::main().pendingTaskCount() > 0) return;  // let the screens settle first
    if (now() - startedAt_ > kTimeLimit) {
        platform::Log::error("demo log-in: gave up waiting");
        finish(false);
        return;
    }
    auto app = platform::Application::sharedIfExists();
    // The window may not be up yet; a later tick tries again until the time limit.
    if (!app || !app->keyWindow()) return;
    platform::TestDriver driver(app->keyWindow());

    switch (step_) {
        case Step::WaitingForLogIn:
            // The guide can cover the log-in screen, so it is closed first and the next tick looks
            // at the window afresh.
            if (auto close = visible(driver, kCloseGuideButton)) {
                // The flag is set only once the picture is written, so a failed one is tried
                // again, and a guide shown after the log-in does not replace it.
                if (!introTaken_) introTaken_ = writeScreen("intro.png");
                driver.tap(close);
                return;
            }
            if (auto user = visible(driver, kUserNameField); user && driver.alerts().empty()) {
                // A negative time means nothing has been typed yet. The step can last several
                // ticks, and the fields must be filled only once.
                if (typedAt_ < 0) {
                    driver.type(user, userName_);
                    if (auto password = visible(driver, kPasswordField)) driver.type(password, password_);
                    writeScreen("login.png");
                    typedAt_ = now();
                }
                // A timed log-in is tapped when a person would be done typing: the screen has been waiting.
                if (!timingFile_.empty() && now() - typedAt_ < kTypingTime) return;
                if (auto button = visible(driver, kLogInButton)) {
                    // Started before the tap, so the work done inside the tap handler is counted
                    // too.
                    if (!timingFile_.empty()) startTiming();
                    driver.tap(button);
                }
                step_ = Step::LoggingIn;
            }
            return;
        case Step::LoggingIn:
            if (!driver.alerts().empty()) {
                writeScreen("alert.png");
                auto alert = driver.topAlert();
                platform::Log::error("demo log-in: the application answered with an alert: " +
                                     (alert ? alert->title() + " / " + alert->message() : std::string()));
                finish(false);
                return;
            }
            // The log-in counts as done when the user name field is gone; until then each tick
            // only watches for an alert.
            if (!visible(driver, kUserNameField)) {
                step_ = Step::Settling;
                settleFrom_ = now();
            }
            return;
        case Step::Settling:
            // A brand that shows its intro guide after the first log-in: its picture, then closed, and the
            // screen under it settles again.
            if (auto close = visible(driver, kCloseGuideButton)) {
                // The guide gets a settle time of its own before its picture is taken.
                if (now() - settleFrom_ < kGuideSettleTime) return;
                if (!introTaken_) introTaken_ = writeScreen("intro.png");
                driver.tap(close);
                settleFrom_ = now();
                return;
            }
            if (now() - settleFrom_ < kSettleTime) return;
            writeScreen("overview.png");
            finish(true);
            return;
        case Step::Done: return;
    }
}

void DemoLogin::startTiming() {
    // Two clocks are kept: elapsed time, and the processor time of the calling thread. The latter
    // means something only if this and timingTurn run on the same thread, the main one.
    timingStartedAt_ = milliseconds(CLOCK_MONOTONIC);
    timingCPUAtStart_ = milliseconds(CLOCK_THREAD_CPUTIME_ID);
    platform::RunLoop::main().setIdleObserver([this] { timingTurn(); });
}

// Runs when the main loop falls idle. Each early return below means that the log-in is not over
// yet, and the next idle turn checks again.
void DemoLogin::timingTurn() {
    if (!timing()) return;
    const std::size_t underWay = platform::NetworkSession::shared()->activeTransferCount();
    // A sample is added only when the count changes: counts of 1, 1, 2, 0 leave three samples,
    // each with its milliseconds since the tap.
    if (inFlight_.empty() || inFlight_.back().second != underWay)
        inFlight_.emplace_back(milliseconds(CLOCK_MONOTONIC) - timingStartedAt_, underWay);
    // A transfer counts as under way until its reply is posted here: none under way and none posted is the end.
    if (underWay > 0 || platform::RunLoop::main().pendingTaskCount() > 0) return;
    auto app = platform::Application::sharedIfExists();
    auto window = app ? app->keyWindow() : nullptr;
    if (!window) return;
    for (auto& view : window->subviews())
        if (std::dynamic_pointer_cast<WaitView>(view)) return;  // a step still to come, or its overlay not gone
    platform::TestDriver driver(window);
    if (visible(driver, kUserNameField)) return;  // still on the log-in screen (a failure shows its alert)
    window->layoutIfNeeded();                     // the frame a person is shown next
    // Read after the layout, so that its cost is included, and before the report is built, so that
    // counting and writing are not.
    timingEndedAt_ = milliseconds(CLOCK_MONOTONIC);
    const double mainThread = milliseconds(CLOCK_THREAD_CPUTIME_ID) - timingCPUAtStart_;
    platform::RunLoop::main().setIdleObserver(nullptr);

    int numbers = 0, filled = 0;
    for (auto& subscription : EntitiesAggregator::shared()->subscriptions()) {
        ++numbers;
        // A number is filled when it has a balance and its products are loaded; an unset
        // productsLoaded counts as not loaded. Three numbers, one of them without a balance, give
        // 3 and 2.
        if (subscription->balance() && subscription->productsLoaded().value_or(false)) ++filled;
    }
    platform::Value samples = platform::Value::array();
    for (auto& [at, count] : inFlight_) samples.push_back(platform::Value::array({at, count}));
    // "tapped" and "filled" are raw monotonic readings, so the duration is their difference: 5000
    // and 6200 mean 1200 ms. The times in "inFlight" already count from the tap.
    platform::Value report = {{"tapped", timingStartedAt_}, {"filled", timingEndedAt_}, {"mainThreadMs", mainThread},
                              {"numbers", numbers},         {"numbersFilled", filled},  {"inFlight", samples}};
    if (!platform::writeFileAtomically(timingFile_, report.dump() + "\n", 0644))
        platform::Log::error("demo log-in: cannot write the timing file " + timingFile_.string());
}

void DemoLogin::finish(bool succeeded) {
    succeeded_ = succeeded;
    step_ = Step::Done;
    if (timer_) timer_->invalidate();
    // The closure captures nothing, so it does not depend on this object still being alive when it
    // runs.
    platform::dispatchMain([] {
        if (auto app = platform::Application::sharedIfExists()) app->terminate();
        platform::RunLoop::main().stop();
    });
}

bool DemoLogin::writeScreen(const std::string& name) const {
    auto app = platform::Application::sharedIfExists();
    auto window = app ? app->keyWindow() : nullptr;
    if (!window) return false;
    // Drawn and encoded band by band: the whole window's bitmap is never held.
    auto png = platform::Renderer::pngOfView(*window);
    std::error_code ec;
    // The error code is not looked at: without the folder the write below fails, and that is what
    // the caller learns.
    fs::create_directories(folder_, ec);
    bool written = !png.empty() && platform::writeFileAtomically(folder_ / name, png, 0644);
    if (written) platform::Log::info("demo log-in: wrote " + (folder_ / name).string());
    return written;
}

namespace {
// Every text value of `value` (recursively) that starts with `fromBase` starts with `toBase` instead.
void moveAddresses(platform::Value& value, const std::string& fromBase, const std::string& toBase) {
    if (value.is_string()) {
        auto text = value.get<std::string>();
        // Searching backwards from position 0 can match only at the very start: with "A" and "B",
        // "A/x" becomes "B/x" while "x/A" stays as it is.
        if (text.rfind(fromBase, 0) == 0) value = toBase + text.substr(fromBase.size());
    } else if (value.is_structured()) {
        // Goes through arrays and the values of dictionaries alike; numbers, booleans and other
        // plain values are left alone.
        for (auto& item : value) moveAddresses(item, fromBase, toBase);
    }
}

bool writeRedirected(const fs::path& source, const fs::path& target, const std::string& fromBase,
                     const std::string& toBase) {
    auto list = platform::PropertyList::readDictionary(source);
    // An unreadable source leaves the target unwritten.
    if (!list.value) return false;
    moveAddresses(*list.value, fromBase, toBase);
    // Made again at every start: no need to wait for the disk.
    return platform::PropertyList::writeFile(target, *list.value, platform::PropertyList::Format::XML,
                                             platform::WriteDurability::Replaceable);
}
}  // namespace

// The brand list decides the result: if it cannot be copied, the bundle is left as it was and the
// answer is false. The source lists themselves are not changed.
bool redirectServerAddresses(const fs::path& brandList, const std::string& fromBase, const std::string& toBase) {
    auto bundle = platform::Bundle::mainBundle();
    const fs::path folder = platform::Paths::caches() / "redirected";
    std::error_code ec;
    fs::create_directories(folder, ec);

    const fs::path brandCopy = folder / "brand.plist";
    if (!writeRedirected(brandList, brandCopy, fromBase, toBase)) return false;
    bundle->setResourcePath(SelfServiceAppDelegate::kBrandResource, "plist", brandCopy);

    if (auto settings = bundle->pathForResource(QuarvoSettings::kResourceName, "plist")) {
        const fs::path settingsCopy = folder / "QuarvoSettings.plist";
        // The bundle is switched only after the copy is written, so it does not point at a file
        // that failed.
        if (writeRedirected(*settings, settingsCopy, fromBase, toBase))
            bundle->setResourcePath(QuarvoSettings::kResourceName, "plist", settingsCopy);
    }
    return true;
}
