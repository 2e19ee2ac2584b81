#include "app/shell/DemoLogin.h"

#include "app/shell/SelfServiceAppDelegate.h"
#include "framework/core/QuarvoSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Image.h"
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

std::shared_ptr<platform::View> visible(const platform::TestDriver& driver, const char* identifier) {
    return driver.findByIdentifier(identifier, false);
}
}  // namespace

DemoLogin::DemoLogin(std::string userName, std::string password, fs::path folder)
    : userName_(std::move(userName)), password_(std::move(password)), folder_(std::move(folder)) {}

void DemoLogin::start() {
    startedAt_ = now();
    timer_ = platform::Timer::scheduled(kPollInterval, true, [this](platform::Timer&) { tick(); });
}

void DemoLogin::tick() {
    if (platform::RunLoop::main().pendingTaskCount() > 0) return;  // let the screens settle first
    if (now() - startedAt_ > kTimeLimit) {
        platform::Log::error("demo log-in: gave up waiting");
        finish(false);
        return;
    }
    auto app = platform::Application::sharedIfExists();
    if (!app || !app->keyWindow()) return;
    platform::TestDriver driver(app->keyWindow());

    switch (step_) {
        case Step::WaitingForLogIn:
            if (auto close = visible(driver, kCloseGuideButton)) {
                if (!introTaken_) introTaken_ = writeScreen("intro.png");
                driver.tap(close);
                return;
            }
            if (auto user = visible(driver, kUserNameField); user && driver.alerts().empty()) {
                driver.type(user, userName_);
                if (auto password = visible(driver, kPasswordField)) driver.type(password, password_);
                writeScreen("login.png");
                if (auto button = visible(driver, kLogInButton)) driver.tap(button);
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
            if (!visible(driver, kUserNameField)) {
                step_ = Step::Settling;
                settleFrom_ = now();
            }
            return;
        case Step::Settling:
            // A brand that shows its intro guide after the first log-in: its picture, then closed, and the
            // screen under it settles again.
            if (auto close = visible(driver, kCloseGuideButton)) {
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
        case Step::Done:
            return;
    }
}

void DemoLogin::finish(bool succeeded) {
    succeeded_ = succeeded;
    step_ = Step::Done;
    if (timer_) timer_->invalidate();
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
        if (text.rfind(fromBase, 0) == 0) value = toBase + text.substr(fromBase.size());
    } else if (value.is_structured()) {
        for (auto& item : value) moveAddresses(item, fromBase, toBase);
    }
}

bool writeRedirected(const fs::path& source, const fs::path& target, const std::string& fromBase,
                     const std::string& toBase) {
    auto list = platform::PropertyList::readDictionary(source);
    if (!list.value) return false;
    moveAddresses(*list.value, fromBase, toBase);
    // Made again at every start: no need to wait for the disk.
    return platform::PropertyList::writeFile(target, *list.value, platform::PropertyList::Format::XML,
                                             platform::WriteDurability::Replaceable);
}
}  // namespace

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
        if (writeRedirected(*settings, settingsCopy, fromBase, toBase))
            bundle->setResourcePath(QuarvoSettings::kResourceName, "plist", settingsCopy);
    }
    return true;
}
