/*
 * Drives log-ins through the shared DataStorage against a sandbox back end and records what comes
 * out by three routes: the receiver's calls, the notifications and the host's screen calls. SetUp
 * installs the recorders; a test then typically calls allowLogon, logIn and settle, and compares
 * the recordings with the server's list of requests. The helpers do not empty the recordings
 * between log-ins, so counts run on through a test: three chain ends after the owner's first
 * log-in, six after the second.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Localized.h"
#include "data/User.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkSession.h"
#include "tests/data/DataLayerTest.h"

// A host that also records alerts, and keeps the action alert's callbacks for the test to tap.
class LoginHost : public RecordingDataLayerHost {
public:
    // Empty until an action alert has been shown; a later alert replaces both, so only the latest
    // can be tapped.
    std::function<void()> onAction, onCancel;
    void showPlainAlert(const std::string& title, const std::string& message, const std::string& button) override {
        calls.push_back("plain:" + title + "|" + message + "|" + button);
    }
    void showActionAlert(const std::string& title, const std::string&, const std::string& actionTitle,
                         const std::string& cancelTitle, std::function<void()> action,
                         std::function<void()> cancel) override {
        calls.push_back("alert:" + title + "|" + actionTitle + "|" + cancelTitle);
        onAction = std::move(action);
        onCancel = std::move(cancel);
    }
    void showLoginControllerWithUser(const std::shared_ptr<User>& user) override {
        calls.push_back("loginScreen:" + user->userName().value_or(""));
    }
    void updateOverview() override { calls.push_back("updateOverview"); }

    int count(const std::string& prefix) const {
        int n = 0;
        // rfind from position 0 can match only at the start: "wait:" does not count "hideWait",
        // while "error:" counts errors of every text.
        for (auto& call : calls) n += call.rfind(prefix, 0) == 0;
        return n;
    }
};

// The log-in road against the sandbox's demo accounts, with a registered receiver and the notifications
// recorded.
class LoginChainTest : public DataLayerTest {
protected:
    using Call = DataStorage::ReceiverCall;
    static constexpr const char* kOwner = "4520000001";
    static constexpr const char* kOwnerPassword = "demo-owner-1";
    static constexpr const char* kMember = "4520000003";  // a "USER" with one number
    static constexpr const char* kMemberPassword = "demo-user-2";
    // The order is the account's: tests expect order number i + 1 at index i. The first is also
    // the owner's user name, the third the member's.
    static constexpr const char* kNumbers[3] = {"4520000001", "4520000002", "4520000003"};

    void SetUp() override {
        DataLayerTest::SetUp();
        loginHost = std::make_shared<LoginHost>();
        DataLayerHost::setCurrent(loginHost);
        // Only the object's lifetime counts, not its number: a test resets it to play a receiver
        // that has gone.
        receiver = std::make_shared<int>(0);
        storage()->setReciver(receiver,
                              [this](const platform::Value& value, Call why) { received.emplace_back(value, why); });
        observer = std::make_shared<int>(0);
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(observer, DataStorage::kSubscriptionReceivedNotification,
                           [this](const platform::Notification& n) {
                               // Recorded before the hook runs; a test uses the hook to act in
                               // mid-chain, such as going offline at the first reply.
                               subscriptionsReceived.push_back(n.userInfo);
                               if (onSubscriptionReceived) onSubscriptionReceived(n.userInfo);
                           });
        center.addObserver(observer, DataStorage::kSubscriptionUpdatedNotification,
                           [this](const platform::Notification&) { ++subscriptionsUpdated; });
    }

    // Asked for anew at each call, because a test may call SharedInstances::resetAll() in between.
    std::shared_ptr<DataStorage> storage() { return DataStorage::sharedInstance(); }
    std::shared_ptr<EntitiesAggregator> query() { return EntitiesAggregator::shared(); }

    void allowLogon(platform::Value settings = platform::Value::object()) {
        // Overrides any value for this key in `settings`; until a configuration allows it, a
        // log-in is refused.
        settings["allowLogon_iOS"] = true;
        auto configuration = insert<Configuration>();
        configuration->setConfigurations(settings);
        storage()->cachedData()->setConfiguration(configuration);
    }

    void logIn(const std::string& user, const std::string& password, bool keep = true, bool background = false) {
        storage()->authenticateUser(user, password, keep, background);
    }

    // Runs until `condition` holds, then until no transfer is under way and nothing is pending.
    bool settle(const std::function<bool()>& condition) {
        // The answer is kept while the rest drains, and the draining runs even when it is false.
        // Late extras, such as a fourth chain end, can thus arrive before the test counts.
        const bool held = runUntil(condition);
        runUntil([] {
            return platform::NetworkSession::shared()->activeTransferCount() == 0 &&
                   platform::RunLoop::main().pendingTaskCount() == 0;
        });
        runUntilIdle();
        return held;
    }

    int receivedCount(Call why) const {
        int n = 0;
        for (auto& [value, call] : received) n += call == why;
        return n;
    }
    std::vector<std::string> errorsReceived() const {
        std::vector<std::string> errors;
        // Entries without an "errorMessage", such as the nil of a chain end, are skipped.
        for (auto& [value, call] : received)
            if (auto text = platform::values::string(value, "errorMessage")) errors.push_back(*text);
        return errors;
    }

    // The REST steps sent for a number, in order ("subscription", "usageinfo?nocache=false", ...).
    std::vector<std::string> stepsFor(const std::string& msisdn) const {
        std::vector<std::string> steps;
        for (auto& request : server.requests()) {
            if (request.queryValue("msisdn") != msisdn) continue;
            // Cuts a fixed ten characters, so the path must begin with that prefix:
            // "/b2css/dk/usageinfo" with nocache=false becomes "usageinfo?nocache=false".
            std::string step = request.path.substr(std::string("/b2css/dk/").size());
            if (auto nocache = request.queryValue("nocache")) step += "?nocache=" + *nocache;
            steps.push_back(step);
        }
        return steps;
    }
    size_t requestsTo(const std::string& path) const {
        size_t n = 0;
        // The whole path must match: "/b2css/dk/account" does not count
        // "/b2css/dk/account/subscriptions".
        for (auto& request : server.requests()) n += request.path == path;
        return n;
    }
    size_t logIns() const { return requestsTo("/sts/dk/msisdn/authenticate"); }

    void inject(const std::string& path, int status, bool once = true) {
        sandbox::OperatorFault fault;
        fault.status = status;
        fault.once = once;
        backEnd->injectFault(path, fault);
    }

    std::shared_ptr<LoginHost> loginHost;
    std::shared_ptr<int> receiver;
    std::shared_ptr<int> observer;
    std::vector<std::pair<platform::Value, Call>> received;
    std::vector<platform::Value> subscriptionsReceived;
    std::function<void(const platform::Value&)> onSubscriptionReceived;
    int subscriptionsUpdated = 0;
};
