/*
 * Runs the one application object: it turns life-cycle and push events into delegate calls, posts
 * notifications, keeps the shown alerts with the key window and decides which addresses may leave
 * the application. Life-cycle steps change the state first, then call the delegate, then post, so
 * both kinds of listener read the new state. An address passes from openURL through canOpenURL,
 * which checks its scheme against the built-in and own lists, to the installed opener. The system
 * opener starts a program, waits for it on a separate thread and reports back on the main loop.
 */
#include "platform/ui/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawnp so that the opener
// inherits the environment.
extern char** environ;

namespace platform {

namespace {
SharedInstance<Application>& instance() {
    static SharedInstance<Application> shared;
    return shared;
}

void post(const char* name, const std::shared_ptr<Object>& sender, Value userInfo = nullptr) {
    NotificationCenter::defaultCenter().post(name, sender, std::move(userInfo));
}
}  // namespace

std::shared_ptr<Application> Application::shared() {
    return instance().get([] { return std::make_shared<Application>(); });
}

// Unlike shared(), this does not create the application, so a caller that only wants to clean up
// does not bring one into being.
std::shared_ptr<Application> Application::sharedIfExists() { return instance().current(); }

// MARK: life cycle

bool Application::launch(const Value& options) {
    auto keep = self<Application>();
    bool result = true;
    // The local copy keeps the delegate alive through the call even if it installs another one
    // meanwhile. A result of false is only handed back to the caller; the application still
    // becomes active.
    if (auto d = delegate_) result = d->didFinishLaunchingWithOptions(*this, options);
    post(didFinishLaunchingNotification, keep);
    becomeActive();
    return result;
}

void Application::becomeActive() {
    auto keep = self<Application>();
    state_ = ApplicationState::Active;
    if (auto d = delegate_) d->applicationDidBecomeActive(*this);
    post(didBecomeActiveNotification, keep);
}

void Application::resignActive() {
    auto keep = self<Application>();
    // Only an active application resigns, so a repeated call sends nothing.
    if (state_ != ApplicationState::Active) return;
    state_ = ApplicationState::Inactive;
    if (auto d = delegate_) d->applicationWillResignActive(*this);
    post(willResignActiveNotification, keep);
}

void Application::enterBackground() {
    auto keep = self<Application>();
    // From Active the listeners get two steps, Inactive and then Background; from Inactive only
    // the second.
    resignActive();
    state_ = ApplicationState::Background;
    if (auto d = delegate_) d->applicationDidEnterBackground(*this);
    post(didEnterBackgroundNotification, keep);
}

void Application::enterForeground() {
    auto keep = self<Application>();
    state_ = ApplicationState::Inactive;
    if (auto d = delegate_) d->applicationWillEnterForeground(*this);
    post(willEnterForegroundNotification, keep);
    becomeActive();
}

void Application::terminate() {
    auto keep = self<Application>();
    if (auto d = delegate_) d->applicationWillTerminate(*this);
    post(willTerminateNotification, keep);
}

void Application::receiveMemoryWarning() {
    auto keep = self<Application>();
    if (auto d = delegate_) d->applicationDidReceiveMemoryWarning(*this);
    post(didReceiveMemoryWarningNotification, keep);
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
    auto keep = self<Application>();
    auto d = delegate_;
    return d && d->openURL(*this, url, sourceApplication);
}

void Application::changeContentSizeCategory(const std::string& category) {
    contentSizeCategory_ = category;
    post(contentSizeCategoryDidChangeNotification, self<Object>(), Value{{"category", category}});
}

// MARK: push

void Application::registerForRemoteNotificationTypes(unsigned types) { registeredTypes_ = types; }

void Application::registerUserNotificationSettings(unsigned types) {
    registeredTypes_ = types;
    auto keep = self<Application>();
    if (auto d = delegate_) d->didRegisterUserNotificationSettings(*this, types);
}

void Application::deliverDeviceToken(const std::string& token) {
    auto keep = self<Application>();
    if (auto d = delegate_) d->didRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void Application::failRemoteNotificationRegistration(const std::string& error) {
    auto keep = self<Application>();
    if (auto d = delegate_) d->didFailToRegisterForRemoteNotificationsWithError(*this, error);
}

void Application::receiveRemoteNotification(const Value& payload) {
    auto keep = self<Application>();
    if (auto d = delegate_) d->didReceiveRemoteNotification(*this, payload);
}

// MARK: windows, status bar

void Application::setKeyWindowInternal(std::shared_ptr<Window> window) {
    keyWindow_ = std::move(window);
    // The alerts on screen go with the key window.
    if (keyWindow_)
        for (auto alert : alerts_) alert->moveToWindow(keyWindow_);
}

Rect Application::statusBarFrame() const {
    if (statusBarHidden_) return Rect{};
    // Before there is a key window the bar is taken to be 320 wide.
    double width = keyWindow_ ? keyWindow_->bounds().width() : 320;
    return Rect::make(0, 0, width, statusBarHeight);
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation) {
    if (orientation == statusBarOrientation_) return;
    statusBarOrientation_ = orientation;
    post(didChangeStatusBarOrientationNotification, self<Object>());
}

// MARK: addresses

std::string Application::schemeOf(const std::string& url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return "";
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return "";
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
    }
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

bool Application::isAllowedScheme(const std::string& scheme, const std::vector<std::string>& ownSchemes) {
    // The comparison is exact, so the scheme must already be in lower case, as schemeOf returns
    // it.
    static const char* const allowed[] = {"http", "https", "tel", "mailto"};
    for (auto* s : allowed)
        if (scheme == s) return true;
    return std::find(ownSchemes.begin(), ownSchemes.end(), scheme) != ownSchemes.end();
}

void Application::addOwnURLScheme(const std::string& scheme) {
    // The added colon lets schemeOf check and lower-case a bare scheme: "MyApp" becomes "myapp",
    // and "my app" becomes "" and is ignored. Schemes already allowed are not stored twice.
    std::string lower = schemeOf(scheme + ":");
    if (lower.empty() || isAllowedScheme(lower, ownSchemes_)) return;
    // Schemes that reach local files or run code are never the application's own.
    if (lower == "file" || lower == "javascript" || lower == "data") return;
    ownSchemes_.push_back(lower);
}

void Application::readOwnURLSchemes() const {
    if (ownSchemesRead_) return;
    // Set before the lookup, so that the property list is consulted once at most, even when there
    // is no bundle or no entry in it.
    ownSchemesRead_ = true;
    auto bundle = Bundle::mainBundle();
    if (!bundle) return;
    const Value* types = values::array(bundle->infoDictionary(), "CFBundleURLTypes");
    if (!types) return;
    for (const auto& type : *types) {
        const Value* schemes = values::array(type, "CFBundleURLSchemes");
        if (!schemes) continue;
        for (const auto& scheme : *schemes)
            if (scheme.is_string()) const_cast<Application*>(this)->addOwnURLScheme(scheme.get<std::string>());
    }
}

bool Application::canOpenURL(const std::string& url) const {
    readOwnURLSchemes();
    std::string scheme = schemeOf(url);
    if (scheme.empty() || !isAllowedScheme(scheme, ownSchemes_)) return false;
    // Lower-casing keeps the length, so the scheme's size still marks the colon in the original
    // address.
    std::string rest = url.substr(scheme.size() + 1);
    if (scheme == "http" || scheme == "https") {
        // A network address needs a host.
        if (rest.rfind("//", 0) != 0 || rest.size() <= 2 || rest[2] == '/') return false;
    }
    if (scheme == "tel" && rest.empty()) return false;
    return true;
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url)) {
        Log::info("Refused to open an address of scheme \"" + schemeOf(url) + "\"");
        return false;
    }
    // Recorded before the opener runs, so an address counts as accepted even if the opener then
    // fails. With no opener installed, acceptance alone gives true.
    openedURLs_.push_back(url);
    if (!opener_) return true;
    // Calling a copy lets the opener replace itself through setURLOpener without destroying the
    // function that is running.
    auto opener = opener_;
    return opener(url);
}

Application::URLOpener Application::systemURLOpener(std::string program, std::function<void(bool)> finished) {
    return [program = std::move(program), finished = std::move(finished)](const std::string& url) {
        // The argument vector needs writable characters, hence the local copies; they only have to
        // last until the spawn returns.
        std::string name = program;
        std::string argument = url;
        std::vector<char*> argv{name.data(), argument.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            Log::error("The opener \"" + program + "\" could not be started");
            return false;
        }
        // The desktop's opener may take its time (or wait for a browser): it is reaped off the main thread.
        std::thread([pid, program, finished] {
            int status = 0;
            pid_t waited;
            // A signal can interrupt the wait before the program has ended, so only EINTR leads to
            // another try.
            do {
                waited = waitpid(pid, &status, 0);
            } while (waited < 0 && errno == EINTR);
            // The test of waited matters: if waitpid fails, status is still 0, which would read as
            // a normal exit with code 0.
            const bool succeeded = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            // Back to the main loop, so that finished does not run on the waiting thread.
            dispatchMain([program, finished, succeeded] {
                if (!succeeded) Log::info("The opener \"" + program + "\" did not open the address");
                if (finished) finished(succeeded);
            });
        }).detach();
        return true;
    };
}

// MARK: alerts

void Application::addAlertInternal(std::shared_ptr<AlertView> alert) {
    // Removing first keeps an alert from being listed twice and moves one added again to the
    // newest place.
    removeAlertInternal(alert.get());
    alerts_.push_back(std::move(alert));
}

void Application::removeAlertInternal(const AlertView* alert) {
    alerts_.erase(std::remove_if(alerts_.begin(), alerts_.end(), [&](auto& a) { return a.get() == alert; }),
                  alerts_.end());
}

}  // namespace platform
